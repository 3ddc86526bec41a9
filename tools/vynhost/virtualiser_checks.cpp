/*
 * Turns a refusal by the audio library into a sentence that tells the user the likely cause and,
 * where one can be found, the way out. Most answers come from experiment: a fresh object of the
 * same technology is initialised, given the earlier settings in their order, and then tried with
 * other rates, values or channel counts. Problems with a room file are looked for on disk first,
 * and the library's result code is consulted only when the file itself shows none. The Session
 * supplies the technology, channels, rate and input name that the trials and the wording share.
 */
#include "virtualiser_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "wording.h"

namespace {

// The library's result codes that a host sees in its lines.
constexpr int kInvalidArgument = -10006;
constexpr int kNoRoom = -10002;  // memory ran out, or the room has more loudspeakers than the engine holds
constexpr int kInvalidFile = -10007;
constexpr int kFileOpen = -10013;
constexpr int kReadFailed = -10014;
constexpr int kWrongState = -10019;

// How far a filter's exponent may lie from 0.
constexpr int kMostExponent = 30;

// The loudspeakers that a room can have in the engine of a "ZOR NEB" object.
constexpr int kMostLoudspeakers = 12;

// The most that the library reads of a .zorcs file.
constexpr uint64_t kMaxRoomFileBytes = 64 << 20;

// Settings are looked up by exact comparison with these names, so they must match what a host
// passes, letter for letter.
constexpr const char* kRoomFile = "NEB-ZORCS File";
constexpr const char* kRoom = "NEB-Room Model Id";
constexpr const char* kHeadphoneEq = "NEB-Headphone EQ Id";

// Rates that a host may ask for, in order.
constexpr std::array<uint32_t, 14> kCommonRates{8000,  11025, 12000, 16000, 22050, 24000,  32000,
                                                44100, 48000, 64000, 88200, 96000, 176400, 192000};

// A parameter with more values than this in its stated range is not tried value by value.
constexpr int64_t kMostTrials = 4096;

// As a shell reads it, quoted only where it must be.
std::string shellWord(const std::string& text) {
  // An empty text counts as not plain and comes out as '', since an unquoted empty word would
  // vanish from the command.
  const bool plain = !text.empty() && std::ranges::all_of(text, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_./-+,:@%", c);
  });
  if (plain) return text;
  std::string word = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the quotation, adds
  // an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : text) word += c == '\'' ? "'\\''" : std::string(1, c);
  return word + "'";
}

// Nothing is resampled here: the user converts the file, to the highest rate taken that loses nothing of it,
// or else to the lowest.
std::string conversion(const std::string& input, uint32_t rate, const std::vector<uint32_t>& taken) {
  // The list must be ascending and not empty. The last rate not above the file's wins: with 44100
  // and 48000 taken, a 96000 Hz file goes to 48000, while an 8000 Hz file matches none and keeps
  // the first, 44100.
  uint32_t target = taken.front();
  for (const uint32_t candidate : taken)
    if (candidate <= rate) target = candidate;
  const std::filesystem::path path(input);
  // The rate in the name keeps the result apart from the input, in the same directory:
  // music/a.flac at 48000 becomes music/a-48000.wav.
  const std::string converted =
      (path.parent_path() / (path.stem().string() + "-" + std::to_string(target) + ".wav")).string();
  return "convert the file first, for example with sox " + shellWord(input) + " -r " +
         std::to_string(target) + " " + shellWord(converted);
}

std::string hertz(const std::vector<uint32_t>& rates) {
  std::vector<std::string> items;
  items.reserve(rates.size());
  for (const uint32_t rate : rates) items.push_back(std::to_string(rate));
  return listed(items) + " Hz";
}

