/*
 * Turns the host's indexed parameter calls into calls on the file layer and the engine, steered by
 * one table of rows. The constructor fills in the shared function table and registers the rows;
 * MySetControl() then sorts a value by its row's handling into text for the file layer, a number
 * for either layer, or a switch that is merely kept. MyGetControl() reads back the members those
 * calls wrote. The engine's handle must be in the function table before a number can go on to the
 * engine.
 */
#include "vyn_neb_util.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "VYNDebugTrace.h"
#include "zor_neb_app.h"

namespace {

// Headphone EQ Id can also be given -1, so there this reading does not tell a choice from no
// choice.
constexpr int32_t kNeverSet = -1;
constexpr int32_t kNegotiatedFrames = 256;

// How a value reaches the file layer or the engine.
enum class Handling {
  kNumber,
  kNumberOrText,  // a number, or one whole decimal number as text
  kPath,          // text, the file layer's
  kKept,          // only kept, to be read back: the engine has no such switch; it starts at 0
};

struct Parameter {
  VYNTechParamDef row;
  uint32_t id = 0;  // for the file layer or the engine
  // Needed by each row that SetNumber() handles, which prints it with %s; kept values and the path
  // do not get there.
  const char* logName = nullptr;
  Handling handling = Handling::kNumber;
};

// Built once, on the first call, and static because RegisterParam() is given the address of each
// row. The array's size is deduced from the rows, so adding one without raising kParamCount does
// not compile.
const std::array<Parameter, VYNNEBUtility::kParamCount>& parameters() {
  constexpr auto Int = VYNTechVariant::Int;
  constexpr auto Float = VYNTechVariant::Float;
  // Published as 0..100, though the engine takes only the first few values.
  const auto choice = [&](const char* label, const char* key) {
    return VYNTechParamDef{label, key, 0, Int(0), Int(100), Int(1), Int(0)};
  };
  const VYNTechVariant noText = VYNTechVariant::String("");
  static const std::array<Parameter, VYNNEBUtility::kParamCount> table = std::to_array<Parameter>({
      {{"Enable", "NEB-Process Enable", 0, Int(0), Int(1), Int(1), Int(0), VYN_FLAG_SWITCH},
       0,
       nullptr,
       Handling::kKept},
      {choice("Room Model Id", "NEB-Room Model Id"), ZOR_PARAM_NEB_APP_ROOM_ID_I32, "m_room_id"},
      {{"ZORCS File", "NEB-ZORCS File", 0, noText, noText, noText, Int(0), VYN_FLAG_SWITCH},
       0,
       nullptr,
       Handling::kPath},
      {{"Headphone EQ Id", "NEB-Headphone EQ Id", 0, Int(-1), Int(INT32_MAX), Int(1), Int(-1), VYN_FLAG_DB},
       ZOR_PARAM_NEB_APP_HEADPHONE_EQ_ID_I32,
       "m_headphone_eq_id",
       Handling::kNumberOrText},
      {{"Gain", "NEB-Gain", 0, Float(static_cast<float>(kZorNebLeastGain)),
        Float(static_cast<float>(kZorNebMostGain)), Float(0.001f), Float(0.0f), VYN_FLAG_DB},
       ZOR_PARAM_NEB_GAIN_I32,
       "m_gain"},
      {choice("Super Stereo", "NEB-Super Stereo"), ZOR_PARAM_NEB_SUPER_STEREO_MODE_I32, "m_superstereo"},
      {choice("Bypass Headphone EQ", "NEB-Bypass Headphone EQ"), ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32,
       "m_bypasshpeq"},
      {choice("Bypass Convolution", "NEB-Bypass Convolution"), ZOR_PARAM_NEB_BYPASS_CONV_I32,
       "m_bypassconvol"},
      {choice("Bypass Reverb", "NEB-Bypass Reverb"), ZOR_PARAM_NEB_BYPASS_REVERB_I32, "m_bypassreverb"},
      {choice("Downmix", "NEB-Downmix"), ZOR_PARAM_NEB_DOWNMIX_MODE_I32, "m_downmix"},
      {choice("Limiter", "NEB-Limiter"), ZOR_PARAM_NEB_LIMITER_I32, "m_limiter"},
  });
  return table;
}

const VYNTechInfo& techInfo() {
  static const VYNTechInfo info{.name = "ZOR Nebrin",
                                .abbreviation = "NEB",
                                .inputChannels = 8,
                                .outputChannels = kNebOutputChannels,
                                .inputFrames = kNebBlockSize,
                                .outputFrames = kNebBlockSize};
  return info;
}

// The table's entries that take their configuration from the file layer's limits.

uint32_t getMemorySize() {
  const ZorNebConfig config = zor_neb_app_get_config();
  return zor_neb_get_memory_size(&config);
}

int32_t create(void** handleOut) {
  const ZorNebConfig config = zor_neb_app_get_config();
  return zor_neb_create(handleOut, &config);
}

int32_t init(void* memory) {
  const ZorNebConfig config = zor_neb_app_get_config();
  return zor_neb_init(memory, &config);
}

Handling handlingOf(int32_t index) { return parameters()[index].handling; }

// Text is taken only for a kNumberOrText row, and only if it is a decimal number from end to end:
// "-1" gives -1, while an empty text, " 12" and "+12" give nothing.
std::optional<int32_t> numberOf(int32_t index, const VYNTechVariant& value) {
  if (!value.IsString()) return value.AsInt();
  if (handlingOf(index) != Handling::kNumberOrText) return std::nullopt;
  const std::string_view text = value.AsString();
  int32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "12a" stops at the a without an error, which the second test catches; "3000000000" does not
  // fit and is reported as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The line is a parameter because __LINE__ has to be expanded where the trace is printed. Both
// helpers report under MySetControl(), which calls them.
constexpr VYNDebugTrace siteAt(int32_t line) { return {"vyn_neb_util", line, "VYNNEBUtility::MySetControl"}; }

}  // namespace

// Overwrites the whole table, so a handle put in earlier would be lost.
VYNNEBUtility::VYNNEBUtility(ZorNebApiTable* table) : m_Table(table) {
  *table = {nullptr,           getMemorySize,     create,         zor_neb_destroy, init, zor_neb_deinit,
            zor_neb_get_param, zor_neb_set_param, zor_neb_process};
  m_Numbers.fill(kNeverSet);
  // Enable therefore reads 0 before anything is set, and Room Model Id -1.
  for (int32_t index = 0; index < kParamCount; ++index)
    if (handlingOf(index) == Handling::kKept) m_Numbers[index] = 0;

  m_InfoTable.RegisterTechInfo(&techInfo());
  m_InfoTable.AddSampleRate(44100);
  m_InfoTable.AddSampleRate(48000);
  m_InfoTable.AddSampleFormat(VYN_FORMAT_F32);
  const VYNTechVariant blockFrames = VYNTechVariant::Int(kNegotiatedFrames);
  m_InfoTable.SetBlockFrames(&blockFrames);
  for (int32_t index = 0; index < kParamCount; ++index)
    m_ParamTable.RegisterParam(index, &parameters()[index].row);
}

int32_t VYNNEBUtility::MyInit(uint32_t sampleRate, bool* /*statesChanged*/) {
  m_SampleRate = sampleRate;
  return VYN_OK;
}

// A value that fails here leaves the earlier reading in place and answers VYN_ERR_INVALID, whereas
// one refused by either layer has been stored already and answers VYN_ERR_RANGE.
int32_t VYNNEBUtility::MySetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) {
  *statesChanged = false;
  // Has to come first, since handlingOf() indexes the table unchecked.
  if (index < 0 || index >= kParamCount) return VYN_ERR_INVALID;
  const Handling handling = handlingOf(index);
  if (handling == Handling::kPath)
    return value->IsString() ? SetZorcsFile(value->AsString()) : VYN_ERR_INVALID;

  const std::optional<int32_t> number = numberOf(index, *value);
  if (!number) return VYN_ERR_INVALID;
  if (handling != Handling::kKept) return SetNumber(index, *number);
  m_Numbers[index] = *number != 0;
  return VYN_OK;
}

