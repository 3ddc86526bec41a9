// Sound files, streamed as interleaved floats.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

using SoundHandle = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

// Any format that libsndfile knows.
class SoundReader {
 public:
  explicit SoundReader(std::filesystem::path path);

  uint32_t channels() const { return static_cast<uint32_t>(m_Info.channels); }
  uint32_t rate() const { return static_cast<uint32_t>(m_Info.samplerate); }

  // Fills the block, with silence where the file has ended, and answers how many frames came from the file.
  size_t read(std::span<float> block);

 private:
  std::runtime_error failure() const;

  std::filesystem::path m_Path;
  SF_INFO m_Info{};
  SoundHandle m_File;
};

// A new, empty file beside another, which is removed again unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& neighbour);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return m_Path; }

 private:
  std::filesystem::path m_Path;
};

// A two-channel float WAV file. Whatever is at the path stays untouched until commit() replaces it in one
// step.
class StereoWriter {
 public:
  static constexpr int kChannels = 2;

  StereoWriter(const std::filesystem::path& path, uint32_t rate);

  void write(std::span<const float> block);
  void commit();

 private:
  std::filesystem::path m_Path;
  TemporaryFile m_Temporary;
  SoundHandle m_File{nullptr, sf_close};
  uint64_t m_Bytes = 0;
};
