/*
 * Builds the parameter catalogue as constant tables in three layers: constraints, rows that point
 * to them, and lists that point to the rows. The lists hold untyped pointers and carry no length,
 * so a reader walks them to the closing null and relies on the position, or on the leading marker,
 * to tell a group from a row. A new parameter needs its row and an entry in a list, or no walk
 * will find it. Everything is constant data that refers to other constants here, so no set-up call
 * is needed.
 */
#include <cstddef>

#include "zor_param.h"

namespace {

// The limits come in the order min, max, step, default. Naming `int32Range` makes it the active
// union member, which has to agree with the kind, since the check picks the member by kind.
// `count` is how many numbers one value has; the same limits hold for each of them.
constexpr ZorParamConstraint range(ZorParamConstraint::Int32Range limits, int32_t count = 1) {
  return {.kind = ZorParamKind::kInt32Range, .count = count, .int32Range = limits};
}

// The length N is deduced from the array, so the stored size cannot drift from the values. Only
// the pointer is kept: the array must have static storage, as those below do.
template <size_t N>
constexpr ZorParamConstraint oneOf(const int32_t (&values)[N], int32_t defaultValue) {
  return {.kind = ZorParamKind::kInt32List, .int32List = {N, values, defaultValue}};
}

// The element type of the array picks the overload and thereby the kind, so 64-bit masks are also
// read as 64-bit numbers when checked.
template <size_t N>
constexpr ZorParamConstraint oneOf(const int64_t (&values)[N], int64_t defaultValue) {
  return {.kind = ZorParamKind::kInt64List, .int64List = {N, values, defaultValue}};
}

constexpr int32_t kSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// The number of set bits matches the label at the same position below: 0x3F has 6 bits for "5.1",
// and 0x7A7 has 8 for "7.1".
constexpr int64_t kInputChannelMasks[] = {0x6, 0x1F, 0x3F, 0x7A7, 0x180A7A7, 0x186A7A7};
constexpr int64_t kOutputChannelMasks[] = {0x6};
constexpr int32_t kOffOrOn[] = {0, 1};
constexpr int32_t kSuperStereoModes[] = {0, 1, 2};

// Labels are matched to values by position only. A mask added or moved above needs the same change
// here, as the compiler does not compare the two lengths.
constexpr const char* kInputChannelMaskLabels[] = {"2.0", "5.0", "5.1", "7.1", "11.1", "13.1"};
constexpr const char* kOutputChannelMaskLabels[] = {"2.0"};
constexpr const char* kDownmixModeLabels[] = {"Disabled", "Enabled"};
// The values are 0, 1 and 2, so here the position of a label is also its value.
constexpr const char* kSuperStereoModeLabels[] = {"Disabled", "Front", "Wide"};
constexpr const char* kOffOnLabels[] = {"Off", "On"};

// Least and most are both 2, so no other count passes.
constexpr ZorParamConstraint kOutputChannelsConstraint = range({2, 2, 1, 2});
constexpr ZorParamConstraint kInputChannelMaskConstraint = oneOf(kInputChannelMasks, 0x6);
constexpr ZorParamConstraint kOutputChannelMaskConstraint = oneOf(kOutputChannelMasks, 0x6);
// A command carries no value. The check accepts this kind without reading the union, so the empty
// text is there only to fill it.
constexpr ZorParamConstraint kCommand = {.kind = ZorParamKind::kAny, .text = {}};
constexpr ZorParamConstraint kBufferLatencySamplesConstraint = range({0, 1024, 1, 1});
// For values that are read and never set. As a constraint it would admit 0 alone; the figure that
// the library reports need not be 0.
constexpr ZorParamConstraint kReportedOnly = range({0, 0, 0, 0});
// Shares its two values with `kOnByDefault` and differs only in the default. Each serves several
// rows, so a change here reaches all of them.
constexpr ZorParamConstraint kOffByDefault = oneOf(kOffOrOn, 0);
constexpr ZorParamConstraint kSuperStereoModeConstraint = oneOf(kSuperStereoModes, 0);
// One value is four numbers, each checked against 0..10000. The range has room for a single
// default, so 3000 is not the default of all four: ZorNebEngineConfig starts with 3000, 9540, 5000
// and 5000.
constexpr ZorParamConstraint kSuperStereoCoefConstraint = range({0, kZorNebMostSuperStereoCoef, 1, 3000}, 4);
// The limit of 0 means that this gain can only lower the level or leave it as it is.
constexpr ZorParamConstraint kGainConstraint = range({kZorNebLeastGain, kZorNebMostGain, 1, 0});
constexpr ZorParamConstraint kOnByDefault = oneOf(kOffOrOn, 1);
constexpr ZorParamConstraint kDelayedModeParamConstraint = range({0, kZorNebMostDelayedModeParam, 1, 0});
// The length counts bytes without the terminator, so a text of 256 bytes needs a buffer of 257.
// "none" is an ordinary text that passes the check like any other.
constexpr ZorParamConstraint kPathText = {.kind = ZorParamKind::kText, .text = {256, "none"}};
// Bounds the number only. Whether a room with this index exists depends on the file and cannot be
// told from here.
constexpr ZorParamConstraint kRoomIdConstraint = range({0, INT32_MAX, 1, 0});
constexpr ZorParamConstraint kUuidText = {.kind = ZorParamKind::kText, .text = {64, "unknown"}};
// Starts one below the first index, because -1 stands for no equaliser and is the default.
constexpr ZorParamConstraint kHeadphoneEqIdConstraint = range({-1, INT32_MAX, 1, -1});
// A limit in samples for each filter, where 0 is admitted too.
constexpr ZorParamConstraint kBrirFiltLengthConstraint = range({0, 65536, 1, 1024});
constexpr ZorParamConstraint kHpeqFiltLengthConstraint = range({0, 65536, 1, 128});
constexpr ZorParamConstraint kChannelPairsConstraint = range({0, 32, 1, 12});

// The null in front is the marker that sets a group apart from a row, which starts with 1.
constexpr ZorParamGroup kCommonGroup{nullptr, "Common", "Common API", "Common API parameters"};
constexpr ZorParamGroup kNebGroup{nullptr, "neb", "Nebrin", "ZOR Nebrin"};
constexpr ZorParamGroup kFileGroup{nullptr, "NQC", "NQC/ZORCS Parser", "ZOR Nebrin NQC/ZORCS Parser"};

// clang-format off
constexpr ZorParamRow kInputSampleRateRow{
    1, ZOR_PARAM_INPUT_SAMPLERATE_I32, &kSampleRateConstraint, "ZOR_PARAM_INPUT_SAMPLERATE_I32",
    "In SR", "Input sample rate", "Nebrin input sample rate",
    "Hz", "--input-sample-rate", 0, 0x21, nullptr};

// Rows are filled by position: marker, id, constraint, name, short label, label, help, unit,
// option, display scale, flags, value labels. Six neighbouring fields are strings, so two swapped
// ones still compile. Both rate rows share one constraint, which is defined further down; the
// declaration in the header is enough to take its address.
constexpr ZorParamRow kOutputSampleRateRow{
    1, ZOR_PARAM_OUTPUT_SAMPLERATE_I32, &kSampleRateConstraint, "ZOR_PARAM_OUTPUT_SAMPLERATE_I32",
    "Out SR", "Output sample rate", "Nebrin output sample rate",
    "Hz", "--output-sample-rate", 0, 0x21, nullptr};

constexpr ZorParamRow kInputChannelsRow{
    1, ZOR_PARAM_INPUT_CHANNELS_I32, &kInputChannelsConstraint, "ZOR_PARAM_INPUT_CHANNELS_I32",
    "In Ch", "Input channels", "Nebrin number of input channels",
    "", "--input-channels", 0, 0x21, nullptr};

constexpr ZorParamRow kOutputChannelsRow{
    1, ZOR_PARAM_OUTPUT_CHANNELS_I32, &kOutputChannelsConstraint, "ZOR_PARAM_OUTPUT_CHANNELS_I32",
    "Out Ch", "Output channels", "Nebrin number of output channels",
    "", "--output-channels", 0, 0x21, nullptr};

// With a list constraint the last field can name the values: 0x6 is shown as "2.0". Rows with a
// range have null there.
constexpr ZorParamRow kInputChannelMaskRow{
    1, ZOR_PARAM_INPUT_CHANNEL_MASK_I64, &kInputChannelMaskConstraint, "ZOR_PARAM_INPUT_CHANNEL_MASK_I64",
    "In Ch Mask", "Input channel mask", "Nebrin input channel mask",
    "", "--input-channel-mask", 0, 0x121, kInputChannelMaskLabels};

constexpr ZorParamRow kOutputChannelMaskRow{
    1, ZOR_PARAM_OUTPUT_CHANNEL_MASK_I64, &kOutputChannelMaskConstraint, "ZOR_PARAM_OUTPUT_CHANNEL_MASK_I64",
    "Out Ch Mask", "Output channel mask", "Nebrin output channel mask",
    "", "--output-channel-mask", 0, 0x121, kOutputChannelMaskLabels};

// The constraint lets anything through, so a front end can run commands through the same check as
// other parameters.
constexpr ZorParamRow kResetDefaultConfigRow{
    1, ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL, &kCommand, "ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL",
    "Default", "Default configuration", "Reset default configuration",
    "", "--reset-default-config", 0, 0x22, nullptr};

constexpr ZorParamRow kResetInternalBufferRow{
    1, ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL, &kCommand, "ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL",
    "Flush", "Reset internal buffer", "Reset internal buffer without changing configuration",
    "", "--flush-internal-buffer", 0, 0x22, nullptr};

constexpr ZorParamRow kBufferLatencySamplesRow{
    1, ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32, &kBufferLatencySamplesConstraint,
    "ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32",
    "Delay", "Buffering latency",
    "Buffering latency in samples used by circular buffer to support arbitrary frame size.",
    "Sample", "--buffer-latency", 0, 0x2020, nullptr};

// The option is empty because the value is only reported: there is nothing to set from a command
// line.
constexpr ZorParamRow kMinFrameSamplesRow{
    1, ZOR_PARAM_MIN_FRAME_SAMPLES_I32, &kReportedOnly, "ZOR_PARAM_MIN_FRAME_SAMPLES_I32",
    "Min frame", "Minimum frame size",
    "Minimum frame size in sample. Number of input samples must be an integer multiple of this size.",
    "Sample", "", 0, 0x21, nullptr};

// Takes its values from the shared off-by-default constraint but has its own wording for them, so
// 1 reads "Enabled" here and "On" in the bypass rows.
constexpr ZorParamRow kDownmixModeRow{
    1, ZOR_PARAM_NEB_DOWNMIX_MODE_I32, &kOffByDefault, "ZOR_PARAM_NEB_DOWNMIX_MODE_I32",
    "Dm mode", "NEB Downmix mode", "Enable/Disable downmixer and bypass all",
    "", "--neb-downmix", 0, 0x8, kDownmixModeLabels};

constexpr ZorParamRow kSuperStereoModeRow{
    1, ZOR_PARAM_NEB_SUPER_STEREO_MODE_I32, &kSuperStereoModeConstraint,
    "ZOR_PARAM_NEB_SUPER_STEREO_MODE_I32",
    "Super stereo mode", "NEB Super stereo mode", "Super stereo mode. Valid only for Stereo input.",
    "", "--neb-super-stereo", 0, 0x8, kSuperStereoModeLabels};

// The display scale is the value that stands for 1, so a stored 3000 is shown as 0.3. It uses the
// same constant as the upper limit, which keeps the two in step.
constexpr ZorParamRow kSuperStereoCoefRow{
    1, ZOR_PARAM_NEB_SUPER_STEREO_COEF_I32, &kSuperStereoCoefConstraint,
    "ZOR_PARAM_NEB_SUPER_STEREO_COEF_I32",
    "Super stereo coef", "NEB Super stereo mixing coef", "Super stereo mode mixing coefficients.",
    "", "--neb-super-stereo-coef", kZorNebMostSuperStereoCoef, 0x8, nullptr};

// Stored in thousandths of a dB and shown in dB: -6000 appears as -6, and the range as -144 to 0.
constexpr ZorParamRow kGainRow{
    1, ZOR_PARAM_NEB_GAIN_I32, &kGainConstraint, "ZOR_PARAM_NEB_GAIN_I32",
    "Ln Gn", "NEB Linear Gain", "Linear gain to the input data",
    "dB", "--neb-gain", 1000, 0x8, nullptr};

// "On" refers to the bypass, not to the reverberator: a value of 1 takes the reverberator out. The
// two bypass rows that follow work the same way round.
constexpr ZorParamRow kBypassReverbRow{
    1, ZOR_PARAM_NEB_BYPASS_REVERB_I32, &kOffByDefault, "ZOR_PARAM_NEB_BYPASS_REVERB_I32",
    "Reverb mode", "Bypass Reverb", "Bypass reverberator",
    "", "--neb-bypass-reverb", 0, 0x8, kOffOnLabels};

constexpr ZorParamRow kBypassConvRow{
    1, ZOR_PARAM_NEB_BYPASS_CONV_I32, &kOffByDefault, "ZOR_PARAM_NEB_BYPASS_CONV_I32",
    "Conv engine", "Bypass convolution engine", "Bypass convolution engine",
    "", "--neb-bypass-convolution", 0, 0x8, kOffOnLabels};

// Unlike the other two bypasses this one starts at 1, in agreement with ZorNebEngineConfig, so the
// equaliser has to be switched in by setting 0.
constexpr ZorParamRow kBypassHeadphoneEqRow{
    1, ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32, &kOnByDefault, "ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32",
    "Hp eq mode", "Bypass headphone equalizer", "Bypass headphone equalizer",
    "", "--neb-bypass-headphone-eq", 0, 0x8, kOffOnLabels};

// Here 1 means that the stage runs, the opposite sense of the bypass rows above.
constexpr ZorParamRow kLimiterRow{
    1, ZOR_PARAM_NEB_LIMITER_I32, &kOnByDefault, "ZOR_PARAM_NEB_LIMITER_I32",
    "Lim", "NEB Limiter", "Disable/Enable limiter module",
    "", "--neb-limiter", 0, 0x8, kOffOnLabels};

constexpr ZorParamRow kDelayedModeParamRow{
    1, ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32, &kDelayedModeParamConstraint,
    "ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32",
    "DelayedParam", "NEB Process Delay Param", "Max Process Delay in Delayed IR Mode.",
    "", "--neb-delaymode-param", 0, 0x10, nullptr};

constexpr ZorParamRow kNqcFileRow{
    1, ZOR_PARAM_NEB_APP_NQC_FILE_STR, &kPathText, "ZOR_PARAM_NEB_APP_NQC_FILE_STR",
    "NQC file", "room model nqc file", "read room model nqc file",
    "", "--neb-nqc-file", 0, 0x8, nullptr};

constexpr ZorParamRow kZorcsFileRow{
    1, ZOR_PARAM_NEB_APP_ZORCS_FILE_STR, &kPathText, "ZOR_PARAM_NEB_APP_ZORCS_FILE_STR",
    "ZORCS file", "room model zorcs file", "read room model zorcs file",
    "", "--neb-zorcs-file", 0, 0x8, nullptr};

// A room can be chosen by index here or by UUID through the next row. The two are separate
// parameters, and nothing in the catalogue ranks one above the other.
constexpr ZorParamRow kRoomIdRow{
    1, ZOR_PARAM_NEB_APP_ROOM_ID_I32, &kRoomIdConstraint, "ZOR_PARAM_NEB_APP_ROOM_ID_I32",
    "room id", "room model id", "select room model by index",
    "", "--neb-room-id", 0, 0x8, nullptr};

constexpr ZorParamRow kRoomUuidRow{
    1, ZOR_PARAM_NEB_APP_ROOM_UUID_STR, &kUuidText, "ZOR_PARAM_NEB_APP_ROOM_UUID_STR",
    "room uuid", "room model uuid", "select room model by uuid",
    "", "--neb-room-uuid", 0, 0x8, nullptr};

// The help text and the constraint both rely on -1, so they have to change together.
constexpr ZorParamRow kHeadphoneEqIdRow{
    1, ZOR_PARAM_NEB_APP_HEADPHONE_EQ_ID_I32, &kHeadphoneEqIdConstraint,
    "ZOR_PARAM_NEB_APP_HEADPHONE_EQ_ID_I32",
    "hp eq id", "headphone equalizer id",
    "select headphone equalizer by index. Use -1 to disable headphone equalizer.",
    "", "--neb-headphone-eq-id", 0, 0x8, nullptr};

constexpr ZorParamRow kHeadphoneEqUuidRow{
    1, ZOR_PARAM_NEB_APP_HEADPHONE_EQ_UUID_STR, &kUuidText, "ZOR_PARAM_NEB_APP_HEADPHONE_EQ_UUID_STR",
    "hp eq uuid", "headphone equalizer uuid", "select headphone equalizer in NQC file by uuid",
    "", "--neb-headphone-eq-uuid", 0, 0x8, nullptr};

// Like the reset commands it takes no value, but it belongs to the file layer and is listed with
// that group.
constexpr ZorParamRow kShowRoomsRow{
    1, ZOR_PARAM_NEB_APP_SHOW_ROOMS_NUL, &kCommand, "ZOR_PARAM_NEB_APP_SHOW_ROOMS_NUL",
    "Show", "Show", "Display room models",
    "", "--neb-nqc-show", 0, 0x40, nullptr};

constexpr ZorParamRow kDumpRoomsRow{
    1, ZOR_PARAM_NEB_APP_DUMP_ROOMS_NUL, &kCommand, "ZOR_PARAM_NEB_APP_DUMP_ROOMS_NUL",
    "Dump", "Dump", "Dump room models to file zor-neb-rmtable.c",
    "", "--neb-nqc-dump", 0, 0x40, nullptr};

// This row and the next two are limits for instances made later. They are left out of the file
// list and stand in the size limit list instead.
constexpr ZorParamRow kBrirFiltLengthRow{
    1, ZOR_PARAM_NEB_APP_BRIR_FILT_LENGTH_I32, &kBrirFiltLengthConstraint,
    "ZOR_PARAM_NEB_APP_BRIR_FILT_LENGTH_I32",
    "Brir length", "Brir filter length", "Set max Brir filter length",
    "", "--neb-brir-filt-length", 0, 0x8, nullptr};

constexpr ZorParamRow kHpeqFiltLengthRow{
    1, ZOR_PARAM_NEB_APP_HPEQ_FILT_LENGTH_I32, &kHpeqFiltLengthConstraint,
    "ZOR_PARAM_NEB_APP_HPEQ_FILT_LENGTH_I32",
    "Hpeq length", "Hpeq filt length", "Set max Hpeq filter length",
    "", "--neb-hpeq-filt-length", 0, 0x8, nullptr};

constexpr ZorParamRow kChannelPairsRow{
    1, ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32, &kChannelPairsConstraint, "ZOR_PARAM_NEB_APP_CHANNEL_PAIRS_I32",
    "Ch pairs", "Channel pairs", "Set max number of channel pairs",
    "", "--neb-channel-pairs", 0, 0x8, nullptr};

}  // namespace

