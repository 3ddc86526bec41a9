// All that a host needs to drive the library's audio effects, which are called technologies.
//
// A host lists the technologies, creates an object by name, sets parameters, calls Init and then hands
// it blocks of planar 32-bit float audio.
//
// Threads: the library starts none and takes no lock. Calls on one object must not overlap. Different
// objects may process at the same time. All "ZOR NEB" objects of a process share the choice of model
// file, so setting their parameters must not overlap. Each keeps the room and equaliser that it selected.
//
// Errors: no exception leaves the library, and a null pointer gives false or does nothing.
#pragma once

#include <stdint.h>

// One channel of a block. A list ends at a null `next` or where `next` leads back to the first node.
// Channels are found by index, never by position; of two nodes with one index the first counts, but
// where Process copies, it copies every input node in turn, so that the last input node counts.
//
// Stereo is 0 left, 1 right. "ZOR NEB" numbers more channels in the order of its channel mask's bits,
// which is not the order of a WAV file:
//    5 channels  centre, left, right, left surround, right surround
//    6 channels  the same, then low frequency
//    8 channels  centre, left, right, low frequency, left side, right side, left rear, right rear
//   12 channels  the same, then two further pairs
struct VYNChannelNode {
  float* data;  // full scale is -1 to 1
  uint32_t channel;
  VYNChannelNode* next;
};

enum : uint32_t {
  VYN_PARAM_KIND_INT = 0,          // an integer, taken as it is; also a text such as a path
  VYN_PARAM_KIND_ENUM = 1,         // one of enumNames
  VYN_PARAM_KIND_FLOAT_CENTI = 2,  // a real number, given in hundredths
  VYN_PARAM_KIND_INT_FLAGGED = 3,  // an integer that is a level in dB
  VYN_PARAM_KIND_FLOAT_STEPS = 4,  // a real number, given in steps of 1 / scale
};

// One parameter, in the integers that SetParameter takes. The texts live as long as the object.
struct VYNParamDesc {
  const char* name;
  int32_t min;  // min and max mean nothing for an enumeration
  int32_t max;
  int32_t def;  // for an enumeration, a position in enumNames
  uint32_t enumCount;
  const char* const* enumNames;  // null unless this is an enumeration
  uint32_t kind;
  float scale;  // the host's integer is the real value times this
};

// The order of IVYNDSP's slots is the contract with hosts built by Microsoft's compiler, which gives a
// virtual destructor one slot. MinGW gives it two, so there slot 0 imitates Microsoft's entry (bit 0 of
// the flags asks for the memory to be freed too) and the real destructor follows the last operation.
#if defined(__MINGW32__)
#define VYN_DSP_FIRST_SLOT                           \
  virtual void* DeletingDestructor(uint32_t flags) { \
    const uintptr_t address = uintptr_t(this);       \
    if (flags & 1)                                   \
      delete this;                                   \
    else                                             \
      this->~IVYNDSP();                              \
    return reinterpret_cast<void*>(address);         \
  }
#define VYN_DSP_AFTER_LAST_SLOT virtual ~IVYNDSP() = default;
#else
#define VYN_DSP_FIRST_SLOT virtual ~IVYNDSP() = default;
#define VYN_DSP_AFTER_LAST_SLOT
#endif

// One instance of a technology. Parameters may be set and read before or after Init.
class IVYNDSP {
 public:
  VYN_DSP_FIRST_SLOT

  // The name that the object was created by.
  virtual const char* GetName() = 0;

  // Version a.b.c.d with a in the top byte and d in the bottom one; 0 if the technology states none.
  virtual uint32_t GetVersion() = 0;
  virtual uint32_t GetLibVersion() = 0;

  // In frames. "VYN Calvo" takes blocks of exactly this size. "ZOR NEB" takes any size and collects
  // blocks of this one, which delays its output.
  virtual uint32_t GetBlockSize() = 0;

  // Always 0.
  virtual uint32_t GetReservedInfo() = 0;

  // Returns the number of parameters and, unless `out` is null, points *out at their descriptors,
  // which live as long as the object.
  virtual int32_t GetParameterList(const VYNParamDesc** out) = 0;

  // Always 0.
  virtual int32_t Reserved7() = 0;

  // `value` is in the descriptor's units. False for an unknown name, for an enumeration, and for a
  // value that the technology refuses. Not every value beyond the descriptor's range is refused.
  virtual bool SetParameter(const char* name, int32_t value) = 0;

  // Sets an enumeration by its symbol, or a text parameter to the first 254 characters of `text` (null
  // counts as empty). False for an unknown name or symbol, a refused text, or a numeric parameter;
  // of those, "NEB-Headphone EQ Id" alone also takes a whole decimal number as text.
  virtual bool SetParameterString(const char* name, const char* text) = 0;

  // Reads a value in the descriptor's units, rounded to nearest; a text parameter leaves *value as it
  // is. False for an unknown name and for an enumeration.
  virtual bool GetParameter(const char* name, int32_t* value) = 0;

  // Reads an enumeration as its symbol, which lives as long as the object. False for an unknown name,
  // for any other kind of parameter, and for a value that has no symbol.
  virtual bool GetPS2Value(const char* name, const char** symbol) = 0;

  // Always false, 0 and true.
  virtual bool Reserved12() = 0;
  virtual int32_t Reserved13() = 0;
  virtual bool Reserved14() = 0;

  // Prepares for `channels` input channels at `sampleRate` Hz; may be called again to change either.
  //   "VYN Calvo"  32000, 44100 or 48000 Hz. After a refusal an initialised object carries on as before.
  //   "ZOR NEB"    8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz; 2, 5, 6, 8 or 12
  //                channels. Select a room afterwards. A refusal undoes an earlier Init.
  // False for anything else. An object left uninitialised by a refused request for two or more channels
  // answers false from Process.
  virtual bool Init(uint32_t channels, uint32_t sampleRate) = 0;

  // Processes `frames` samples of each channel, in place if the host likes. Only output channels 0
  // and 1 are written, though "ZOR NEB" wants an output node for every input channel. False if a
  // channel is missing, if a list leads back to a node other than its first, or if the block is
  // refused; the output is then not to be played. Before the first Init, and with fewer than two
  // channels, each input is copied to the output of the same index. The thread's floating-point mode
  // is as it was when the call returns.
  virtual bool Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) = 0;

  VYN_DSP_AFTER_LAST_SLOT
};

#undef VYN_DSP_FIRST_SLOT
#undef VYN_DSP_AFTER_LAST_SLOT

extern "C" {

// `name` lives as long as the library is loaded.
using VYNTechEnumCallback = void (*)(const char* name, void* context);

// Calls back once for each technology: "VYN Calvo", then "ZOR NEB".
void VYNTechEnumProcesses(VYNTechEnumCallback callback, void* context);

// The name must match exactly. False, with *out null, if it does not or if memory runs out.
bool VYNTechCreateProcess(const char* name, IVYNDSP** out);

// Releases the object and all that it owns.
void VYNTechDestroyProcess(IVYNDSP* object);
}
