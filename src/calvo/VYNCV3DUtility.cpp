/*
 * Connects the host's calls to the speaker suite. A control write changes a copy of all current
 * settings, passes Admit and only then goes to the suite, while the settings kept on this side
 * live in m_Held. The filter designers report changes to OnDesignChanged, which designs into
 * arrays whose addresses the suite received in MyInit. Designs depend on m_SampleRate, so an
 * initialisation stores the rate first and redesigns afterwards.
 */
#include "VYNCV3DUtility.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr uint32_t kBlockFrames = VYNCV3DDspHolder::kBlockFrames;
constexpr int32_t kHpfOrder = VYNCV3DDspHolder::kHpfOrder;
constexpr int32_t kPeqBands = VYNCV3DDspHolder::kPeqBands;
constexpr int32_t kPeqOrder = 2 * kPeqBands;

// These maxima must cover the orders that MyInit passes: 6 for the high-pass and 24 for each
// equaliser, two for each of its 12 bands.
constexpr vyn_cv3d_config kSuiteConfig{
    .hpfMaxOrder = kHpfOrder, .aeqIirMaxOrder = kPeqOrder, .aeqFirMaxOrder = 256};
constexpr VYNHpfLpfDesignerConfig kHpfConfig{.maxOrder = kHpfOrder,
                                             .fixedMaxOrder = 1,
                                             .noEnableParam = 1,
                                             .filterKind = 0,
                                             .section = kSectionHpf,
                                             .minFreq = 20,
                                             .maxFreq = 20000,
                                             .defaultFreq = 60};

// The host is shown narrower ranges than the designers' own.
constexpr float kShownMinQ = 0.5f;
constexpr int32_t kShownMaxHpfHz = 500;

struct Rate {
  uint32_t hz;
  int (*init)(vyn_cv3d_state*, const vyn_cv3d_filter_spec*);
};
constexpr std::array<Rate, 3> kRates = std::to_array<Rate>(
    {{32000, vyn_cv3d_init_32000}, {44100, vyn_cv3d_init_44100}, {48000, vyn_cv3d_init_48000}});

// The signed comparison refuses a channel count with its top bit set. Channels past the second are
// accepted but not processed.
bool isStereoBlock(const VYNBufferDesc& block) {
  return block.frames == kBlockFrames && static_cast<int32_t>(block.channels) >= 2 && block.channelData &&
         block.channelData[0] && block.channelData[1];
}

void design(IVYNTechUtilityDesigner& designer, uint32_t sampleRate, std::span<float> coefs) {
  auto bytes = static_cast<uint32_t>(coefs.size_bytes());
  designer.Design(VYN_FORMAT_F32, sampleRate, coefs.data(), &bytes);
}

}  // namespace

VYNCV3DUtility::VYNCV3DUtility()
    : m_PeqLeft({kPeqBands, kSectionAeqLeft, 0}),
      m_PeqRight({kPeqBands, kSectionAeqRight, 0}),
      m_Hpf(kHpfConfig) {
  SetupTechInfo();
  SetupParamTable();
  SetupDesigners();
  // A failure of any kind leaves the constructor as bad_alloc. Control calls read and write the
  // suite, so it has to exist before defaults are applied.
  if (vyn_cv3d_create(&m_Dsp.m_Suite, nullptr, nullptr, this, &kSuiteConfig) != VYN_OK)
    throw std::bad_alloc();
  ApplyDefaults();
}

void VYNCV3DUtility::SetupTechInfo() {
  const VYNTechInfo info{.name = "VYN Calvo 3D",
                         .abbreviation = "CV3D",
                         .version = "1.0.0.0",
                         .libVersion = "1.4.6.0",
                         .inputChannels = 2,
                         .outputChannels = 2,
                         .inputFrames = kBlockFrames,
                         .outputFrames = kBlockFrames};
  m_InfoTable.RegisterTechInfo(&info);
  for (const Rate& rate : kRates) m_InfoTable.AddSampleRate(rate.hz);
  SetBlockFrames();
}

void VYNCV3DUtility::SetupParamTable() { VYNCV3DParams::Register(m_ParamTable); }

