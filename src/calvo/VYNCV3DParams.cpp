/*
 * Describes the suite's parameters in one table of rows and serves registration, setting, reading
 * and role lookup from it. A row ties the key, label, range and unit that a host sees to a pointer
 * into a VYNCV3DParams object, and its position is the parameter's index. The table is built anew
 * for the object in hand, so its pointers lead into that object. The kind of pointer then chooses
 * the overload that converts between the host's units and the kept value. No default is applied
 * here.
 */
#include "VYNCV3DParams.h"

#include <cmath>
#include <span>
#include <variant>
#include <vector>

#include "vyn_basstreble.h"
#include "vyn_geq.h"
#include "vyn_grhd.h"
#include "vyn_hardlimiter.h"
#include "vyn_mvol.h"
#include "vyn_rvdecoder.h"
#include "vyn_zn3d_spacehpf.h"

// In the order of VYNSuiteSection, since a section's number is its position here. std::to_array
// fixes the length, so a section added to the enum without a name does not compile, but two names
// swapped would go unnoticed.
const std::array<const char*, kSectionCount> VYNSuiteSectionNames = std::to_array<const char*>(
    {"Main", "Levano HD", "Parlo", "VexaHD", "AMHD/ZN3D", "RVHP", "GraphicEQ/Tone", "Common (GRHD/Def)",
     "HPF", "ActiveEQ Left", "ActiveEQ Right", "Master Volume", "Hard Limiter", "Advanced Gain"});

