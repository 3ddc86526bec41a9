// The engine's settings: their ranges, and the dispatch of parameters by identifier.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "zor_neb_engine.h"
#include "zor_param_value.h"

namespace {

// Keeps the settings within their ranges and the values derived from them up to date. A table ties
// an identifier to a field's offset, range and count, and both reading and writing look fields up
// in it. A write, single or as part of a whole record, is checked, copied into the settings and
// followed by a new derivation of the linear factors that the chain uses. Filters, the transform
// budget and the rate lie outside the table and take paths of their own.
constexpr uint32_t kDefaultRate = 48000;
constexpr uint32_t kMaxRate = 48000;
constexpr uint32_t kMaxTransformBudget = kZorNebMostDelayedModeParam;
// The gain counts thousandths of a decibel: 20 dB, a factor of ten, is 20000, so -6000 gives
// 10^-0.3, about 0.5.
constexpr double kGainUnitsPerDecade = 20000;
constexpr float kCoefUnit = 1.0f / kZorNebMostSuperStereoCoef;

// One or more 32-bit numbers within ZorNebEngineConfig.
struct Setting {
  uint32_t id;
  size_t offset;
  // Both ends are allowed, and the range holds for each of the `count` numbers.
  int32_t min, max;
  size_t count = 1;

  size_t bytes() const { return count * sizeof(int32_t); }
};

// In the order in which a whole record is applied, which shows when one of its fields is refused.
constexpr Setting kSettings[] = {
    {ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32, offsetof(ZorNebEngineConfig, bypassHeadphoneEq), 0, 1},
    {ZOR_PARAM_NEB_SUPER_STEREO_MODE_I32, offsetof(ZorNebEngineConfig, superStereoMode), 0, 2},
    {ZOR_PARAM_NEB_SUPER_STEREO_COEF_I32, offsetof(ZorNebEngineConfig, superStereoCoef), 0,
     kZorNebMostSuperStereoCoef, 4},
    {ZOR_PARAM_NEB_DOWNMIX_MODE_I32, offsetof(ZorNebEngineConfig, downmixMode), 0, 1},
    {ZOR_PARAM_NEB_GAIN_I32, offsetof(ZorNebEngineConfig, gain), kZorNebLeastGain, kZorNebMostGain},
    {ZOR_PARAM_NEB_BYPASS_CONV_I32, offsetof(ZorNebEngineConfig, bypassConvolution), 0, 1},
    {ZOR_PARAM_NEB_BYPASS_REVERB_I32, offsetof(ZorNebEngineConfig, bypassReverb), 0, 1},
    {ZOR_PARAM_NEB_LIMITER_I32, offsetof(ZorNebEngineConfig, limiter), 0, 1},
};

const Setting* findSetting(uint32_t id) {
  const auto* found = std::find_if(std::begin(kSettings), std::end(kSettings),
                                   [id](const Setting& row) { return row.id == id; });
  return found == std::end(kSettings) ? nullptr : found;
}

std::byte* fieldOf(ZorNebEngine& engine, const Setting& setting) {
  return reinterpret_cast<std::byte*>(&engine.settings) + setting.offset;
}

void deriveGains(ZorNebEngine& engine) {
  engine.linearGain = static_cast<float>(std::pow(10.0, engine.settings.gain / kGainUnitsPerDecade));
  // Modes 1 and 2 have two factors each. A full coefficient becomes 0.5, which turns the sum of
  // left and right into their mean.
  for (size_t k = 0; k < engine.superStereoFactor.size(); ++k) {
    engine.superStereoFactor[k] = static_cast<float>(engine.settings.superStereoCoef[k]) * kCoefUnit * 0.5f;
  }
}

int32_t apply(ZorNebEngine& engine, const Setting& setting, const void* value) {
  // The numbers are all checked before any is copied, so four coefficients with a bad last one
  // leave the old four in place.
  for (size_t i = 0; i < setting.count; ++i) {
    const auto number = readParam<int32_t>(value, i);
    if (number < setting.min || number > setting.max) return ZOR_ERR_INVALID_ARG;
  }
  std::memcpy(fieldOf(engine, setting), value, setting.bytes());
  deriveGains(engine);
  return ZOR_OK;
}

int32_t applyAll(ZorNebEngine& engine, const void* record) {
  for (const Setting& setting : kSettings) {
    const std::byte* field = static_cast<const std::byte*>(record) + setting.offset;
    // A bad gain, for instance, leaves the new equaliser bypass, super stereo and downmix values
    // in force, but the gain and the three settings after it as they were.
    if (const int32_t error = apply(engine, setting, field)) return error;
  }
  return ZOR_OK;
}

int32_t setTransformBudget(ZorNebEngine& engine, uint32_t budget) {
  // A -1 arrives here as 4294967295, so one comparison refuses both ends.
  if (budget > kMaxTransformBudget) return ZOR_ERR_INVALID_ARG;
  engine.transformBudget = budget;
  return ZOR_OK;
}

}  // namespace