int32_t VYNNEBUtility::SetZorcsFile(const char* path) {
  m_ZorcsPath = path;
  const int32_t code = zor_neb_app_set_param(m_Table, ZOR_PARAM_NEB_APP_ZORCS_FILE_STR, &path);
  // Stricter than SetNumber(): a code above ZOR_OK is a refusal here too.
  if (code != ZOR_OK) return VYN_ERR_RANGE;
  const VYNDebugTrace site = siteAt(__LINE__);
  VYNDebugTrace::Print(&site, "ZORCS file [%s] set, %d.\n", path, code);
  return VYN_OK;
}

int32_t VYNNEBUtility::SetNumber(int32_t index, int32_t number) {
  const Parameter& parameter = parameters()[index];
  m_Numbers[index] = number;
  VYNDebugTrace site = siteAt(__LINE__);
  VYNDebugTrace::Print(&site, "%s=%d\n", parameter.logName, number);

  // The file layer is offered the number first; ZOR_WARN_NOT_APP_PARAM sends it on to the engine,
  // whose answer then replaces that code.
  int32_t code = zor_neb_app_set_param(m_Table, parameter.id, &number);
  if (code == ZOR_WARN_NOT_APP_PARAM) code = zor_neb_set_param(m_Table->handle, parameter.id, &number);

  const bool accepted = code >= ZOR_OK;
  site = siteAt(__LINE__);
  VYNDebugTrace::Print(&site, accepted ? "OK: %s set to %d, %d\n" : "Error: %s set NOT to %d, %d\n",
                       parameter.logName, number, code);
  return accepted ? VYN_OK : VYN_ERR_RANGE;
}

// Numbers come back as Int even for Gain, whose row is in floats.
int32_t VYNNEBUtility::MyGetControl(int32_t index, VYNTechVariant* out) {
  if (index < 0 || index >= kParamCount) return VYN_ERR_INVALID;
  *out = handlingOf(index) == Handling::kPath ? VYNTechVariant::String(m_ZorcsPath)
                                              : VYNTechVariant::Int(m_Numbers[index]);
  return VYN_OK;
}
