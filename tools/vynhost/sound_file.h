// Sound files, streamed as interleaved floats.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using SoundHandle = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

// Any format that libsndfile knows.
class SoundReader {
 public:
  explicit SoundReader(std::filesystem::path path);

  uint32_t channels() const { return static_cast<uint32_t>(m_Info.channels); }
  uint32_t rate() const { return static_cast<uint32_t>(m_Info.samplerate); }
  // What the file holds; nothing when it cannot say, as when it comes through a pipe.
  std::optional<uint64_t> frames() const;
  // What its header claims, when that is more than it holds.
  std::optional<uint64_t> claimedFrames() const;
  // The position of each channel in libsndfile's terms, as its channel mask or layout states them; empty
  // when the file states none.
  std::vector<int> channelMap() const;

  // Fills the block, with silence where the file has ended, and answers how many frames came from the file.
  size_t read(std::span<float> block);

 private:
  std::runtime_error failure() const;
  // The frames in that many bytes of the file's data, with libsndfile's account of its header; nothing
  // for an encoding whose frames it cannot count.
  std::optional<uint64_t> framesIn(uint64_t bytes, const std::string& log) const;

  std::filesystem::path m_Path;
  SF_INFO m_Info{};
  SoundHandle m_File;
};

// The extensions of the formats that an output is written in, as a user reads them.
extern const char* const kWrittenFormats;

// Refuses a path that cannot become a file, or whose extension names no format that is written, before
// anything is read or written.
void checkOutputPath(const std::filesystem::path& path);

// A new, empty file beside another, which is removed again unless it was renamed: also when a signal from
// outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and the others that end a process) or abort() ends the
// process while it lives, which then ends by the same signal. While one lives, SIGXFSZ is ignored, so that a
// write beyond the limit on a file's size fails instead. One at a time.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& neighbour);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return m_Path; }
  // Renames it into place; it is then no longer removed.
  void renameTo(const std::filesystem::path& path);

 private:
  std::filesystem::path m_Path;
};

// The descriptor that libsndfile writes a file through, which keeps the first error: the MP3 and Vorbis
// encoders write what they hold back when they are closed, and say nothing when that fails.
struct WrittenFile {
  int file = -1;
  int error = 0;  // errno of the first write that failed
  WrittenFile() = default;
  WrittenFile(const WrittenFile&) = delete;
  WrittenFile& operator=(const WrittenFile&) = delete;
  ~WrittenFile();
};

// A two-channel file in the format that its extension names, with float samples where the format holds them.
// A .wav file is WAV when it fits and RF64 when it may not. Whatever is at the path stays untouched until
// commit() replaces it in one step.
class StereoWriter {
 public:
  static constexpr int kChannels = 2;
  // A WAV file counts its bytes, header included, in 32 bits; libsndfile lets the count wrap round. So do
  // AIFF and AU files.
  static constexpr uint64_t kMaxWavSampleBytes = UINT32_MAX - 1024;

  // With the number of frames that will be written, or nothing when it is not known: then a .wav file is
  // written as RF64 and turned into WAV on commit if it fits.
  StereoWriter(const std::filesystem::path& path, uint32_t rate, std::optional<uint64_t> frames);

  void write(std::span<const float> block);
  void commit();

  // Samples beyond full scale, which a format of whole numbers holds at full scale.
  uint64_t clippedSamples() const { return m_Clipped; }

 private:
  std::filesystem::path m_Path;
  TemporaryFile m_Temporary;
  WrittenFile m_Destination;
  SoundHandle m_File{nullptr, sf_close};
  bool m_Wav = true;
  std::optional<std::string> m_SizeLimit;  // why the samples may take no more than kMaxWavSampleBytes
  bool m_Integer = false;
  uint64_t m_Bytes = 0;
  uint64_t m_Clipped = 0;
};