// The right equaliser has to be added last, because MyGetParamState finds its parameters by
// counting back from the end.
void VYNCV3DUtility::SetupDesigners() {
  for (IVYNTechUtilityDesigner* designer :
       std::array<IVYNTechUtilityDesigner*, 3>{&m_Hpf, &m_PeqLeft, &m_PeqRight}) {
    designer->SetClient(this);
    m_Designers.Add(designer);
  }
}

void VYNCV3DUtility::SetBlockFrames() {
  const VYNTechVariant frames = VYNTechVariant::Int(kBlockFrames);
  m_InfoTable.SetBlockFrames(&frames);
}

int32_t VYNCV3DUtility::MyInit(uint32_t sampleRate, bool* statesChanged) {
  *statesChanged = false;
  const auto* rate =
      std::find_if(kRates.begin(), kRates.end(), [=](const Rate& r) { return r.hz == sampleRate; });
  if (rate == kRates.end()) return VYN_ERR_INVALID;

  // Only the addresses of the arrays go in, so later designs reach the suite without another
  // initialisation. An FIR order of 0 lets its array be null.
  const vyn_cv3d_filter_spec spec{.useHpf = 1,
                                  .hpf = {kHpfOrder, m_Dsp.m_HpfCoefs.data()},
                                  .useAeq = 1,
                                  .aeqLeft = {kPeqOrder, 0, m_Dsp.m_PeqLeftCoefs.data(), nullptr},
                                  .aeqRight = {kPeqOrder, 0, m_Dsp.m_PeqRightCoefs.data(), nullptr}};
  if (const int32_t result = rate->init(m_Dsp.m_Suite, &spec)) return result;
  m_SampleRate = sampleRate;
  m_Initialised = true;

  // The arrays still hold zeros or designs for the previous rate, so all three are made again.
  // With the equalisers linked, the left call also fills the right array and the right call does
  // nothing.
  OnDesignChanged(&m_Hpf);
  OnDesignChanged(&m_PeqLeft);
  OnDesignChanged(&m_PeqRight);
  SetCustomSizes(kMinCustomHz, kMinCustomHz);
  SetCustomSpaceHpf(kMinCustomHz);
  SetBlockFrames();
  return VYN_OK;
}

int32_t VYNCV3DUtility::MyProcess(const VYNBufferDesc* in, const VYNBufferDesc* out, uint32_t /*frames*/) {
  if (!m_Initialised || !isStereoBlock(*in) || !isStereoBlock(*out)) return VYN_ERR_INVALID;
  const vyn_channel_pair input{in->channelData[0], in->channelData[1]};
  const vyn_channel_pair output{out->channelData[0], out->channelData[1]};
  vyn_cv3d_process(m_Dsp.m_Suite, &input, &output, kBlockFrames, m_Dsp.m_Scratch.data());
  return VYN_OK;
}

VYNCV3DParams VYNCV3DUtility::CurrentParams() const {
  VYNCV3DParams params{.held = m_Held};
  vyn_cv3d_get_all(m_Dsp.m_Suite, &params.suite);
  return params;
}

int32_t VYNCV3DUtility::MySetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) {
  *statesChanged = false;
  // Admit may overwrite m_Held, so the old link setting is kept for comparison. The link and the
  // main technology decide which parameters MyGetParamState calls inactive, so a changed link or
  // an accepted write of the main technology is reported.
  const uint32_t wasLinked = m_Held.m_LinkPeq;
  VYNCV3DParams params = CurrentParams();
  // Set alters only the local copy, so a refusal mostly needs no undoing. A size that Admit has
  // corrected stays corrected.
  if (!params.Set(index, *value) || !Admit(index, params)) return VYN_ERR_INVALID;
  if (vyn_cv3d_set_all(m_Dsp.m_Suite, &params.suite) != VYN_OK) return VYN_ERR_INVALID;
  *statesChanged = VYNCV3DParams::RoleOf(index) == VYNCV3DRole::kMainTech || m_Held.m_LinkPeq != wasLinked;
  return VYN_OK;
}