namespace {

// One entry of a choice. The number is given outright and does not follow from the entry's
// position.
struct Item {
  const char* display;
  const char* symbol;
  uint32_t value;
};

constexpr Item VYNCV3DMainTechItems[] = {
    {"NONE (Pass Through)", "VYN_CV3D_MAINTECH_None", VYN_CV3D_MAINTECH_None},
    {"VEXAHD", "VYN_CV3D_MAINTECH_VEXAHD", VYN_CV3D_MAINTECH_VEXAHD},
    {"AMHD", "VYN_CV3D_MAINTECH_AMHD", VYN_CV3D_MAINTECH_AMHD},
    {"ZN3D", "VYN_CV3D_MAINTECH_ZN3D", VYN_CV3D_MAINTECH_ZN3D},
    {"RVHP", "VYN_CV3D_MAINTECH_RVHP", VYN_CV3D_MAINTECH_RVHP},
    {"GRHD", "VYN_CV3D_MAINTECH_GRHD", VYN_CV3D_MAINTECH_GRHD},
};

constexpr Item VYNCV3DGrhdModeItems[] = {
    {"Mono", "VYN_GRHD_MODE_MONO", VYN_GRHD_MODE_MONO},
    {"Stereo", "VYN_GRHD_MODE_STEREO", VYN_GRHD_MODE_STEREO},
};

// Serves both the audio size and the analysis size, whose rows default to 2 (100 Hz) and 1 (60
// Hz). The last entry has no frequency of its own; its label refers to the separate custom row,
// which is in Hz.
constexpr Item VYNCV3DSpeakerSizeItems[] = {
    {"Speaker LF 40Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_40HZ", 0},
    {"Speaker LF 60Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_60HZ", 1},
    {"Speaker LF 100Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_100HZ", 2},
    {"Speaker LF 120Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_120HZ", 3},
    {"Speaker LF 150Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_150HZ", 4},
    {"Speaker LF 200Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_200HZ", 5},
    {"Speaker LF 250Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_250HZ", 6},
    {"Speaker LF 300Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_300HZ", 7},
    {"Speaker LF 400Hz", "VYN_GRHD_SPEAKER_LF_RESPONSE_400HZ", 8},
    {"Custom (reads 'custom' slider)", "VYN_GRHD_SPEAKER_LF_RESPONSE_Custom Size", kGrhdCustomSize},
};

constexpr Item VYNCV3DSpaceHpfCutoffItems[] = {
    {"HPF 80Hz", "VYN_SPACEHPF_CUTOFF_FREQ_80HZ", 0},
    {"HPF 120Hz", "VYN_SPACEHPF_CUTOFF_FREQ_120HZ", 1},
    {"HPF 200Hz", "VYN_SPACEHPF_CUTOFF_FREQ_200HZ", 2},
    {"HPF 240Hz", "VYN_SPACEHPF_CUTOFF_FREQ_240HZ", 3},
    {"HPF 300Hz", "VYN_SPACEHPF_CUTOFF_FREQ_300HZ", 4},
    {"HPF 400Hz", "VYN_SPACEHPF_CUTOFF_FREQ_400HZ", 5},
    {"HPF 500Hz", "VYN_SPACEHPF_CUTOFF_FREQ_500HZ", 6},
    {"HPF 600Hz", "VYN_SPACEHPF_CUTOFF_FREQ_600HZ", 7},
    {"HPF 800Hz", "VYN_SPACEHPF_CUTOFF_FREQ_800HZ", 8},
    {"Custom (reads 'custom' slider)", "VYN_SPACEHPF_CUTOFF_FREQ_Custom Freq", kSpaceHpfCustomCutoff},
};

constexpr Item VYNCV3DDecoderModeItems[] = {
    {"Cinema", "VYN_RVD_CINEMA", VYN_RVD_CINEMA},
    {"Music", "VYN_RVD_MUSIC", VYN_RVD_MUSIC},
};

// The row for these has no place to keep a value, so a host can list the seven types, but Set and
// Get answer false for it.
constexpr Item VYNCV3DCustomFilterTypeItems[] = {
    {"Default", "Default", 0}, {"IirOnly", "IirOnly", 1}, {"IirFir", "IirFir", 2}, {"Fir50", "Fir50", 3},
    {"Fir257", "Fir257", 4},   {"HpfA", "HpfA", 5},       {"HpfB", "HpfB", 6},
};

// Tells store and load how to convert. Integer and Level keep the number as it comes, and choices
// are kept as Integer.
enum class Unit {
  Switch,  // anything but 0 is kept as 1
  Integer,
  Level,
  Decibels,  // kept as a linear gain
};

// What the host is told. What is accepted is for the suite to say.
struct Range {
  // Floats serve for the whole-number rows too. They hold whole numbers exactly up to 16777216, so
  // even the sample rate's bound of 9999999 reaches Register unchanged.
  float min, max, def;
};

// Where the value is kept, if anywhere.
using Place = std::variant<std::monostate, int32_t*, uint32_t*, float*>;

// One parameter. The place points into the object that rowsOf was given, so a row must not outlive
// that object; its type also decides whether the host sees real or whole numbers. The items are
// empty unless the parameter is a choice, and otherwise refer to one of the constant arrays above.
struct Row {
  const char* key;
  const char* label;
  VYNSuiteSection section;
  Unit unit;
  Range range;
  float step;
  uint32_t flags;
  Place place;
  std::span<const Item> items{};
  VYNCV3DRole role = VYNCV3DRole::kValue;
};

// Changes its own copy of the row, so it can wrap any of the builders below. Rows without it keep
// the role kValue.
Row as(VYNCV3DRole role, Row row) {
  row.role = role;
  return row;
}

constexpr float kOff = 0, kOn = 1;

// Kept as exactly 0 or 1: a host's 5 or -1 becomes 1.
Row onOff(const char* key, const char* label, VYNSuiteSection section, float def, uint32_t* place) {
  return {key, label, section, Unit::Switch, {kOff, kOn, def}, 1, VYN_FLAG_SWITCH, place};
}

// Takes a place of either signedness. It also builds the decoder switch, which therefore carries
// VYN_FLAG_SWITCH for the host but is kept as the number given, not reduced to 0 or 1.
Row integer(const char* key, const char* label, VYNSuiteSection section, Range range, Place place,
            uint32_t flags = VYN_FLAG_NONE) {
  return {key, label, section, Unit::Integer, range, 1, flags, place};
}

// The range and step are 0 because the items, not a range, say which values exist.
Row choice(const char* key, const char* label, VYNSuiteSection section, std::span<const Item> items,
           float def, Place place) {
  return {key, label, section, Unit::Integer, {0, 0, def}, 0, VYN_FLAG_NONE, place, items};
}

// Kept without conversion. The range need not be 0 to 1: the dialog process gain runs from 0.5 to
// 3.
Row level(const char* key, const char* label, VYNSuiteSection section, Range range, float* place) {
  return {key, label, section, Unit::Level, range, 0.01f, VYN_FLAG_NONE, place};
}

// The range is in dB while the place holds a linear gain, so the headroom default of -9 dB
// corresponds to a kept gain of about 0.355.
Row decibels(const char* key, const char* label, VYNSuiteSection section, Range range, float* place) {
  return {key, label, section, Unit::Decibels, range, 0.1f, VYN_FLAG_DB, place};
}

// Hosts depend on this order and on the texts to the letter. The defaults of the bypass gain and of the
// decoder mode are values that the suite refuses, so it starts with its own: 0 dB and Cinema.
// NOLINTNEXTLINE(readability-function-size): a table
std::array<Row, kCv3dParamCount> rowsOf(VYNCV3DParams& params) {
  // Only addresses are taken below; no setting is read or changed, so a throwaway object serves as
  // well as a live one when just texts, ranges and roles are wanted. The input gains are indexed
  // by the VYN_CV3D_MAINTECH numbers, and None has no row.
  vyn_cv3d_settings& s = params.suite;
  VYNCV3DHeldSettings& held = params.held;
  std::array<float, kMainTechCount>& input = s.gains.mainTechInput;
  // Its length is that of the rows: one left out does not compile, where a braced list would leave an empty
  // row.
  return std::to_array<Row>({
      onOff("CV3D-Process Enable", "Enable\t", kSectionMain, kOn, &s.enable),
      decibels("CV3D-Headroom Gain", "Headroom Gain (dB)", kSectionMain, {-42, 0, -9}, &s.headroomGain),
      decibels("CV3D-Bypass Gain", "Bypass Gain (dB)", kSectionMain, {-42, 0, 1}, &s.bypassGain),
      as(VYNCV3DRole::kMainTech, choice("CV3D-Main Tech", "Main Technology", kSectionMain,
                                        VYNCV3DMainTechItems, VYN_CV3D_MAINTECH_AMHD, &s.mainTech)),
      decibels("CV3D-VEXAHD Input Gain", "VEXAHD Input Gain (dB)", kSectionAdvancedGain, {-42, 0, 0},
               &input[VYN_CV3D_MAINTECH_VEXAHD]),
      decibels("CV3D-AMHD Input Gain", "AMHD Input Gain (dB)", kSectionAdvancedGain, {-42, 0, 0},
               &input[VYN_CV3D_MAINTECH_AMHD]),
      decibels("CV3D-ZN3D Input Gain", "ZN3D Input Gain (dB)", kSectionAdvancedGain, {-42, 0, -2},
               &input[VYN_CV3D_MAINTECH_ZN3D]),
      decibels("CV3D-RVHP Input Gain", "RVHP Input Gain (dB)", kSectionAdvancedGain, {-42, 0, 0},
               &input[VYN_CV3D_MAINTECH_RVHP]),
      decibels("CV3D-GRHD Input Gain", "GRHD Input Gain (dB)", kSectionAdvancedGain, {-42, 0, 0},
               &input[VYN_CV3D_MAINTECH_GRHD]),
      onOff("CV3D-Link PEQ Enable", "Link L/R PEQ", kSectionMain, kOff, &held.m_LinkPeq),
      onOff("CV3D-LvnHD Enable", "LevanoHD Enable\t", kSectionLevelling, kOff, &s.levelling.enable),
      decibels("CV3D-LvnHD LKFS", "LKFS (dB)", kSectionLevelling, {-42, 0, -14}, &s.levelling.target),
      level("CV3D-LvnHD Level Intensity", "Level Intensity", kSectionLevelling, {0, 1, 0.25f},
            &s.levelling.intensity),
      onOff("CV3D-Parlo Enable", "Parlg Enable\t", kSectionDialog, kOff, &s.dialog.enable),
      level("CV3D-Parlo Clarity Gain", "Clarity Gain ", kSectionDialog, {0, 1, 0.5f}, &s.dialog.clarityGain),
      level("CV3D-Parlo Process Gain", "Processing Gain ", kSectionDialog, {0.5f, 3, 1.5f},
            &s.dialog.processGain),
      onOff("CV3D-GRHD Enable", "GravoHD Enable\t", kSectionCommon, kOn, &s.bass.enable),
      onOff("CV3D-GRHD Split Analysis Enable", "Split Analysis Enable", kSectionCommon, kOn,
            &s.bass.splitAnalysis),
      onOff("CV3D-GRHD Level Independent Enable", "Level Independent Enable", kSectionCommon, kOn,
            &s.bass.levelIndependent),
      level("CV3D-GRHD Compressor Level", "Compression Level", kSectionCommon, {0, 1, 0.25f},
            &s.bass.compressorLevel),
      choice("CV3D-GRHD Mode", "Mode", kSectionCommon, VYNCV3DGrhdModeItems, VYN_GRHD_MODE_STEREO,
             &s.bass.mode),
      level("CV3D-GRHD Level", "Level", kSectionCommon, {0, 1, 0.3f}, &s.bass.level),
      as(VYNCV3DRole::kAudioSize, choice("CV3D-GRHD Speaker Audio Size", "Speaker Audio Size", kSectionCommon,
                                         VYNCV3DSpeakerSizeItems, 2, &s.bass.audioSize)),
      as(VYNCV3DRole::kCustomAudioSize,
         integer("CV3D-GRHD Speaker Audio Custom Size", "Audio Custom Setting", kSectionCommon,
                 {kMinCustomHz, 600, kMinCustomHz}, &held.m_CustomAudioSize, VYN_FLAG_HZ)),
      as(VYNCV3DRole::kAnalysisSize,
         choice("CV3D-GRHD Speaker Analysis Size", "Speaker Analysis Size", kSectionCommon,
                VYNCV3DSpeakerSizeItems, 1, &s.bass.analysisSize)),
      as(VYNCV3DRole::kCustomAnalysisSize,
         integer("CV3D-GRHD Speaker Analysis Custom Size", "Analysis Custom Setting", kSectionCommon,
                 {kMinCustomHz, 600, kMinCustomHz}, &held.m_CustomAnalysisSize, VYN_FLAG_HZ)),
      decibels("CV3D-GRHD Reference Offset", "Reference Offset", kSectionAdvancedGain, {-42, 18, 0},
               &s.gains.referenceOffset),
      level("CV3D-GRHD Bass Clarity Level", "Bass Clarity Level", kSectionCommon, {0, 1, 0.5f},
            &s.bass.clarityLevel),
      onOff("CV3D-Definition Enable", "Definition Enable\t", kSectionCommon, kOn, &s.bass.definitionEnable),
      level("CV3D-Definition Level", "Definition Level", kSectionCommon, {0, 1, 0.1f},
            &s.bass.definitionLevel),
      onOff("CV3D-DialogClarity Enable", "Dialog Clarity Enable\t", kSectionSurround, kOn,
            &s.surround.dialogClarityEnable),
      level("CV3D-DialogClarity Level", "Dialog Clarity Level", kSectionSurround, {0, 1, 0.4f},
            &s.surround.dialogClarityLevel),
      level("CV3D-Ambira Level", "Ambira Level", kSectionSurround, {0, 1, 0.6f}, &s.surround.ambiraLevel),
      level("CV3D-VEXAHD VYN3D Space Level", "VYN3D Space Level", kSectionVexa, {0, 1, 0.8f},
            &s.surround.spaceLevel),
      level("CV3D-VEXAHD VYN3D Center Level", "VYN3D Center Level", kSectionVexa, {0, 1, 0.5f},
            &s.surround.centreLevel),
      level("CV3D-VEXAHD Focus Level", "Focus Level", kSectionVexa, {0, 1, 0.4f}, &s.surround.focusLevel),
      onOff("CV3D-Space HPF Enable", "Space HPF Enable\t", kSectionSurround, kOn, &s.surround.spaceHpfEnable),
      choice("CV3D-Space HPF Cutoff Freq", "Space HPF Cutoff Freq", kSectionSurround,
             VYNCV3DSpaceHpfCutoffItems, 2, &s.surround.spaceHpfCutoff),
      as(VYNCV3DRole::kCustomSpaceHpfFreq,
         integer("CV3D-Space HPF Custom Freq", "Space HPF Custom Setting", kSectionSurround,
                 {kMinCustomHz, 800, kMinCustomHz}, &held.m_CustomSpaceHpfFreq, VYN_FLAG_HZ)),
      as(VYNCV3DRole::kSurroundBoost, onOff("CV3D-ZN3D Surround Boost Enable", "ZN3D Surround Boost Enable\t",
                                            kSectionSurround, kOff, &s.surround.surroundBoost)),
      integer("CV3D-RVHP RV Decoder Enable", "RV Decoder Enable\t", kSectionHeadphone, {0, 1, 1},
              &s.headphone.decoderOn, VYN_FLAG_SWITCH),
      choice("CV3D-RVHP RV Decoder Mode", "RV Decoder Mode", kSectionHeadphone, VYNCV3DDecoderModeItems, 0,
             &s.headphone.decoderMode),
      onOff("CV3D-RVHP DialogClarity Enable", "Dialog Clarity Enable\t", kSectionHeadphone, kOn,
            &s.headphone.dialogClarityEnable),
      level("CV3D-RVHP DialogClarity Level", "Dialog Clarity Level", kSectionHeadphone, {0, 1, 0.2f},
            &s.headphone.dialogClarityLevel),
      onOff("CV3D-GEQ Enable", "GEQ Enable\t", kSectionGeqAndTone, kOff, &s.geq.enable),
      decibels("CV3D-GEQ Input Gain", "GEQ Input Gain (dB)", kSectionAdvancedGain, {-15, 0, -6},
               &s.gains.geqInput),
      decibels("CV3D-GEQ 100Hz Gain", "Band0 Gain (dB, 100Hz)", kSectionGeqAndTone,
               {-kGeqBandRangeDb, kGeqBandRangeDb, 0}, &s.geq.bandGain[0]),
      decibels("CV3D-GEQ 300Hz Gain", "Band1 Gain (dB, 300Hz))", kSectionGeqAndTone,
               {-kGeqBandRangeDb, kGeqBandRangeDb, 0}, &s.geq.bandGain[1]),
      decibels("CV3D-GEQ 1kHz Gain", "Band2 Gain (dB, 1kHz)", kSectionGeqAndTone,
               {-kGeqBandRangeDb, kGeqBandRangeDb, 0}, &s.geq.bandGain[2]),
      decibels("CV3D-GEQ 3kHz Gain", "Band3 Gain (dB, 3kHz)", kSectionGeqAndTone,
               {-kGeqBandRangeDb, kGeqBandRangeDb, 0}, &s.geq.bandGain[3]),
      decibels("CV3D-GEQ 10kHz Gain", "Band4 Gain (dB, 10kHz)", kSectionGeqAndTone,
               {-kGeqBandRangeDb, kGeqBandRangeDb, 0}, &s.geq.bandGain[4]),
      onOff("CV3D-Tone Enable", "Tone Control Enable\t", kSectionGeqAndTone, kOff, &s.tone.enable),
      decibels("CV3D-Tone Input Gain", "Tone Input Gain (dB)", kSectionAdvancedGain, {-42, 0, -6},
               &s.gains.toneInput),
      integer("CV3D-Bass Gain", "Bass Gain (dB)", kSectionGeqAndTone, {-kToneRangeDb, kToneRangeDb, 0},
              &s.tone.bassDb, VYN_FLAG_DB),
      integer("CV3D-Treble Gain", "Treble Gain (dB)", kSectionGeqAndTone, {-kToneRangeDb, kToneRangeDb, 0},
              &s.tone.trebleDb, VYN_FLAG_DB),
      onOff("CV3D-HPF Enable", "HPF Enable\t", kSectionHpf, kOn, &s.hpfEnable),
      onOff("CV3D-AEQ Enable", "Active EQ Main Enable\t", kSectionAeqLeft, kOn, &s.aeq.enable),
      decibels("CV3D-AEQ Input Gain", "AEQ Input Gain (dB)", kSectionAdvancedGain, {-42, 0, -6},
               &s.gains.aeqInput),
      decibels("CV3D-AEQ Bypass Gain", "AEQ Bypass Gain (dB)", kSectionAeqLeft, {-42, 0, -6},
               &s.aeq.bypassGain),
      onOff("CV3D-Master Volume Enable", "Master Volume Enable\t", kSectionMain, kOff, &s.volume.enable),
      integer("CV3D-Master Volume Volume Step", "Volume Step", kSectionVolume,
              {0, vyn_mvol_state::maxStep, 25}, &s.volume.step),
      integer("CV3D-Master Volume L/R Balance", "L/R Balance", kSectionVolume,
              {-vyn_mvol_state::balanceCentre, vyn_mvol_state::balanceCentre, 0}, &s.volume.balance),
      onOff("CV3D-Master Volume Output Mute Enable", "Mute", kSectionVolume, kOff, &s.volume.mute),
      onOff("CV3D-Hard Limiter Enable", "Hard Limiter Enable\t", kSectionLimiter, kOn, &s.limiter.enable),
      decibels("CV3D-Hard Limiter Output Gain", "Output Gain (dB)", kSectionLimiter,
               {-42, kLimiterMaxOutputDb, 0}, &s.limiter.outputGain),
      decibels("CV3D-Hard Limiter Boost Offset", "HL Boost Level (dB)", kSectionAdvancedGain, {-42, 30, 0},
               &s.gains.boostOffset),
      integer("CV3D-Hard Limiter Delay Length", "Hard Limiter Delay Length", kSectionLimiter,
              {kLimiterMinDelay, kLimiterMaxDelay, kLimiterDefaultDelay}, &s.limiter.delayLength),
      onOff("CV3D-Hard Limiter Anticlip Enable", "Hard Limiter AC Enable\t", kSectionLimiter, kOff,
            &s.limiter.anticlipEnable),
      decibels("CV3D-Hard Limiter Anticlip Level", "Hard Limiter AC Level (dB)", kSectionLimiter,
               {-80, 10, -14}, &s.limiter.anticlipLevel),
      choice("CV3D-Custom Filter Type", "Custom Filter Type", kSectionCommon, VYNCV3DCustomFilterTypeItems, 2,
             {}),
      integer("CV3D-Input Sample Rate", "Input Sample Rate", kSectionCommon, {0, 9999999, 48000},
              &held.m_InputSampleRate),
  });
}

// Must pass before an index is used as a subscript, since operator[] of std::array makes no
// promise to check. Refuses negative numbers as well as 71 and above.
bool hasRow(int32_t index) { return index >= 0 && index < kCv3dParamCount; }

// Roles do not depend on the object, so they are gathered once, on the first call, which spares
// RoleOf from building the whole table each time. C++ runs the initialiser once even if several
// threads arrive together.
const std::array<VYNCV3DRole, kCv3dParamCount>& roles() {
  static const std::array<VYNCV3DRole, kCv3dParamCount> table = [] {
    VYNCV3DParams unused;
    std::array<VYNCV3DRole, kCv3dParamCount> result{};
    const std::array<Row, kCv3dParamCount> rows = rowsOf(unused);
    // Only the role is copied. The rows point into the local object, so keeping them would leave
    // dangling pointers once the lambda returns.
    for (size_t k = 0; k < rows.size(); ++k) result[k] = rows[k].role;
    return result;
  }();
  return table;
}

// Chosen for a row without a place; false tells the caller that nothing was kept.
bool store(std::monostate, Unit, const VYNTechVariant&) { return false; }

// The gain is 10 to the power of dB / 20: 0 dB is kept as 1, -6 as about 0.501 and 20 as 10. A
// Level goes in unconverted.
bool store(float* place, Unit unit, const VYNTechVariant& value) {
  *place = unit == Unit::Decibels ? std::pow(10.0f, value.AsFloat() / 20.0f) : value.AsFloat();
  return true;
}

// For the int32_t and uint32_t places; a float pointer prefers the plain overload above. A
// negative number wraps in an unsigned place and load's cast turns it back: -1 is kept as
// 4294967295 and read as -1. A Switch is compared with 0 first, so there -1 is kept as 1.
template <class Integer>
bool store(Integer* place, Unit unit, const VYNTechVariant& value) {
  *place = unit == Unit::Switch ? value.AsInt() != 0 : value.AsInt();
  return true;
}

bool load(std::monostate, Unit, VYNTechVariant*) { return false; }

// The inverse of store: a gain of 0.501 reads as about -6 dB. Rounding in pow and log10 can bring
// a level back slightly off, so compare with a tolerance. A gain of 0 reads as minus infinity.
bool load(float* place, Unit unit, VYNTechVariant* out) {
  *out = VYNTechVariant::Float(unit == Unit::Decibels ? 20.0f * std::log10(*place) : *place);
  return true;
}

// No unit is needed, because a switch was reduced to 0 or 1 when it was stored.
template <class Integer>
bool load(Integer* place, Unit, VYNTechVariant* out) {
  *out = VYNTechVariant::Int(static_cast<int32_t>(*place));
  return true;
}

}  // namespace

