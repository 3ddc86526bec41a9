// A host compiled for Microsoft's ABI, without any runtime library. It shows that a DLL from MinGW keeps the
// slot order that such hosts rely on. The exit status is 0, or the line of the check that failed.

#include "scenarios.h"

extern "C" {
// The system functions are declared by hand, with handles as plain pointers. They carry no
// __stdcall, which makes no difference on 64-bit Windows.
void* LoadLibraryA(const char* name);
void* GetModuleHandleA(const char* name);
int FreeLibrary(void* module);
void* GetProcAddress(void* module, const char* name);
void* CreateFileA(const char* name, uint32_t access, uint32_t share, void* security, uint32_t creation,
                  uint32_t flags, void* model);
int WriteFile(void* file, const void* data, uint32_t bytes, uint32_t* written, void* overlapped);
int CloseHandle(void* handle);
int lstrcmpA(const char* a, const char* b);
[[noreturn]] void ExitProcess(uint32_t status);

int _fltused = 1;  // the compiler refers to this wherever floats are used
}

// The condition is evaluated in every build, unlike that of an assert, and many checks rely on it
// to make the call they test.
#define CHECK(condition) ((condition) ? void() : ExitProcess(__LINE__))
// One name gives both the type, through decltype, and the text to look up, so nothing has to be
// linked against the DLL.
#define IMPORT(module, function) reinterpret_cast<decltype(&function)>(GetProcAddress(module, #function))

// Declared for its type alone; the function that is called comes from msvcrt.dll by IMPORT.
extern "C" void free(void* block);

namespace {

bool Same(const char* a, const char* b) { return lstrcmpA(a, b) == 0; }

IVYNDSP* Create(void* library, const char* name) {
  IVYNDSP* dsp = nullptr;
  CHECK(IMPORT(library, VYNTechCreateProcess)(name, &dsp));
  return dsp;
}

struct Expected {
  const char* name;
  uint32_t version, libVersion, blockSize;
  int32_t parameters;
  const char *firstParameter, *number, *enumeration, *symbol;
};
// The order matters: UseLibrary expects the library to list its technologies in this order.
constexpr Expected kTechnologies[] = {
    {"VYN Calvo", 0x01000000, 0x01040600, 256, 193, "CV3D-Process Enable", "CV3D-Bass Gain", "CV3D-GRHD Mode",
     "VYN_GRHD_MODE_MONO"},
    {"ZOR NEB", 0, 0, 512, 11, "NEB-Process Enable", "NEB-Downmix", nullptr, nullptr},
};

// Slots 1 to 14. Init and Process are called by the scenarios, and slot 0 when objects are destroyed.
void CheckSlots(IVYNDSP& dsp, const Expected& expected) {
  CHECK(Same(dsp.GetName(), expected.name));
  CHECK(dsp.GetVersion() == expected.version);
  CHECK(dsp.GetLibVersion() == expected.libVersion);
  CHECK(dsp.GetBlockSize() == expected.blockSize);
  CHECK(dsp.GetReservedInfo() == 0);
  const VYNParamDesc* list = nullptr;
  CHECK(dsp.GetParameterList(&list) == expected.parameters && Same(list->name, expected.firstParameter));
  CHECK(dsp.Reserved7() == 0 && !dsp.Reserved12() && dsp.Reserved13() == 0 && dsp.Reserved14());

  int32_t value = 0;
  const char* symbol = nullptr;
  CHECK(dsp.SetParameter(expected.number, 1) && dsp.GetParameter(expected.number, &value) && value == 1);
  CHECK(!dsp.SetParameterString(expected.number, "text") && !dsp.GetPS2Value(expected.number, &symbol));
  // A technology without an enumeration has null here and in symbol, so the last two checks do not
  // apply.
  if (!expected.enumeration) return;
  CHECK(dsp.SetParameterString(expected.enumeration, expected.symbol));
  CHECK(dsp.GetPS2Value(expected.enumeration, &symbol) && Same(symbol, expected.symbol));
}

// Slot 0 with bit 0 clear destroys the object, returns its address and leaves the memory to the caller.
void DestroyWithoutFreeing(IVYNDSP* dsp) {
  using DeletingDestructor = void* (*)(IVYNDSP*, uint32_t);
  // The first word of the object points to its table of slots. Slot 0 is called as a plain
  // function, with the object as first argument and the flags as second.
  CHECK((*reinterpret_cast<DeletingDestructor**>(dsp))[0](dsp, 0) == dsp);
  // Each C runtime has its own heap, so the block must go back to the runtime that allocated it,
  // here msvcrt.dll, already loaded with the library.
  IMPORT(GetModuleHandleA("msvcrt.dll"), free)(dsp);
}

void Save(const char* name, const ScenarioOutput& output) {
  constexpr uint32_t kGenericWrite = 0x40000000, kCreateAlways = 2;
  void* file = CreateFileA(name, kGenericWrite, 0, nullptr, kCreateAlways, 0, nullptr);
  uint32_t written = 0;
  // A file that could not be created is caught here as well, since writing to its invalid handle
  // fails.
  CHECK(WriteFile(file, output, sizeof output, &written, nullptr) && written == sizeof output);
  CloseHandle(file);
}

void UseLibrary(void* library) {
  int listed = 0;
  IMPORT(library, VYNTechEnumProcesses)
  (
      [](const char* name, void* context) {
        int& count = *static_cast<int*>(context);
        // The count is checked before it is used as an index, so a third name ends the process
        // instead of reading past the table.
        CHECK(count < 2 && Same(name, kTechnologies[count++].name));
      },
      &listed);
  CHECK(listed == 2);

  for (const Expected& expected : kTechnologies) {
    IVYNDSP* dsp = Create(library, expected.name);
    CheckSlots(*dsp, expected);
    // Under Microsoft's ABI this calls slot 0 with bit 0 set, so the DLL frees the memory itself.
    // The next line takes the other path, and the scenarios below end with the exported destroy
    // function.
    delete dsp;
    DestroyWithoutFreeing(Create(library, expected.name));
  }
  for (const Scenario& scenario : kScenarios) {
    // Static storage keeps the buffer off the stack, where a large array would need a
    // stack-probing helper from the runtime.
    static ScenarioOutput output;
    IVYNDSP* dsp = Create(library, scenario.technology);
    CHECK(Play(*dsp, scenario, output));
    Save(scenario.file, output);
    IMPORT(library, VYNTechDestroyProcess)(dsp);
  }
}

}  // namespace

// The process begins here without a runtime to return to, so it has to end in ExitProcess. The
// second round shows that the library works again after being unloaded completely, which the null
// module handle confirms.
extern "C" void start() {
  for (int round = 0; round < 2; ++round) {
    void* library = LoadLibraryA("vyntech.dll");
    CHECK(library);
    UseLibrary(library);
    CHECK(FreeLibrary(library) && !GetModuleHandleA("vyntech.dll"));
  }
  ExitProcess(0);
}