int32_t VYNCV3DUtility::MyGetControl(int32_t index, VYNTechVariant* out) {
  return CurrentParams().Get(index, out) ? VYN_OK : VYN_ERR_INVALID;
}

bool VYNCV3DUtility::Admit(int32_t index, const VYNCV3DParams& params) {
  const VYNCV3DHeldSettings& wanted = params.held;
  switch (const VYNCV3DRole role = VYNCV3DParams::RoleOf(index)) {
    case VYNCV3DRole::kAudioSize:
    case VYNCV3DRole::kAnalysisSize:
      return AdmitSpeakerSize(params.suite.bass, role);
    case VYNCV3DRole::kCustomAudioSize:
    case VYNCV3DRole::kCustomAnalysisSize:
      return AdmitCustomSize(wanted, role);
    case VYNCV3DRole::kCustomSpaceHpfFreq:
      return SetCustomSpaceHpf(std::max(wanted.m_CustomSpaceHpfFreq, kMinCustomHz));
    default:
      // The copy is made only when the link goes from off to on, so this test needs the old
      // m_Held. Switching the link off copies nothing, and the right side carries on from what it
      // last received.
      if (wanted.m_LinkPeq && !m_Held.m_LinkPeq) LinkPeq();
      m_Held = wanted;
      return true;
  }
}

// `bass` is a copy that holds the host's request, and `changed` is the field it touched. With
// audio 3 and analysis 2, a request for audio 1 is out of order, so audio 2 goes to the suite and
// the result is false.
bool VYNCV3DUtility::AdmitSpeakerSize(vyn_cv3d_bass_settings bass, VYNCV3DRole role) {
  const bool audio = role == VYNCV3DRole::kAudioSize;
  uint32_t& changed = audio ? bass.audioSize : bass.analysisSize;
  const bool inOrder = static_cast<int32_t>(bass.analysisSize) <= static_cast<int32_t>(bass.audioSize);
  // A custom size passes in any order, as its actual frequencies are compared in AdmitCustomSize.
  if (inOrder || changed == kGrhdCustomSize) return true;
  changed = audio ? bass.analysisSize : bass.audioSize;
  // Written directly, since the false result keeps MySetControl from writing its copy.
  vyn_cv3d_set_bass_block(m_Dsp.m_Suite, &bass);
  return false;
}

bool VYNCV3DUtility::AdmitCustomSize(const VYNCV3DHeldSettings& wanted, VYNCV3DRole role) {
  if (wanted.m_CustomAnalysisSize <= wanted.m_CustomAudioSize)
    return SetCustomSizes(wanted.m_CustomAudioSize, std::max(wanted.m_CustomAnalysisSize, kMinCustomHz));
  if (role == VYNCV3DRole::kCustomAudioSize)
    m_Held.m_CustomAudioSize = m_Held.m_CustomAnalysisSize;
  else
    m_Held.m_CustomAnalysisSize = m_Held.m_CustomAudioSize;
  return false;
}

bool VYNCV3DUtility::SetCustomSizes(int32_t audioHz, int32_t analysisHz) {
  // Starts as zeros, so a last value that is still 0 after the design shows that the all-pass was
  // not written. A refused design stays in this local array and reaches neither m_Held nor the
  // suite.
  std::array<float, kGrhdCustomFloats> coefs{};
  vyn_grhd_design_custom_sizes(static_cast<float>(audioHz), static_cast<float>(analysisHz),
                               static_cast<int32_t>(m_SampleRate), coefs.data());
  // The all-pass is the highest of the filters, and is left unwritten if it would reach half the rate.
  // The resonators are not: there their gain grows without bound.
  if (coefs.back() == 0.0f) return false;
  m_Held.m_CustomAudioSize = audioHz;
  m_Held.m_CustomAnalysisSize = analysisHz;
  vyn_cv3d_set_custom_speaker(m_Dsp.m_Suite, coefs.data());
  return true;
}

