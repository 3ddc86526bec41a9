#include "sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

#include "wording.h"

namespace fs = std::filesystem;

namespace {

std::runtime_error writeFailure(const fs::path& path, const std::string& cause) {
  return std::runtime_error("cannot write '" + path.string() + "': " + cause);
}

// Renaming onto a link or a device would replace the link or the device itself.
fs::path fileToReplace(const fs::path& path) {
  if (!fs::exists(path)) return path;
  if (!fs::is_regular_file(path)) throw writeFailure(path, "not a regular file");
  return fs::canonical(path);
}

// The number after `label` in libsndfile's account of the header, such as "data : 40000 (should be 8000)".
std::optional<uint64_t> numberAfter(const std::string& log, size_t from, const std::string& label) {
  const size_t at = log.find(label, from);
  if (at == std::string::npos) return std::nullopt;
  const char* const digits = log.c_str() + at + label.size();
  char* end = nullptr;
  const unsigned long long number = std::strtoull(digits, &end, 10);
  return end != digits ? std::optional<uint64_t>(number) : std::nullopt;
}

// The bytes of one sample in an encoding of fixed width, or 0.
uint64_t sampleBytes(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

struct OutputFormat {
  std::array<std::string_view, 3> extensions;  // lower case, unused ones empty
  int format;
  const char* sizeLimit;  // what the format holds at most, for those that count their bytes in 32 bits
};

// Float samples where the format holds them, and otherwise the most that it holds.
constexpr std::array kOutputFormats{
    OutputFormat{{".wav"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, nullptr},  // RF64 when it may not fit
    OutputFormat{{".rf64"}, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, nullptr},
    OutputFormat{{".w64"}, SF_FORMAT_W64 | SF_FORMAT_FLOAT, nullptr},
    OutputFormat{{".caf"}, SF_FORMAT_CAF | SF_FORMAT_FLOAT, nullptr},
    OutputFormat{
        {".aif", ".aiff", ".aifc"}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "an AIFF file holds at most 4 GiB"},
    OutputFormat{{".au", ".snd"}, SF_FORMAT_AU | SF_FORMAT_FLOAT, "an AU file holds at most 4 GiB"},
    OutputFormat{{".flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, nullptr},
    OutputFormat{{".ogg", ".oga"}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, nullptr},
    OutputFormat{{".mp3"}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, nullptr},
};

const OutputFormat* outputFormatOf(const fs::path& path) {
  const std::string extension = lowered(path.extension().string());
  for (const OutputFormat& format : kOutputFormats) {
    if (!extension.empty() && std::ranges::find(format.extensions, extension) != format.extensions.end())
      return &format;
  }
  return nullptr;
}

// The temporary file that a signal removes. Written only while the signals are blocked.
std::array<char, 4096> pendingPath{};
volatile std::sig_atomic_t pending = 0;

extern "C" void removePendingAndDie(int signal) {
  if (pending) unlink(pendingPath.data());
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals that end the process by default and come from outside it, or from abort(). A fault such as
// SIGSEGV is left to its default action, or to a sanitiser that reports it.
sigset_t removingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT})
    sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

// Blocks the signals that remove the temporary file while it lives, so that none comes between its creation
// and its being noted.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = removingSignals();
    pthread_sigmask(SIG_BLOCK, &set, &m_Before);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_Before, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t m_Before{};
};

void notePending(const fs::path& path) {
  const std::string text = path.string();
  if (text.size() >= pendingPath.size()) return;
  std::memcpy(pendingPath.data(), text.c_str(), text.size() + 1);
  pending = 1;
  struct sigaction action {};
  action.sa_handler = removePendingAndDie;
  action.sa_mask = removingSignals();
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (sigismember(&action.sa_mask, signal) != 1) continue;
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    // A shell's nohup stays, and so does the handler of a profiler or a debugging tool.
    if (before.sa_handler == SIG_DFL || before.sa_handler == removePendingAndDie)
      sigaction(signal, &action, nullptr);
  }
  // Beyond the limit on a file's size, a write then fails and the file is removed, where the signal would end
  // the process and leave it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// libsndfile's calls for a file that it reaches through a descriptor of ours.
sf_count_t destinationLength(void* state) {
  struct stat status {};
  return fstat(static_cast<const WrittenFile*>(state)->file, &status) == 0 ? status.st_size : -1;
}
sf_count_t destinationSeek(sf_count_t offset, int whence, void* state) {
  return lseek(static_cast<const WrittenFile*>(state)->file, offset, whence);
}
sf_count_t destinationRead(void* to, sf_count_t bytes, void* state) {
  const ssize_t got = read(static_cast<const WrittenFile*>(state)->file, to, static_cast<size_t>(bytes));
  return got < 0 ? 0 : got;
}
sf_count_t destinationTell(void* state) {
  return lseek(static_cast<const WrittenFile*>(state)->file, 0, SEEK_CUR);
}
sf_count_t destinationWrite(const void* from, sf_count_t bytes, void* state) {
  WrittenFile& to = *static_cast<WrittenFile*>(state);
  sf_count_t written = 0;
  while (written < bytes) {
    const ssize_t put =
        write(to.file, static_cast<const char*>(from) + written, static_cast<size_t>(bytes - written));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (to.error == 0) to.error = put < 0 ? errno : EIO;
      break;
    }
    written += put;
  }
  return written;
}

}  // namespace

SoundReader::SoundReader(fs::path path)
    : m_Path(std::move(path)), m_File(sf_open(m_Path.c_str(), SFM_READ, &m_Info), sf_close) {
  if (!m_File) throw failure();
}

std::optional<uint64_t> SoundReader::frames() const {
  if (m_Info.frames < 0 || m_Info.frames == SF_COUNT_MAX) return std::nullopt;
  return static_cast<uint64_t>(m_Info.frames);
}

std::optional<uint64_t> SoundReader::claimedFrames() const {
  std::array<char, 16384> logText{};
  sf_command(m_File.get(), SFC_GET_LOG_INFO, logText.data(), static_cast<int>(logText.size()));
  const std::string log = logText.data();
  const size_t data = log.find("\ndata : ");
  if (data == std::string::npos) return std::nullopt;
  const auto claimedBytes = numberAfter(log, data, "data : ");
  const size_t lineEnd = log.find('\n', data + 1);
  const auto heldBytes = numberAfter(log.substr(0, lineEnd), data, "(should be ");
  const auto held = frames();
  if (!claimedBytes || !heldBytes || !held || *claimedBytes <= *heldBytes) return std::nullopt;
  auto claimed = framesIn(*claimedBytes, log);
  // Another encoding: bytes and frames are in proportion, as far as the file goes.
  if (!claimed && *held > 0 && *heldBytes > 0) {
    claimed = static_cast<uint64_t>(static_cast<long double>(*claimedBytes) * *held / *heldBytes);
  }
  if (!claimed || *claimed <= *held) return std::nullopt;
  return claimed;
}

std::optional<uint64_t> SoundReader::framesIn(uint64_t bytes, const std::string& log) const {
  if (const uint64_t frameBytes = sampleBytes(m_Info.format) * channels(); frameBytes > 0)
    return bytes / frameBytes;
  // ADPCM and GSM 6.10 code a whole number of frames in each block, the last one perhaps partly filled.
  const auto blockBytes = numberAfter(log, 0, "Block Align   : ");
  const auto blockFrames = numberAfter(log, 0, "Samples/Block : ");
  if (!blockBytes || !blockFrames || *blockBytes == 0 || *blockFrames == 0) return std::nullopt;
  const uint64_t blocks = bytes / *blockBytes + (bytes % *blockBytes != 0);
  if (blocks > UINT64_MAX / *blockFrames) return std::nullopt;
  const uint64_t most = blocks * *blockFrames;
  // The fact chunk counts the frames exactly, where it agrees with the blocks: some writers put the samples
  // of all channels there.
  const size_t fact = log.find("\nfact : ");
  const auto stated = fact == std::string::npos ? std::nullopt : numberAfter(log, fact, "frames  : ");
  if (stated && *stated <= most && most - *stated < *blockFrames) return stated;
  return most;
}

std::vector<int> SoundReader::channelMap() const {
  std::vector<int> map(channels());
  if (map.empty() || sf_command(m_File.get(), SFC_GET_CHANNEL_MAP_INFO, map.data(),
                                static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
    return {};
  return map;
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

const char* const kWrittenFormats =
    ".wav (RF64 beyond 4 GiB), .rf64, .w64, .caf, .aif, .aiff, .aifc, .au and .snd with float samples, .flac "
    "with 24-bit ones, .ogg and .oga (Vorbis), and .mp3";

void checkOutputPath(const fs::path& path) {
  if (path.empty()) throw std::runtime_error("the output path is empty");
  if (path == "-") {
    throw std::runtime_error(
        std::string("an output of '-' would be standard output, which is not written; ") +
        "name a file, in one of the formats written: " + kWrittenFormats);
  }
  fileToReplace(path);
  if (!outputFormatOf(path)) {
    throw writeFailure(path,
                       std::string("its extension names none of the formats written: ") + kWrittenFormats);
  }
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (access(folder.c_str(), W_OK | X_OK) != 0) throw writeFailure(path, std::strerror(errno));
}

TemporaryFile::TemporaryFile(const fs::path& neighbour)
    : m_Path(neighbour.parent_path() / (".vynhost-" + std::to_string(std::random_device()()))) {
  const SignalsHeld held;
  const int file = open(m_Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) throw writeFailure(neighbour, std::strerror(errno));
  close(file);
  notePending(m_Path);
}

TemporaryFile::~TemporaryFile() {
  const SignalsHeld held;
  if (!pending) return;
  pending = 0;
  std::error_code ignored;
  fs::remove(m_Path, ignored);
}

void TemporaryFile::renameTo(const fs::path& path) {
  const SignalsHeld held;
  fs::rename(m_Path, path);
  pending = 0;
}

StereoWriter::StereoWriter(const fs::path& path, uint32_t rate, std::optional<uint64_t> frames)
    : m_Path(fileToReplace(path)), m_Temporary(m_Path) {
  const OutputFormat* const format = outputFormatOf(path);
  if (!format) throw writeFailure(path, std::string("the formats written are ") + kWrittenFormats);
  const bool fits = frames && *frames <= kMaxWavSampleBytes / (kChannels * sizeof(float));
  m_Wav = (format->format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
  if (format->sizeLimit) {
    m_SizeLimit = format->sizeLimit;
    if (frames && !fits) throw writeFailure(m_Path, *m_SizeLimit);
  }
  m_Integer = (format->format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24;

  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = kChannels;
  info.format = m_Wav && !fits ? SF_FORMAT_RF64 | SF_FORMAT_FLOAT : format->format;
  m_Destination.file = open(m_Temporary.path().c_str(), O_RDWR | O_CLOEXEC);
  if (m_Destination.file < 0) throw writeFailure(m_Path, std::strerror(errno));
  SF_VIRTUAL_IO calls{destinationLength, destinationSeek, destinationRead, destinationWrite, destinationTell};
  m_File.reset(sf_open_virtual(&calls, SFM_WRITE, &info, &m_Destination));
  if (!m_File) throw writeFailure(m_Path, sf_strerror(nullptr));
  // That chunk holds the time of day, and the same input should give the same file. libsndfile keeps it all
  // the same in a file that it opens as RF64: a .rf64 output, and a .wav one too long for WAV or of a length
  // not known in advance.
  sf_command(m_File.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // Without it, a sample beyond full scale wraps round to the other side.
  if (m_Integer) sf_command(m_File.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Of unknown length, it may yet fit.
  if (m_Wav && !frames) sf_command(m_File.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  if (m_Wav && fits) m_SizeLimit = "a WAV file holds at most 4 GiB";
}

void StereoWriter::write(std::span<const float> block) {
  m_Bytes += block.size_bytes();
  if (m_SizeLimit && m_Bytes > kMaxWavSampleBytes) throw writeFailure(m_Path, *m_SizeLimit);
  if (m_Integer) m_Clipped += std::ranges::count_if(block, [](float sample) { return std::abs(sample) > 1; });
  // The MP3 encoder counts its samples as written after its own write to the file failed.
  if (sf_write_float(m_File.get(), block.data(), std::ssize(block)) != std::ssize(block) ||
      m_Destination.error != 0) {
    throw writeFailure(
        m_Path, m_Destination.error != 0 ? std::strerror(m_Destination.error) : sf_strerror(m_File.get()));
  }
}

WrittenFile::~WrittenFile() {
  if (file >= 0) close(file);
}

void StereoWriter::commit() {
  const int closed = sf_close(m_File.release());
  if (m_Destination.error != 0) throw writeFailure(m_Path, std::strerror(m_Destination.error));
  if (closed != SF_ERR_NO_ERROR) throw writeFailure(m_Path, sf_error_number(closed));
  const int file = std::exchange(m_Destination.file, -1);
  if (close(file) != 0) throw writeFailure(m_Path, std::strerror(errno));
  if (fs::exists(m_Path)) fs::permissions(m_Temporary.path(), fs::status(m_Path).permissions());
  m_Temporary.renameTo(m_Path);
}