// Whole numbers as a reader takes them in: "-800 to 0", "0, 1 and 5".
std::string runsOf(const std::vector<int32_t>& values) {
  std::vector<std::string> items;
  // Needs ascending values without duplicates. Each pass stretches last to the end of a run of
  // neighbours, and the next pass starts just behind it.
  for (size_t first = 0, last = 0; first < values.size(); first = ++last) {
    while (last + 1 < values.size() && values[last + 1] == values[last] + 1) ++last;
    // Only three or more neighbours are worth a range. From -1, 0, 1, 4 the first run spans
    // indices 0 to 2 and becomes "-1 to 1", and 4 stands alone.
    if (last - first >= 2) {
      items.push_back(std::to_string(values[first]) + " to " + std::to_string(values[last]));
    } else {
      for (size_t i = first; i <= last; ++i) items.push_back(std::to_string(values[i]));
    }
  }
  return listed(items);
}

// The last value of a setting, if it was given.
std::optional<std::string> lastValue(const std::vector<Setting>& settings, const std::string& name) {
  // Searches from the back, because settings are applied in order and a later one of the same name
  // replaces the earlier. The decrement inside the condition lets the unsigned index reach 0
  // without wrapping, and an empty list ends at once.
  for (size_t i = settings.size(); i-- > 0;)
    if (settings[i].name == name) return settings[i].value;
  return std::nullopt;
}

// What is wrong with the room file that the file itself shows, before the library is asked.
std::optional<std::string> roomFileProblem(const std::string& path) {
  if (path.empty()) return "no room file is named: set '" + std::string(kRoomFile) + "' first";
  const std::string file = "room file " + quoted(path);
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file passes. It also has to succeed before
  // the type and size below mean anything.
  if (stat(path.c_str(), &status) != 0) return file + ": " + std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return file + " is a directory";
  if (!S_ISREG(status.st_mode)) return file + " is not a regular file";
  if (access(path.c_str(), R_OK) != 0) return "cannot read " + file + ": " + std::strerror(errno);
  if (status.st_size == 0) return file + " is empty";
  // The limit is 64 << 20, or 67108864 bytes, and a file of exactly that size still passes. An
  // empty file has been turned away above.
  if (static_cast<uint64_t>(status.st_size) > kMaxRoomFileBytes) {
    return file + " holds " + std::to_string(status.st_size) + " bytes, more than the 64 MB of a .zorcs file";
  }
  return std::nullopt;
}

// The virtualiser's numbered layouts and their channel counts.
constexpr std::array<std::pair<const char*, uint32_t>, 5> kLayoutChannels{
    {{"2.0", 2}, {"5.0", 5}, {"5.1", 6}, {"7.1", 8}, {"7.1.4", 12}}};

}  // namespace

// Tries Init with the session's channel count at each common rate, on a new object each time. If
// no rate works, the channel count is blamed; otherwise the rate is, and the ascending order of
// the candidates is what conversion() relies on.
std::string Session::whyInitRefused() const {
  std::vector<uint32_t> taken;
  for (const uint32_t candidate : kCommonRates) {
    const DebugCapture quiet(true);
    if (library.create(technology)->Init(channels, candidate)) taken.push_back(candidate);
  }
  const std::string name = quoted(technology);
  if (taken.empty()) return name + " refused " + counted(channels, "channel");
  return name + " refused a sample rate of " + std::to_string(rate) + " Hz; it takes " + hertz(taken) + ": " +
         conversion(input, rate, taken);
}

// True means only that Init accepted the channels and rate. Whether each setting was taken is
// ignored, so a trial goes on with whatever settings the object did accept.
bool Session::prepare(IVYNDSP& trial, uint32_t trialRate, const std::vector<Setting>& settings) const {
  if (!trial.Init(channels, trialRate)) return false;
  for (const Setting& setting : settings)
    trySetting(trial, findParameter(trial, setting.name), setting.value, false);
  return true;
}

// Every rate needs its own object, as the rate is fixed at Init, and the earlier settings must be
// in place before the one in question is tried. The result is ascending and may be empty, which
// callers must check before they pass it to conversion().
std::vector<uint32_t> Session::ratesTaking(const VYNParamDesc& parameter, const Setting& setting,
                                           const std::vector<Setting>& before) const {
  std::vector<uint32_t> rates;
  for (const uint32_t candidate : kCommonRates) {
    const DebugCapture quiet(true);
    const Library::Technology trial = library.create(technology);
    if (prepare(*trial, candidate, before) && trySetting(*trial, parameter, setting.value, false))
      rates.push_back(candidate);
  }
  return rates;
}