bool VYNCV3DUtility::SetCustomSpaceHpf(int32_t hz) {
  std::array<float, kSpaceHpfCustomFloats> coefs{};
  if (vyn_design_butterworth_hpf(static_cast<float>(hz), kSpaceHpfOrder, static_cast<int32_t>(m_SampleRate),
                                 coefs.data()) != VYN_OK)
    return false;
  vyn_cv3d_set_space_hpf_custom(m_Dsp.m_Suite, coefs.data());
  m_Held.m_CustomSpaceHpfFreq = hz;
  return true;
}

void VYNCV3DUtility::LinkPeq() {
  // Copying the coefficients spares a second design, and copying the bands keeps the right
  // parameters in step with them.
  m_Dsp.m_PeqRightCoefs = m_Dsp.m_PeqLeftCoefs;
  m_PeqRight.CopyBands(m_PeqLeft);
}

int32_t VYNCV3DUtility::MyGetParamState(int32_t index) {
  const int32_t end = GetParamCount();
  // With 200 parameters in all, 60 of them the right equaliser's, this holds for 140 to 199.
  const bool rightPeq = index >= end - m_PeqRight.GetParamCount() && index < end;
  const bool boostUnused = VYNCV3DParams::RoleOf(index) == VYNCV3DRole::kSurroundBoost &&
                           m_Dsp.m_Suite->mainTech == VYN_CV3D_MAINTECH_AMHD;
  const bool inactive = boostUnused || (rightPeq && m_Held.m_LinkPeq);
  return inactive ? VYN_PARAM_STATE_INACTIVE : VYN_PARAM_STATE_NORMAL;
}

bool VYNCV3DUtility::MyGetSectionName(uint32_t section, char* name) {
  const bool known = section < VYNSuiteSectionNames.size();
  const std::string_view text = known ? VYNSuiteSectionNames[section] : "Unknown";
  // copy() writes no terminator but returns the length, which is where the terminator goes:
  // "Unknown" ends at name[7]. With 18 characters in `name`, a section name may have at most 17.
  name[text.copy(name, text.size())] = '\0';
  return known;
}

// `index` counts within the designer. An equaliser's fields repeat band by band, so the remainder
// tells the field. The limits set here are only shown to the host, and no value is clamped.
void VYNCV3DUtility::AdjustParamAttr(IVYNTechUtilityDesigner* designer, int32_t index, uint32_t attr,
                                     VYNTechVariant* value) {
  using Peq = VYNTechUtilityDesignerPeq;
  // The side tells the two equalisers apart: "Gain" from the left one becomes label "Left Gain"
  // and key "CV3D-Left Gain". The high-pass has no side, so its label stays as it is.
  const std::string side = designer == &m_PeqLeft ? "Left " : designer == &m_PeqRight ? "Right " : "";
  if (attr == VYN_ATTR_LABEL)
    *value = VYNTechVariant::String(side + value->AsString());
  else if (attr == VYN_ATTR_KEY)
    *value = VYNTechVariant::String("CV3D-" + side + value->AsString());
  else if (attr == VYN_ATTR_MIN && !side.empty() && index % Peq::kFieldCount == Peq::kQ)
    *value = VYNTechVariant::Float(kShownMinQ);
  else if (attr == VYN_ATTR_MAX && designer == &m_Hpf &&
           m_Hpf.FieldOf(index) == VYNTechUtilityDesignerHpfLpf::kFrequency)
    *value = VYNTechVariant::Int(kShownMaxHpfHz);
}

// While the equalisers are linked, a change to the right one designs nothing, because its array
// must stay a copy of the left.
void VYNCV3DUtility::OnDesignChanged(IVYNTechUtilityDesigner* designer) {
  if (designer == &m_Hpf) {
    design(m_Hpf, m_SampleRate, m_Dsp.m_HpfCoefs);
  } else if (designer == &m_PeqLeft) {
    design(m_PeqLeft, m_SampleRate, m_Dsp.m_PeqLeftCoefs);
    if (m_Held.m_LinkPeq) LinkPeq();
  } else if (designer == &m_PeqRight && !m_Held.m_LinkPeq) {
    design(m_PeqRight, m_SampleRate, m_Dsp.m_PeqRightCoefs);
  }
}