// Describes the rows to the table in order. The throwaway object's values are not read; rowsOf
// needs something to point into, and only the type of each pointer matters here.
void VYNCV3DParams::Register(VYNTechParamTable& table) {
  VYNCV3DParams unused;
  int32_t index = 0;
  for (const Row& row : rowsOf(unused)) {
    // Range, step and default are given in the type that Get returns. The headroom gain's step of
    // 0.1 stays real, while the bass gain's 1 becomes an integer, as do the numbers of a row
    // without a place. The cast would cut off a fraction, so whole-number rows need whole bounds.
    const auto number = [&row](float x) {
      return std::holds_alternative<float*>(row.place) ? VYNTechVariant::Float(x)
                                                       : VYNTechVariant::Int(static_cast<int32_t>(x));
    };
    std::vector<VYNTechEnumItem> items;
    items.reserve(row.items.size());
    for (const Item& item : row.items) items.push_back({item.display, item.symbol, item.value});
    // The definition and its item list last for one turn of the loop, so these pointers to them
    // must not be followed later. The texts are string literals and live on.
    const VYNTechParamDef def{.label = row.label,
                              .key = row.key,
                              .section = row.section,
                              .min = number(row.range.min),
                              .max = number(row.range.max),
                              .step = number(row.step),
                              .def = number(row.range.def),
                              .flags = row.flags,
                              .enumCount = static_cast<uint32_t>(items.size()),
                              .enumItems = items.data()};
    // Numbers run from 0 in table order, which makes them the same indices that RoleOf, Set and
    // Get use as subscripts. Inserting a row shifts each one after it.
    table.RegisterParam(index++, &def);
  }
}

