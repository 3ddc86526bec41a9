#include "host_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sndfile.hh>

namespace {
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}  // namespace

void HostFixture::SetUp() {
  std::string folder = testing::TempDir() + "vynhost-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  m_Folder = folder;
}

void HostFixture::TearDown() { std::filesystem::remove_all(m_Folder); }

HostFixture::Outcome HostFixture::RunProgram(const std::string& program, const std::string& arguments) const {
  const std::string command =
      "cd '" + m_Folder.string() + "' && exec '" + program + "' " + arguments + " 2>&1";
  std::FILE* const pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "no shell"};
  std::string text;
  for (int c; (c = std::fgetc(pipe)) != EOF;) text += static_cast<char>(c);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

HostFixture::Outcome HostFixture::RunHost(const std::string& arguments) const {
  return RunProgram(VYNHOST, arguments);
}

void HostFixture::WriteWav(const std::string& name, const std::vector<Signal>& channels, int rate) const {
  Signal interleaved;
  for (size_t frame = 0; frame < channels[0].size(); ++frame) {
    for (const Signal& channel : channels) interleaved.push_back(channel[frame]);
  }
  SndfileHandle file(m_Folder / name, SFM_WRITE, kFloatWav, static_cast<int>(channels.size()), rate);
  EXPECT_EQ(file.write(interleaved.data(), std::ssize(interleaved)), std::ssize(interleaved));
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
