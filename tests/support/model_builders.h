// Writes NQC and .zorcs files from plain descriptions. Link vyn_model_builders to use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using FileBytes = std::vector<uint8_t>;

// A room or, with one pair of filters, a headphone equaliser.
struct TestModel {
  std::string uuid;  // 8-4-4-4-12
  std::string name;
  uint32_t sampleRate = 48000;
  uint32_t channelMask = 0;
  uint32_t pairs = 1;
  uint32_t length = 0;  // for an NQC file, a power of two
  // An NQC file has one reverb setting for each length from 1024 upward: these, and 1 more with each
  // doubling.
  int32_t reverbGain = 0;
  uint32_t reverbCutoff = 8000;
  std::optional<std::string> extRef;
  std::vector<int16_t> exponents;  // [pair][ear]
  std::vector<int16_t> samples;    // [pair][ear][length]

  // Ear 0 is the left. As made below, 16384 is 1.0.
  int16_t& Sample(uint32_t pair, uint32_t ear, uint32_t index) {
    return samples[(2 * pair + ear) * length + index];
  }
};

// Silent filters with exponent 14. `id` becomes the name's number and the UUID's first eight digits.
TestModel MakeRoom(uint32_t id, uint32_t channelMask, uint32_t length, uint32_t sampleRate = 48000);
TestModel MakeHeadphoneEq(uint32_t id, uint32_t length, uint32_t sampleRate = 48000);

// The same model with exponents and quiet noise that differ from filter to filter and from UUID to UUID.
TestModel WithNoise(TestModel model);

struct TestModelSet {
  std::vector<TestModel> rooms;
  std::vector<TestModel> headphoneEqs;
};

// The header, the entries' chunks and then their data chunks, all in order.
FileBytes BuildNqc(const TestModelSet& set);

// One listening model for each set, with one table for each entry.
FileBytes BuildZorcs(const std::vector<TestModelSet>& sets);

// The records that the engine should get, if nothing is shortened.
FileBytes RoomRecord(const TestModel& room);
FileBytes HeadphoneEqRecord(const TestModel& eq);

// Overwrites a little-endian word, to damage a file.
void PatchU32(FileBytes& file, size_t offset, uint32_t value);

// A new temporary directory, removed with all that is in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return m_Path; }

  // Answers the file's whole path.
  std::string Write(const std::string& name, const FileBytes& bytes) const;

 private:
  std::filesystem::path m_Path;
};
