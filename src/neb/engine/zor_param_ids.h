// The numbers by which the virtualiser's parameters are set and read. Values travel by pointer, and the
// end of a name says to what: I32 and I64 an integer, STR text, BIN a record, NUL nothing (a command).
#pragma once

#include <cstdint>

// Answered by the handle interface.
inline constexpr uint32_t ZOR_PARAM_INPUT_SAMPLERATE_I32 = 0x10015141;    // one rate serves input and output
inline constexpr uint32_t ZOR_PARAM_INPUT_CHANNELS_I32 = 0x10015142;      // 2..12; sets the usual mask too
inline constexpr uint32_t ZOR_PARAM_INPUT_CHANNEL_MASK_I64 = 0x10015143;  // 2..12 bits; sets the count too
inline constexpr uint32_t ZOR_PARAM_OUTPUT_SAMPLERATE_I32 = 0x10015144;
inline constexpr uint32_t ZOR_PARAM_OUTPUT_CHANNELS_I32 = 0x10015145;      // read-only
inline constexpr uint32_t ZOR_PARAM_OUTPUT_CHANNEL_MASK_I64 = 0x10015146;  // read-only
inline constexpr uint32_t ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL = 0x10015147;
inline constexpr uint32_t ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL = 0x10015148;
inline constexpr uint32_t ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32 = 0x10015149;     // 0 for whole blocks only
inline constexpr uint32_t ZOR_PARAM_MIN_FRAME_SAMPLES_I32 = 0x1001514A;          // read-only
inline constexpr uint32_t ZOR_PARAM_ALGORITHM_LATENCY_SAMPLES_I32 = 0x1001514B;  // read-only
inline constexpr uint32_t ZOR_PARAM_BANNER_STR = 0x1001514C;                     // read-only
inline constexpr uint32_t ZOR_PARAM_VERSION_STR = 0x1001514D;                    // read-only

// Answered by the engine.
inline constexpr uint32_t ZOR_PARAM_NEB_DOWNMIX_MODE_I32 = 0x100150E0;
inline constexpr uint32_t ZOR_PARAM_NEB_SUPER_STEREO_MODE_I32 = 0x100150E1;  // off, front, wide
inline constexpr uint32_t ZOR_PARAM_NEB_SUPER_STEREO_COEF_I32 = 0x100150E2;  // four values, as below
inline constexpr uint32_t ZOR_PARAM_NEB_GAIN_I32 = 0x100150E3;               // thousandths of a dB, as below
inline constexpr uint32_t ZOR_PARAM_NEB_BYPASS_REVERB_I32 = 0x100150E4;
inline constexpr uint32_t ZOR_PARAM_NEB_BYPASS_CONV_I32 = 0x100150E5;
inline constexpr uint32_t ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32 = 0x100150E6;
inline constexpr uint32_t ZOR_PARAM_NEB_ROOM_MODEL_BIN = 0x100150E7;         // set only
inline constexpr uint32_t ZOR_PARAM_NEB_HEADPHONE_EQ_BIN = 0x100150E8;       // set only
inline constexpr uint32_t ZOR_PARAM_NEB_ROOM_UUID_BIN = 0x100150E9;          // get only, 16 bytes
inline constexpr uint32_t ZOR_PARAM_NEB_HEADPHONE_EQ_UUID_BIN = 0x100150EA;  // get only, 16 bytes
inline constexpr uint32_t ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32 = 0x100150EB;  // partitions a block, as below
inline constexpr uint32_t ZOR_PARAM_NEB_LIMITER_I32 = 0x100150EC;
inline constexpr uint32_t ZOR_PARAM_NEB_CONFIG_BIN = 0x100150ED;  // ZorNebEngineConfig

// The range of ZOR_PARAM_NEB_GAIN_I32.
inline constexpr int32_t kZorNebLeastGain = -144000;
inline constexpr int32_t kZorNebMostGain = 0;
// The highest of ZOR_PARAM_NEB_SUPER_STEREO_COEF_I32's values, from 0: it stands for 1.
inline constexpr int32_t kZorNebMostSuperStereoCoef = 10000;
// The highest of ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32, from 0.
inline constexpr int32_t kZorNebMostDelayedModeParam = 20;

// Answered by the file layer.
inline constexpr uint32_t ZOR_PARAM_NEB_APP_NQC_FILE_STR = 0x100160E0;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_ZORCS_FILE_STR = 0x100160E1;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_ROOM_ID_I32 = 0x100160E2;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_ROOM_UUID_STR = 0x100160E3;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_HEADPHONE_EQ_ID_I32 = 0x100160E4;  // -1 for none
inline constexpr uint32_t ZOR_PARAM_NEB_APP_HEADPHONE_EQ_UUID_STR = 0x100160E5;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32 = 0x100160E6;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_HPEQ_FILT_LENGTH_I32 = 0x100160E7;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_BRIR_FILT_LENGTH_I32 = 0x100160E8;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_SHOW_ROOMS_NUL = 0x100160E9;
inline constexpr uint32_t ZOR_PARAM_NEB_APP_DUMP_ROOMS_NUL = 0x100160EA;
