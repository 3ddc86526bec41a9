/*
 * Gives each test a scratch folder, writes WAV input into it, runs commands there through the
 * shell, and reads back the exit status, the output and the rendered file. SetUp has to make the
 * folder first, since the paths here start from m_Folder. The captured standard error lies beside
 * the folder rather than in it, so a test that lists the folder does not find it there.
 */
#include "host_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sndfile.hh>
#include <sstream>

namespace {

constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

Signal Interleaved(const std::vector<Signal>& channels) {
  Signal interleaved;
  // The first channel sets the number of frames, so there must be at least one channel and none
  // may be shorter than the first.
  for (size_t frame = 0; frame < channels[0].size(); ++frame) {
    for (const Signal& channel : channels) interleaved.push_back(channel[frame]);
  }
  return interleaved;
}

}  // namespace

void HostFixture::SetUp() {
  std::string folder = testing::TempDir() + "vynhost-XXXXXX";
  // mkdtemp overwrites the six X's in place, so the string holds the real name afterwards.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  m_Folder = folder;
}

void HostFixture::TearDown() {
  std::filesystem::remove_all(m_Folder);
  std::filesystem::remove(m_Folder.string() + ".stderr");
}

HostFixture::Outcome HostFixture::RunProgram(const std::string& program, const std::string& arguments) const {
  // The shell keeps the program's status in a variable before cat runs, because cat would replace
  // it.
  const std::string errors = m_Folder.string() + ".stderr";
  // Standard output first, then standard error.
  const std::string command = "cd '" + m_Folder.string() + "' && { '" + program + "' " + arguments + " 2>'" +
                              errors + "'; status=$?; cat '" + errors + "'; exit $status; }";
  std::FILE* const pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "no shell", ""};
  std::string text;
  for (int c; (c = std::fgetc(pipe)) != EOF;) text += static_cast<char>(c);
  const int status = pclose(pipe);
  // An empty error file sets failbit on the string stream, but str() still gives an empty string.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text,
          (std::ostringstream() << std::ifstream(errors).rdbuf()).str()};
}

HostFixture::Outcome HostFixture::RunHost(const std::string& arguments, int seconds) const {
  if (seconds == 0) return RunProgram(VYNHOST, arguments);
  // On an overrun, timeout sends SIGTERM and exits with 124, which no test can mistake for the
  // host's 0 or 1.
  return RunProgram("timeout", std::to_string(seconds) + " '" VYNHOST "' " + arguments);
}

pid_t HostFixture::StartHost(const std::string& arguments) const {
  // With exec the host takes over the shell's process, so the pid returned is the host's own for
  // kill and waitpid.
  const std::string command =
      "cd '" + m_Folder.string() + "' && exec '" VYNHOST "' " + arguments + " >/dev/null 2>&1";
  const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  return pid;
}

void HostFixture::WriteWav(const std::string& name, const std::vector<Signal>& channels, int rate) const {
  const Signal interleaved = Interleaved(channels);
  SndfileHandle file(m_Folder / name, SFM_WRITE, kFloatWav, static_cast<int>(channels.size()), rate);
  // This overload of write counts single samples, not frames.
  EXPECT_EQ(file.write(interleaved.data(), std::ssize(interleaved)), std::ssize(interleaved));
}

void HostFixture::WriteMaskedWav(const std::string& name, const std::vector<Signal>& channels, uint32_t mask,
                                 std::optional<uint32_t> claimedFrames) const {
  std::ofstream file(m_Folder / name, std::ios::binary);
  const auto u16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  const auto u32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  const auto count = static_cast<uint16_t>(channels.size());
  const uint32_t frameBytes = 4u * count;
  const uint32_t dataBytes = frameBytes * claimedFrames.value_or(static_cast<uint32_t>(channels[0].size()));
  file << "RIFF";
  // The RIFF size leaves out its own eight bytes: "WAVE", the fmt chunk's header and 40-byte body,
  // the data chunk's header, then the samples.
  u32(4 + 8 + 40 + 8 + dataBytes);
  file << "WAVEfmt ";
  u32(40);
  u16(0xFFFE);  // WAVE_FORMAT_EXTENSIBLE
  u16(count);
  u32(48000);
  u32(48000 * frameBytes);
  u16(static_cast<uint16_t>(frameBytes));
  u16(32);
  // The extension is 22 bytes: 2 of valid bits, 4 of mask and 16 of subformat.
  u16(22);
  u16(32);
  u32(mask);
  // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
  file.write("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
  file << "data";
  u32(dataBytes);
  const Signal interleaved = Interleaved(channels);
  file.write(reinterpret_cast<const char*>(interleaved.data()), std::ssize(interleaved) * 4);
}

StereoSignal HostFixture::ReadRendered(const std::string& name, int rate) const {
  SndfileHandle file(m_Folder / name);
  EXPECT_EQ(file.format(), kFloatWav);
  EXPECT_EQ(file.samplerate(), rate);
  EXPECT_EQ(file.channels(), 2);
  StereoSignal signal;
  for (float frame[2]; file.read(frame, 2) == 2;) {
    signal.left.push_back(frame[0]);
    signal.right.push_back(frame[1]);
  }
  return signal;
}
