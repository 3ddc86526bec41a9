/*
 * Wraps one engine instance in the host's Create, Init and Process calls. The constructor makes
 * the engine, Init() gives it the rate and channel count, and Process() turns the host's channel
 * lists into pointer tables for it. Init() must succeed before Process() reaches the engine; with
 * fewer than two channels the base class handles the block instead.
 */
#include "VYNTech_UtilNeb.h"

#include <array>
#include <new>

#include "VYNAPOUtils.h"
#include "VYNDebugTrace.h"

namespace {

constexpr const char* kUnit = "VYNTech_UtilNeb";

// The engine takes any count up to twelve, but only these come with a mask, and a host cannot set one.
bool hasLayout(uint32_t channels) {
  return channels == 2 || channels == 5 || channels == 6 || channels == 8 || channels == 12;
}

uint32_t lowBits(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

}  // namespace

bool VYNTech_Neb::Create(const char* name, IVYNDSP** out) {
  return VYNAPOUtils::CreateTechnology<VYNTech_Neb>(name, out);
}

VYNTech_Neb::VYNTech_Neb() {
  VYNTech_UtilBase::SetUtility(&m_NebUtility);
  const int32_t code = CreateEngine();
  const VYNDebugTrace site{kUnit, __LINE__, "VYNTech_Neb::VYNTech_Neb"};
  VYNDebugTrace::Print(&site, "VYNTech_Neb(): Create() rc=0x%x\n", code);
  // A constructor that throws never gets its destructor run, so the engine has to be destroyed
  // here.
  if (code < ZOR_OK) {
    zor_neb_destroy(m_Api.handle);
    throw std::bad_alloc();
  }
}

VYNTech_Neb::~VYNTech_Neb() {
  const VYNDebugTrace site{kUnit, __LINE__, "VYNTech_Neb::~VYNTech_Neb"};
  // The destroy call is an argument of the trace: dropping the Print() line would leave the engine
  // alive.
  VYNDebugTrace::Print(&site, "~VYNTech_Neb(): Destroy() rc=0x%x\n", zor_neb_destroy(m_Api.handle));
}

int32_t VYNTech_Neb::CreateEngine() { return zor_neb_create(&m_Api.handle, &kNebStandardConfig); }

bool VYNTech_Neb::Init(uint32_t channels, uint32_t sampleRate) {
  m_Channels = channels;
  m_SampleRate = sampleRate;
  const VYNDebugTrace site{kUnit, __LINE__, "VYNTech_Neb::Init"};
  VYNDebugTrace::Print(&site, "VYNTech_Neb::Init(): m_Channels=%d, m_SampleRate=%d\n", m_Channels,
                       m_SampleRate);

  // The tests stop at the first failure: 4 channels can set the engine's rate but never its
  // channel count. m_Channels keeps the refused value, which Process() reads to choose its bypass.
  m_Initialised = zor_neb_set_param(m_Api.handle, ZOR_PARAM_INPUT_SAMPLERATE_I32, &m_SampleRate) == ZOR_OK &&
                  hasLayout(m_Channels) &&
                  zor_neb_set_param(m_Api.handle, ZOR_PARAM_INPUT_CHANNELS_I32, &m_Channels) == ZOR_OK;
  return m_Initialised;
}

bool VYNTech_Neb::Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) {
  if (m_Channels < 2) {
    const bool copied = VYNTech_UtilBase::Process(in, out, frames);
    const VYNDebugTrace site{kUnit, __LINE__, "VYNTech_Neb::Process"};
    VYNDebugTrace::Print(&site, "BY-PASS! m_Channels=%d, rc=%s\n", m_Channels, "false");
    return copied;
  }
  if (!m_Initialised || !channelListEnds(in) || !channelListEnds(out)) return false;

  std::array<const void*, ZOR_NEB_MAX_INPUT_CHANNELS> inputs{};
  std::array<void*, ZOR_NEB_MAX_INPUT_CHANNELS> outputs{};
  // Every pointer is found before the engine runs, so a missing channel ends the call with nothing
  // processed. hasLayout() has kept the count to 12 at most.
  for (uint32_t i = 0; i < m_Channels; ++i) {
    inputs[i] = findChannelData(in, i);
    outputs[i] = findChannelData(out, i);
    if (inputs[i] && outputs[i]) continue;
    const VYNDebugTrace site{kUnit, __LINE__, "VYNTech_Neb::Process"};
    VYNDebugTrace::Print(&site, "Error: ptrsIn[%d]=0x%x, ptrsOut[%d]=0x%x\n", i, lowBits(inputs[i]), i,
                         lowBits(outputs[i]));
    return false;
  }
  return zor_neb_process(m_Api.handle, inputs.data(), 1, ZOR_SAMPLE_F32, outputs.data(), 1, ZOR_SAMPLE_F32,
                         frames) == ZOR_OK;
}
