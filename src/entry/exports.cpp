// The three exported functions, and the registry of technologies behind them.

#include <initializer_list>

#include "VYNTech_UtilCalvo.h"
#include "VYNTech_UtilNeb.h"
#include "vyntech/vyntech.h"

namespace {

struct RegistryEntry {
  const char* name;
  bool (*create)(const char* name, IVYNDSP** out);
};

// In the order in which hosts see them.
constexpr std::initializer_list<RegistryEntry> kRegistry = {
    {VYNTech_Calvo::kName, VYNTech_Calvo::Create},
    {VYNTech_Neb::kName, VYNTech_Neb::Create},
};

}  // namespace

void VYNTechEnumProcesses(VYNTechEnumCallback callback, void* context) {
  if (callback == nullptr) return;
  try {
    for (const RegistryEntry& technology : kRegistry) callback(technology.name, context);
  } catch (...) {
    // A callback that throws ends the listing: no exception may cross a C interface.
  }
}

bool VYNTechCreateProcess(const char* name, IVYNDSP** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  for (const RegistryEntry& technology : kRegistry)
    if (technology.create(name, out)) break;
  return *out != nullptr;
}

void VYNTechDestroyProcess(IVYNDSP* object) { delete object; }