// The answer is a tail for the caller's sentence, so it brings its own punctuation, and an empty
// one leaves the sentence as it was.
std::string Session::whatItTakes(const VYNParamDesc& parameter, const Setting& setting,
                                 const std::vector<Setting>& before) const {
  const DebugCapture quiet(true);
  const Library::Technology trial = library.create(technology);
  if (!prepare(*trial, rate, before)) return {};
  constexpr const char* kDocumented = "; see docs/parameters.md for the values that it takes";
  const std::string name = quoted(technology);

  // One object serves for all of them: what a value may be depends on the other parameters, which the trials
  // leave as they were.
  if (parameter.kind == VYN_PARAM_KIND_ENUM) {
    std::vector<std::string> taken;
    for (uint32_t i = 0; i < parameter.enumCount; ++i)
      if (trySetting(*trial, parameter, parameter.enumNames[i], false))
        taken.emplace_back(parameter.enumNames[i]);
    if (taken.empty()) return ": " + name + " takes none of its symbols";
    // The trial took the very value that was refused, so a list of accepted values would
    // contradict the refusal; the reader is sent to the documentation instead.
    if (std::ranges::find(taken, setting.value) != taken.end()) return kDocumented;
    return "; " + name + " takes " + listed(taken);
  }
  const std::string range = statedRange(*trial, parameter);
  if (range.empty()) return {};
  // Widened to 64 bits because the difference of two 32-bit limits can overflow. A range of -800
  // to 0 has 801 values and is tried in full; 0 to 4096 has 4097 and is not.
  if (int64_t{parameter.max} - parameter.min >= kMostTrials) return kDocumented;
  std::vector<int32_t> taken;
  for (int32_t value = parameter.min; value <= parameter.max; ++value) {
    if (trySetting(*trial, parameter, std::to_string(value), false)) taken.push_back(value);
    // Leaves before the increment, which would overflow if the maximum were the largest 32-bit
    // number.
    if (value == parameter.max) break;
  }
  if (taken.empty()) return ": " + name + " takes none of the " + range + " that it states";
  // Compares the number of accepted values with the size of the range: for 0 to 5 with 0, 1 and 5
  // taken, 6 against 3, so the exceptions are listed. If all were taken and the refused value lies
  // outside, the caller has already named the range and nothing is added.
  const bool all = int64_t{parameter.max} - parameter.min + 1 == std::ssize(taken);
  if (all && outsideStatedRange(*trial, parameter, setting.value)) return {};
  if (all || std::ranges::find(taken, std::stoi(setting.value)) != taken.end()) return kDocumented;
  return "; " + name + " takes " + runsOf(taken) + " of the " + range + " that it states";
}