// Stands outside the unnamed namespace because no list leads to it: other code has to reach it by
// name. The extern declaration in the header gives it external linkage, which a constexpr variable
// would not have by itself.
constexpr ZorParamRow kAlgorithmLatencySamplesRow{
    1, ZOR_PARAM_ALGORITHM_LATENCY_SAMPLES_I32, &kReportedOnly, "ZOR_PARAM_ALGORITHM_LATENCY_SAMPLES_I32",
    "Latency", "Algorithm latency", "Algorithm latency in samples",
    "Sample", "", 0, 0x21, nullptr};
// clang-format on

constexpr ZorParamConstraint kSampleRateConstraint = oneOf(kSampleRates, 48000);
// Used by the library as well as by front ends, so a change here alters what is accepted and not
// just what is displayed.
constexpr ZorParamConstraint kInputChannelsConstraint = range({2, 32, 1, 2});

// The group comes first, so the rows start at index 1. The header declares the array without a
// size, which leaves the closing null as the only sign of the end.
constexpr const void* kCommonParamList[] = {&kCommonGroup,
                                            &kInputSampleRateRow,
                                            &kOutputSampleRateRow,
                                            &kInputChannelsRow,
                                            &kOutputChannelsRow,
                                            &kInputChannelMaskRow,
                                            &kOutputChannelMaskRow,
                                            &kResetDefaultConfigRow,
                                            &kResetInternalBufferRow,
                                            &kBufferLatencySamplesRow,
                                            &kMinFrameSamplesRow,
                                            nullptr};

constexpr const void* kNebParamList[] = {&kNebGroup,
                                         &kDownmixModeRow,
                                         &kSuperStereoModeRow,
                                         &kSuperStereoCoefRow,
                                         &kGainRow,
                                         &kBypassReverbRow,
                                         &kBypassConvRow,
                                         &kBypassHeadphoneEqRow,
                                         &kLimiterRow,
                                         &kDelayedModeParamRow,
                                         nullptr};

// Holds both ways to name a file, both ways to pick a room or an equaliser, and the two commands.
constexpr const void* kFileParamList[] = {
    &kFileGroup,        &kNqcFileRow,         &kZorcsFileRow, &kRoomIdRow,    &kRoomUuidRow,
    &kHeadphoneEqIdRow, &kHeadphoneEqUuidRow, &kShowRoomsRow, &kDumpRoomsRow, nullptr};

// Has no group in front, so its first entry is already a row. Code that skips the first entry, as
// it may in the other lists, would miss the channel pairs.
constexpr const void* kSizeLimitParamList[] = {&kChannelPairsRow, &kBrirFiltLengthRow, &kHpeqFiltLengthRow,
                                               nullptr};