VYNCV3DRole VYNCV3DParams::RoleOf(int32_t index) {
  return hasRow(index) ? roles()[index] : VYNCV3DRole::kValue;
}

// Text is refused for every row, choices included, so a symbol must be turned into its number
// before it gets here.
bool VYNCV3DParams::Set(int32_t index, const VYNTechVariant& value) {
  if (!hasRow(index) || value.IsString()) return false;
  // Built for this object, so the place leads into its settings. The row is a copy and stays valid
  // after the temporary table is gone. All 71 rows are built to use one.
  const Row row = rowsOf(*this)[index];
  // The generic lambda lets overload resolution pick store by the pointer's type. Index 1 with -9
  // finds the headroom gain, a float place in decibels, so about 0.355 is written to
  // suite.headroomGain. Index 69, the custom filter type, reaches the monostate overload and
  // answers false.
  return std::visit([&](auto place) { return store(place, row.unit, value); }, row.place);
}

// Gives what the object holds at present, not the default in the table. The output is written only
// when the answer is true.
bool VYNCV3DParams::Get(int32_t index, VYNTechVariant* out) {
  if (!hasRow(index)) return false;
  const Row row = rowsOf(*this)[index];
  return std::visit([&](auto place) { return load(place, row.unit, out); }, row.place);
}