int32_t zor_neb_engine_set_rate(ZorNebEngine* engine, uint32_t rate) {
  if (!engine || rate == 0 || rate > kMaxRate) return ZOR_ERR_INVALID_ARG;
  // Loaded filters are not converted. Processing compares their rates with this one and refuses a
  // mismatch unless the stage is bypassed.
  engine->sampleRate = rate;
  zor_reverb_set_rate(engine->reverb, rate);
  return ZOR_OK;
}

int32_t zor_neb_engine_reset_default_config(ZorNebEngine* engine) {
  if (!engine) return ZOR_ERR_INVALID_ARG;
  engine->settings = {};
  // The assignment above goes past apply, which otherwise keeps the factors in step with the
  // settings.
  deriveGains(*engine);
  return zor_neb_engine_set_rate(engine, kDefaultRate);
}

int32_t zor_neb_engine_get_param(ZorNebEngine* engine, uint32_t id, void* value) {
  if (!engine || !value) return ZOR_ERR_INVALID_ARG;
  switch (id) {
    case ZOR_PARAM_NEB_ROOM_MODEL_BIN:
    case ZOR_PARAM_NEB_HEADPHONE_EQ_BIN:
      return ZOR_ERR_INVALID_ARG;
    case ZOR_PARAM_NEB_ROOM_UUID_BIN:
      return answerParam(value, engine->room.record.uuid);
    case ZOR_PARAM_NEB_HEADPHONE_EQ_UUID_BIN:
      return answerParam(value, engine->headphoneEq.record.uuid);
    case ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32:
      return answerParam(value, engine->transformBudget);
    case ZOR_PARAM_NEB_CONFIG_BIN:
      return answerParam(value, engine->settings);
    default:
      if (const Setting* setting = findSetting(id))
        std::memcpy(value, fieldOf(*engine, *setting), setting->bytes());
      return ZOR_OK;
  }
}

int32_t zor_neb_engine_set_param(ZorNebEngine* engine, uint32_t id, const void* value, float* scratch) {
  if (!engine || !value) return ZOR_ERR_INVALID_ARG;
  switch (id) {
    case ZOR_PARAM_NEB_ROOM_MODEL_BIN:
      return zor_neb_engine_set_room_model(engine, value, scratch);
    case ZOR_PARAM_NEB_HEADPHONE_EQ_BIN:
      return zor_neb_engine_set_headphone_eq(engine, value, scratch);
    case ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32:
      return setTransformBudget(*engine, readParam<uint32_t>(value));
    case ZOR_PARAM_NEB_CONFIG_BIN:
      return applyAll(*engine, value);
    default:
      // The UUID identifiers are not in the table, so an attempt to write one ends here with
      // ZOR_OK and no change.
      const Setting* setting = findSetting(id);
      return setting ? apply(*engine, *setting, value) : ZOR_OK;
  }
}