std::string Session::whySettingRefused(IVYNDSP& object, const VYNParamDesc& parameter, const Setting& setting,
                                       const std::vector<Setting>& before,
                                       const DebugCapture& capture) const {
  const std::string name = setting.name;
  std::string refusal = quoted(name) + " refused the value " + quoted(setting.value);
  if (outsideStatedRange(object, parameter, setting.value))
    refusal += ", which is outside the " + statedRange(object, parameter) + " that it states";
  if (name != kRoom && name != kHeadphoneEq) return refusal + whatItTakes(parameter, setting, before);

  // The room file is itself a setting, so the one in force is the last given before the refused
  // setting. If none was given, the empty path yields the advice to set it first.
  const std::string path = lastValue(before, kRoomFile).value_or("");
  if (auto problem = roomFileProblem(path)) return *problem;
  const std::string entry =
      (name == kRoom ? "room " : "headphone equaliser ") + setting.value + " of " + quoted(path);
  // The code comes from what was captured during the original refusal, not from a new trial.
  // Without a code, 0 matches no case and the plain refusal is returned.
  switch (capture.refusalCode().value_or(0)) {
    case kInvalidFile:
      return "room file " + quoted(path) + " is no Zorcs message: no .zorcs file, or a damaged one";
    case kFileOpen:
      return "room file " + quoted(path) + " is no readable regular file";
    case kReadFailed:
      return "room file " + quoted(path) + " gave fewer bytes than its size";
    case kWrongState: {
      std::string missing =
          entry + " has no table for " + std::to_string(rate) + " Hz, or one shorter than its lengths say";
      // The same room or equaliser is tried at the other common rates, so the user learns whether
      // converting the input would help.
      const std::vector<uint32_t> rates = ratesTaking(parameter, setting, before);
      if (rates.empty()) return missing;
      return missing + "; it has tables for " + hertz(rates) + ": " + conversion(input, rate, rates);
    }
    case kInvalidArgument:
      return quoted(path) + " has no " + (name == kRoom ? "room " : "headphone equaliser ") + setting.value +
             ", or one of its filters has an exponent outside -" + std::to_string(kMostExponent) + " to " +
             std::to_string(kMostExponent);
    case kNoRoom:
      if (name != kRoom) return "memory ran out for " + entry;
      return entry + " has more loudspeakers than the " + std::to_string(kMostLoudspeakers) +
             " that 'ZOR NEB' has room for, or memory ran out";
    default:
      return refusal;
  }
}

// Repeats the steps of prepare() with a channel count of its own instead of the session's, so that
// other layouts can be tried. A refused Init counts as not playing.
bool Session::playsSilence(const std::vector<Setting>& settings, uint32_t channelCount) const {
  const DebugCapture quiet(true);
  const Library::Technology trial = library.create(technology);
  if (!trial->Init(channelCount, rate)) return false;
  for (const Setting& setting : settings)
    trySetting(*trial, findParameter(*trial, setting.name), setting.value, false);

  const uint32_t frames = trial->GetBlockSize();
  // The samples start as zeros, one channel after another: with 2 channels of 512 frames, channel
  // 1 begins at index 512. Both vectors have their full size before any address is taken, so the
  // pointers in the nodes stay valid.
  std::vector<float> samples(size_t{channelCount} * frames);
  std::vector<VYNChannelNode> nodes(channelCount);
  for (uint32_t channel = 0; channel < channelCount; ++channel)
    nodes[channel] = {&samples[channel * frames], channel,
                      channel + 1 < channelCount ? &nodes[channel + 1] : nullptr};
  // The same list serves as input and output, so the block is processed in place.
  return trial->Process(nodes.data(), nodes.data(), frames);
}

std::string Session::whySilenceRefused(const std::vector<Setting>& settings) const {
  std::string generic = quoted(technology) + " refused a block of silence, given the channels of " +
                        quoted(input) + " and these settings";
  const auto room = lastValue(settings, kRoom);
  // A bypassed convolution, or another technology, makes the room irrelevant, so only the general
  // sentence is given.
  const bool bypassed = lastValue(settings, "NEB-Bypass Convolution").value_or("0") == "1";
  if (technology != "ZOR NEB" || bypassed) return generic;
  if (!room) return "no room is selected: set '" + std::string(kRoomFile) + "' and then '" + kRoom + "'";

  // Each layout is played at the session's rate with the same settings, so the list shows what the
  // selected room can do as it is configured now.
  std::vector<std::string> played;
  for (const auto& [name, count] : kLayoutChannels)
    if (playsSilence(settings, count)) played.emplace_back(name);
  const std::string path = lastValue(settings, kRoomFile).value_or("");
  const std::string superStereo = lastValue(settings, "NEB-Super Stereo").value_or("0");
  // With this setting on, the refusal is worded in terms of the channels it makes, not the layout
  // of the input.
  const std::string what = superStereo != "0" ? "the centre, left and right that 'NEB-Super Stereo' makes"
                                              : "the " + layout + " of " + quoted(input);
  return "room " + *room + " of " + quoted(path) + " has no loudspeakers for " + what + "; it plays " +
         (played.empty() ? "none of 2.0, 5.0, 5.1, 7.1 and 7.1.4" : listed(played));
}
