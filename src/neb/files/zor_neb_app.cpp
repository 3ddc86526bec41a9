/*
 * Routes each file parameter either into the process-wide state or into a load. Paths and limits
 * are merely stored, so a bad path shows up at the next selection, listing or dump, and the path
 * has to be set before any of these. A selection loads one record from the current file and passes
 * it to the engine through the table's setParam. NQC loads use the stored limits, while .zorcs
 * loads use the sample rate that the engine reports at that moment.
 */
#include "zor_neb_app.h"

#include <array>
#include <cstdio>

#include "zor_neb_app_nqc.h"
#include "zor_neb_app_zorcs.h"

namespace {

enum class Source { Zorcs, Nqc };

struct AppState {
  Source source = Source::Nqc;
  std::array<char, 256> path{};
  ZorNebConfig limits = kNebStandardConfig;
};
constinit AppState app;

// What a selection loads, and the engine parameter that takes it.
struct Target {
  uint32_t mode;
  uint32_t engineId;
};
constexpr Target kRoom{ZOR_NEB_APP_MODE_ROOM, ZOR_PARAM_NEB_ROOM_MODEL_BIN};
constexpr Target kHeadphoneEq{ZOR_NEB_APP_MODE_HEADPHONE_EQ, ZOR_PARAM_NEB_HEADPHONE_EQ_BIN};

// Copies as much of a text value as fits. False, and nothing copied, if there is none.
template <size_t Size>
bool takeText(const void* value, std::array<char, Size>& to) {
  // The value is the address of a text pointer, so both the address and the pointer behind it may
  // be null.
  const char* text = value != nullptr ? *static_cast<const char* const*>(value) : nullptr;
  if (text == nullptr) return false;
  std::snprintf(to.data(), Size, "%s", text);
  return true;
}

int32_t takeNumber(const void* value, uint32_t& to) {
  if (value == nullptr) return ZOR_ERR_INVALID_ARG;
  to = *static_cast<const uint32_t*>(value);
  return ZOR_OK;
}

int32_t setFile(Source source, const void* value) {
  // The path is taken first, so a null value leaves the old path and its source together.
  if (!takeText(value, app.path)) return ZOR_ERR_INVALID_ARG;
  app.source = source;
  return ZOR_OK;
}

int32_t zor_neb_app_load_model(ZorNebApiTable* table, uint32_t mode, const char* uuidText, uint32_t index,
                               ModelRecord* recordOut) {
  if (app.source == Source::Nqc)
    return zor_neb_app_load_nqc(app.path.data(), mode, uuidText, index, recordOut, app.limits);
  uint32_t sampleRate = 0;
  const int32_t result = table->getParam(table->handle, ZOR_PARAM_INPUT_SAMPLERATE_I32, &sampleRate);
  if (result < 0) return result;
  return zor_neb_app_load_zorcs(app.path.data(), mode, uuidText, index, recordOut, sampleRate);
}

int32_t selectModel(ZorNebApiTable* table, Target target, const char* uuidText, uint32_t index) {
  // The buffer lives until this function returns, so the pointer given to setParam is good for the
  // length of that call.
  ModelRecord record;
  const int32_t result = zor_neb_app_load_model(table, target.mode, uuidText, index, &record);
  if (result < 0) return result;
  // No equaliser keeps the current one. No room is for the engine to refuse.
  if (record.empty() && target.mode == ZOR_NEB_APP_MODE_HEADPHONE_EQ) return result;
  // An empty room record comes from a .zorcs file that lacks the room: its loader answers ZOR_OK
  // and leaves the record alone.
  return table->setParam(table->handle, target.engineId, record.empty() ? nullptr : record.data());
}

int32_t selectByIndex(ZorNebApiTable* table, Target target, const void* value) {
  uint32_t index = 0;
  const int32_t result = takeNumber(value, index);
  return result < 0 ? result : selectModel(table, target, nullptr, index);
}

int32_t selectByUuid(ZorNebApiTable* table, Target target, const void* value) {
  std::array<char, 64> uuidText{};
  // The index is unused beside a UUID, but it must not be kNoHeadphoneEq, which the NQC loader
  // tests before it looks at the UUID.
  return takeText(value, uuidText) ? selectModel(table, target, uuidText.data(), 0) : ZOR_ERR_INVALID_ARG;
}

}  // namespace

int32_t zor_neb_app_set_param(ZorNebApiTable* table, uint32_t id, const void* value) {
  switch (id) {
    case ZOR_PARAM_NEB_APP_NQC_FILE_STR:
      return setFile(Source::Nqc, value);
    case ZOR_PARAM_NEB_APP_ZORCS_FILE_STR:
      return setFile(Source::Zorcs, value);
    case ZOR_PARAM_NEB_APP_ROOM_ID_I32:
      return selectByIndex(table, kRoom, value);
    case ZOR_PARAM_NEB_APP_ROOM_UUID_STR:
      return selectByUuid(table, kRoom, value);
    case ZOR_PARAM_NEB_APP_HEADPHONE_EQ_ID_I32:
      return selectByIndex(table, kHeadphoneEq, value);
    case ZOR_PARAM_NEB_APP_HEADPHONE_EQ_UUID_STR:
      return selectByUuid(table, kHeadphoneEq, value);
    case ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32:
      // Limits are stored unchecked. If the pairs are 0 and the BRIR length is not, this call
      // still succeeds and nqc_parser_create refuses the next NQC load.
      return takeNumber(value, app.limits.maxChannelPairs);
    case ZOR_PARAM_NEB_APP_HPEQ_FILT_LENGTH_I32:
      return takeNumber(value, app.limits.maxHeadphoneEqLength);
    case ZOR_PARAM_NEB_APP_BRIR_FILT_LENGTH_I32:
      return takeNumber(value, app.limits.maxBrirLength);
    case ZOR_PARAM_NEB_APP_SHOW_ROOMS_NUL:
      // The null record is allowed because both loaders return from show and dump before they
      // dereference it.
      return zor_neb_app_load_model(table, ZOR_NEB_APP_MODE_SHOW, nullptr, 0, nullptr);
    case ZOR_PARAM_NEB_APP_DUMP_ROOMS_NUL:
      return zor_neb_app_load_model(table, ZOR_NEB_APP_MODE_DUMP, nullptr, 0, nullptr);
    default:
      return ZOR_WARN_NOT_APP_PARAM;
  }
}

ZorNebConfig zor_neb_app_get_config() { return app.limits; }
