// Writes the inputs that the fuzzers start from, a folder for each, and the host-call fuzzer's room file.
//   make_seeds DIRECTORY

#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <string_view>

#include "host_call.h"
#include "model_builders.h"
#include "zor_channel_mask.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kReverbGainQ16 = 1 << 14;

// Parameters, by their place in the lists.
constexpr uint32_t kNebRoomId = 1;
constexpr uint32_t kNebHeadphoneEqId = 3;
constexpr uint32_t kNebParameters = 11;
constexpr uint32_t kCalvoMainTech = 3;
constexpr uint32_t kCalvoParameters = 83;  // up to the equaliser's second band; the other bands are alike

constexpr uint32_t kCalvoHosts = 18;  // six main technologies at three rates

void Write(const fs::path& path, const FileBytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.exceptions(std::ios::failbit | std::ios::badbit);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
}

// With reverb, which the engine would skip at a gain of 0.
TestModel SoundingRoom(uint32_t id, uint32_t channelMask, uint32_t length, uint32_t sampleRate = 48000) {
  TestModel room = WithNoise(MakeRoom(id, channelMask, length, sampleRate));
  room.reverbGain = kReverbGainQ16;
  return room;
}

// Mostly short filters, so that mutations fall on the structure and not on samples.
void WriteModelFiles(const fs::path& directory) {
  TestModel referring = SoundingRoom(2, kFiveOneMask, 8);
  referring.extRef = "elsewhere";
  const TestModel eq = WithNoise(MakeHeadphoneEq(1, 8));
  const std::vector<TestModelSet> sets{
      {{SoundingRoom(1, kStereoMask, 16)}, {eq}},
      {{SoundingRoom(1, kElevenOneMask, 8), referring, MakeRoom(3, kStereoMask, 8, 44100)},
       {eq, MakeHeadphoneEq(2, 256)}},
      {{SoundingRoom(1, kStereoMask, 2048)}, {}},
  };
  for (size_t i = 0; i < sets.size(); ++i) {
    Write(directory / "nqc_file" / std::to_string(i), BuildNqc(sets[i]));
    Write(directory / "zorcs_file" / std::to_string(i), BuildZorcs({sets[i]}));
  }
  Write(directory / "zorcs_file" / "two_models", BuildZorcs({sets[0], sets[1]}));
}

void Append(FileBytes& input, CallKind kind, uint32_t a, uint32_t b, const std::vector<float>& samples = {}) {
  const HostCall call{static_cast<uint16_t>(kind), static_cast<uint16_t>(samples.size() * sizeof(float)), a,
                      b};
  const auto* head = reinterpret_cast<const uint8_t*>(&call);
  const auto* payload = reinterpret_cast<const uint8_t*>(samples.data());
  input.insert(input.end(), head, head + sizeof call);
  input.insert(input.end(), payload, payload + call.payloadBytes);
}

void AppendPlaying(FileBytes& input) {
  using Limits = std::numeric_limits<float>;
  Append(input, CallKind::ProcessBlocks, 1, 0);
  Append(input, CallKind::ProcessBlocks, 0, 1,
         {Limits::quiet_NaN(), Limits::infinity(), Limits::lowest(), Limits::denorm_min(), 1.0f});
  Append(input, CallKind::Process, 256, 0);
}

// Hosts that play the virtualiser with one parameter changed, and the suite with many changed.
void WriteHostCalls(const fs::path& directory) {
  for (uint32_t parameter = 0; parameter < kNebParameters; ++parameter) {
    FileBytes input{1};
    Append(input, CallKind::InitUsual, parameter, 0);  // goes round the five layouts
    Append(input, CallKind::SetRoomFile, 0, 0);
    Append(input, CallKind::SetInteger, kNebRoomId, parameter % 5 == 4 ? 1 : 0);  // the last needs 11.1
    Append(input, CallKind::SetInteger, kNebHeadphoneEqId, 0);
    Append(input, CallKind::SetInRange, parameter, 1);
    AppendPlaying(input);
    Write(directory / ("neb_" + std::to_string(parameter)), input);
  }
  std::mt19937 random;
  for (uint32_t host = 0; host < kCalvoHosts; ++host) {
    FileBytes input{0};
    Append(input, CallKind::InitUsual, 0, host / 6);
    // The first is the suite's own switch, which stays on.
    for (uint32_t parameter = 1; parameter < kCalvoParameters; ++parameter)
      Append(input, CallKind::SetInRange, parameter, parameter == kCalvoMainTech ? host : random());
    AppendPlaying(input);
    Write(directory / ("calvo_" + std::to_string(host)), input);
  }
}

// For --help, or for arguments that are not one directory, the exit status after the usage; otherwise -1.
int usageStatus(int argc, char** argv) {
  constexpr const char* kUsage = "usage: make_seeds DIRECTORY\n";
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kUsage << "Writes the fuzzers' first inputs into the directory.\n";
    return 0;
  }
  // A name that starts with '-' is taken for an option; "./-name" is the directory.
  if (argc == 2 && argv[1][0] != '-') return -1;
  if (argc > 1 && argv[1][0] == '-') std::cerr << "make_seeds: unknown option '" << argv[1] << "'\n";
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) try {
  if (const int status = usageStatus(argc, argv); status >= 0) return status;
  const fs::path directory = argv[1];
  WriteModelFiles(directory);
  WriteHostCalls(directory / "host_calls");
  Write(directory / "room.zorcs",
        BuildZorcs({{{SoundingRoom(1, kSevenOneMask, 1024), SoundingRoom(2, kElevenOneMask, 64),
                      SoundingRoom(3, kElevenOneMask, 64, 44100)},
                     {WithNoise(MakeHeadphoneEq(1, 128)), WithNoise(MakeHeadphoneEq(2, 16, 44100))}}}));
  return 0;
} catch (const std::exception& error) {
  std::cerr << error.what() << '\n';
  return 1;
}
