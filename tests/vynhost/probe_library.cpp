// A library whose one technology shows exactly what the host handed it. Under any of its names it sends the
// input channel "Source" to the left output and the last channel to the right, both 600 frames late.

#include <vyntech/vyntech.h>

#include <array>
#include <deque>
#include <string>
#include <string_view>

#include "debug_output.h"

namespace {

constexpr std::array kNames{"Probe", "VYN Calvo", "ZOR NEB"};
constexpr std::array kPolarities{"Upright", "Inverted"};
constexpr std::array<VYNParamDesc, 3> kParameters{{
    {"Source", 0, 7, 0, 0, nullptr, VYN_PARAM_KIND_INT, 1},
    {"Polarity", 0, 1, 0, 2, kPolarities.data(), VYN_PARAM_KIND_ENUM, 1},
    {"File", 0, 1, 0, 0, nullptr, VYN_PARAM_KIND_INT, 1},
}};
constexpr uint32_t kBlockFrames = 100;
constexpr size_t kDelayFrames = 600;

float* Find(VYNChannelNode* node, uint32_t channel) {
  while (node->channel != channel) node = node->next;
  return node->data;
}

class Probe final : public IVYNDSP {
 public:
  explicit Probe(const char* name) : m_Name(name) {}

  const char* GetName() override { return m_Name; }
  uint32_t GetVersion() override { return 0; }
  uint32_t GetLibVersion() override { return 0; }
  uint32_t GetBlockSize() override { return kBlockFrames; }
  uint32_t GetReservedInfo() override { return 0; }
  int32_t Reserved7() override { return 0; }
  bool GetPS2Value(const char*, const char**) override { return false; }
  bool Reserved12() override { return false; }
  int32_t Reserved13() override { return 0; }
  bool Reserved14() override { return true; }

  int32_t GetParameterList(const VYNParamDesc** out) override {
    *out = kParameters.data();
    return kParameters.size();
  }

  // Before Init there are no channels to choose from.
  bool SetParameter(const char*, int32_t value) override {
    m_Source = value;
    return m_Source < m_Channels;
  }

  bool SetParameterString(const char* name, const char* text) override {
    // Without its newline, as some of the library's own lines are.
    writeDebugOutput((std::string(name) + " is " + text).c_str());
    if (std::string_view(name) == "File") return true;
    m_Gain = std::string_view(text) == "Inverted" ? -1 : 1;
    return m_Gain < 0 || std::string_view(text) == "Upright";
  }

  bool GetParameter(const char* name, int32_t* value) override {
    if (std::string_view(name) == "Source") *value = m_Source;
    return true;
  }

  bool Init(uint32_t channels, uint32_t sampleRate) override {
    writeDebugOutput(L"Init\n");
    m_Channels = channels;
    return sampleRate == 48000;
  }

  // Refuses a block that goes beyond full scale.
  bool Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) override {
    for (uint32_t i = 0; i < frames; ++i) {
      if (Find(in, 0)[i] > 1) return false;
      m_Delay.push_back({m_Gain * Find(in, m_Source)[i], Find(in, m_Channels - 1)[i]});
      for (uint32_t side = 0; side < 2 && side < m_Channels; ++side)
        Find(out, side)[i] = m_Delay.front()[side];
      m_Delay.pop_front();
    }
    return frames == kBlockFrames;
  }

 private:
  const char* m_Name;
  uint32_t m_Channels = 0;
  uint32_t m_Source = 0;
  float m_Gain = 1;
  std::deque<std::array<float, 2>> m_Delay{kDelayFrames};
};

}  // namespace

void VYNTechEnumProcesses(VYNTechEnumCallback callback, void* context) {
  for (const char* name : kNames) callback(name, context);
}

bool VYNTechCreateProcess(const char* name, IVYNDSP** out) {
  *out = nullptr;
  for (const char* known : kNames) {
    if (std::string_view(name) == known) *out = new Probe(known);
  }
  return *out != nullptr;
}

void VYNTechDestroyProcess(IVYNDSP* object) { delete object; }
