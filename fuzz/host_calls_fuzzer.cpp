// Any sequence of calls on one object of either technology, through the shared library.

#include <array>
#include <cstring>
#include <span>

#include "host_call.h"
#include "technology.h"

namespace {

using Bytes = std::span<const uint8_t>;

constexpr std::array<uint32_t, 5> kUsualChannels{2, 5, 6, 8, 12};
constexpr std::array<uint32_t, 3> kUsualRates{48000, 44100, 32000};
constexpr uint32_t kMostChannels = 12;

// Limits that keep one input short. A text may still be longer than the library keeps.
constexpr uint32_t kMaxFrames = 2048;
constexpr uint32_t kMaxBlocks = 8;
constexpr uint32_t kMaxPayloadBytes = 300;
constexpr int kMaxCalls = 100;

// Cuts up to `count` bytes off the front of `input`, fewer if it runs out. The result is a view
// into the same data, not a copy.
Bytes Take(Bytes& input, size_t count) {
  const Bytes taken = input.first(std::min(count, input.size()));
  input = input.subspan(taken.size());
  return taken;
}

void SetInRange(IVYNDSP& technology, const VYNParamDesc& parameter, uint32_t position) {
  if (parameter.kind == VYN_PARAM_KIND_ENUM) {
    technology.SetParameterString(parameter.name, parameter.enumNames[position % parameter.enumCount]);
    return;
  }
  // In 64 bits the full int32_t range, 2^32 values, does not overflow, and the lower bound of 1
  // keeps the modulus from being zero. With a range of -12 to 12 there are 25 values, so position
  // 30 gives -12 + 5 = -7.
  const int64_t values = std::max<int64_t>(int64_t{parameter.max} - parameter.min + 1, 1);
  technology.SetParameter(parameter.name, static_cast<int32_t>(parameter.min + position % values));
}

// Each channel is an allocation of exactly the block's size, so that a step beyond it is seen.
void Process(IVYNDSP& technology, uint32_t frames, uint32_t layout, Bytes sampleBits) {
  static const Signal noise = Noise(kMaxFrames + kMostChannels, 0.5, 1);
  // Bytes that do not fill a whole float are dropped: 10 bytes give two samples. They are copied
  // because the payload may start at an address not aligned for float.
  Signal pattern(sampleBits.size() / sizeof(float));
  if (!pattern.empty()) std::memcpy(pattern.data(), sampleBits.data(), pattern.size() * sizeof(float));
  const Signal& source = pattern.empty() ? noise : pattern;

  // The lowest bit chooses in place, and the rest counts down from 12 channels to none. Layout 5
  // is in place with 12 - 2 = 10 channels; layout 24 has no channels at all.
  const bool inPlace = layout % 2 != 0;
  std::vector<Signal> input(kMostChannels - layout / 2 % (kMostChannels + 1), Signal(frames));
  std::vector<Signal> output = input;
  // Each channel starts one sample later in the source than the one before, so that channels can
  // differ even with a short pattern.
  for (size_t channel = 0; channel < input.size(); ++channel)
    for (size_t i = 0; i < frames; ++i) input[channel][i] = source[(channel + i) % source.size()];
  technology.Process(ChannelList(input).data(), ChannelList(inPlace ? input : output).data(), frames);
}

void Perform(IVYNDSP& technology, const HostCall& call, Bytes payload) {
  const VYNParamDesc* parameters = nullptr;
  const uint32_t count = technology.GetParameterList(&parameters);
  // The modulo needs a list that is not empty.
  const VYNParamDesc& parameter = parameters[call.a % count];
  int32_t number = 0;
  const char* symbol = nullptr;

  // Any 16-bit kind maps to a real one, as Count itself is the modulus: 13 becomes 4, which is
  // Get.
  switch (static_cast<CallKind>(call.kind % static_cast<int>(CallKind::Count))) {
    case CallKind::SetInteger:
      technology.SetParameter(parameter.name, static_cast<int32_t>(call.b));
      break;
    case CallKind::SetInRange:
      SetInRange(technology, parameter, call.b);
      break;
    case CallKind::SetText:
      // The payload has no terminating zero, so the string adds one. A zero byte inside it ends
      // the text early.
      technology.SetParameterString(parameter.name, std::string(payload.begin(), payload.end()).c_str());
      break;
    case CallKind::SetRoomFile:
      technology.SetParameterString("NEB-ZORCS File", ROOM_FILE);
      break;
    case CallKind::Get:
      technology.GetParameter(parameter.name, &number);
      technology.GetPS2Value(parameter.name, &symbol);
      break;
    case CallKind::Init:
      technology.Init(call.a, call.b);
      break;
    case CallKind::InitUsual:
      technology.Init(kUsualChannels[call.a % kUsualChannels.size()],
                      kUsualRates[call.b % kUsualRates.size()]);
      break;
    case CallKind::Process:
      Process(technology, call.a % (kMaxFrames + 1), call.b, payload);
      break;
    // Only ProcessBlocks is left here. An `a` of 11 gives 11 % 8 = 3, hence four blocks, and each
    // plays the source from its start again.
    default:
      for (uint32_t block = 0; block <= call.a % kMaxBlocks; ++block)
        Process(technology, technology.GetBlockSize(), call.b, payload);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Bytes input(data, size);
  const Technology technology = CreateTechnology(Take(input, 1)[0] % 2 == 0 ? "VYN Calvo" : "ZOR NEB");
  // The choice of file outlives an object, and no input may depend on the one before.
  technology->SetParameterString("NEB-ZORCS File", "");

  // A remainder shorter than a call's header is ignored.
  for (int calls = 0; calls < kMaxCalls && input.size() >= sizeof(HostCall); ++calls) {
    HostCall call{};
    std::memcpy(&call, Take(input, sizeof call).data(), sizeof call);
    // A payload length of 301 wraps to 0, and one that exceeds the remaining input is cut to it.
    Perform(*technology, call, Take(input, call.payloadBytes % (kMaxPayloadBytes + 1)));
  }
  return 0;
}
