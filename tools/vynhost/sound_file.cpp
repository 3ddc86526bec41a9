#include "sound_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A WAV file counts its bytes, header included, in 32 bits; libsndfile lets the count wrap round.
constexpr uint64_t kMaxSampleBytes = UINT32_MAX - 1024;

std::runtime_error writeFailure(const fs::path& path, const std::string& cause) {
  return std::runtime_error("cannot write '" + path.string() + "': " + cause);
}

// Renaming onto a link or a device would replace the link or the device itself.
fs::path fileToReplace(const fs::path& path) {
  if (!fs::exists(path)) return path;
  if (!fs::is_regular_file(path)) throw writeFailure(path, "not a regular file");
  return fs::canonical(path);
}

}  // namespace

SoundReader::SoundReader(fs::path path)
    : m_Path(std::move(path)), m_File(sf_open(m_Path.c_str(), SFM_READ, &m_Info), sf_close) {
  if (!m_File) throw failure();
}

size_t SoundReader::read(std::span<float> block) {
  const sf_count_t samples = sf_read_float(m_File.get(), block.data(), std::ssize(block));
  if (sf_error(m_File.get()) != SF_ERR_NO_ERROR) throw failure();
  std::fill(block.begin() + samples, block.end(), 0.0f);
  return static_cast<size_t>(samples) / channels();
}

std::runtime_error SoundReader::failure() const {
  return std::runtime_error("cannot read '" + m_Path.string() + "': " + sf_strerror(m_File.get()));
}

TemporaryFile::TemporaryFile(const fs::path& neighbour)
    : m_Path(neighbour.parent_path() / (".vynhost-" + std::to_string(std::random_device()()))) {
  std::FILE* const file = std::fopen(m_Path.c_str(), "wx");
  if (!file) throw writeFailure(neighbour, std::strerror(errno));
  std::fclose(file);
}

TemporaryFile::~TemporaryFile() {
  std::error_code ignored;
  fs::remove(m_Path, ignored);
}

StereoWriter::StereoWriter(const fs::path& path, uint32_t rate)
    : m_Path(fileToReplace(path)), m_Temporary(m_Path) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  m_File.reset(sf_open(m_Temporary.path().c_str(), SFM_WRITE, &info));
  if (!m_File) throw writeFailure(m_Path, sf_strerror(nullptr));
  // That chunk holds the time of day, and the same input should give the same file.
  sf_command(m_File.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

void StereoWriter::write(std::span<const float> block) {
  m_Bytes += block.size_bytes();
  if (m_Bytes > kMaxSampleBytes) throw writeFailure(m_Path, "a WAV file holds at most 4 GiB");
  if (sf_write_float(m_File.get(), block.data(), std::ssize(block)) != std::ssize(block)) {
    throw writeFailure(m_Path, sf_strerror(m_File.get()));
  }
}

void StereoWriter::commit() {
  const int closed = sf_close(m_File.release());
  if (closed != SF_ERR_NO_ERROR) throw writeFailure(m_Path, sf_error_number(closed));
  if (fs::exists(m_Path)) fs::permissions(m_Temporary.path(), fs::status(m_Path).permissions());
  fs::rename(m_Temporary.path(), m_Path);
}
