/*
 * Runs the command-line host on small sound files in a folder of the fixture, and checks its exit
 * status, its messages and the sound it renders. Most tests write inputs, call RunProbe, which
 * points the host at a probe library, and read the result back. The probe passes samples on
 * unchanged but late, so CameThroughWhole can compare them exactly and notice a lost or moved
 * frame. Tests about files left behind or left alone look at FolderContents instead.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sndfile.hh>
#include <sstream>

#include "host_fixture.h"

namespace {

namespace fs = std::filesystem;

// The probe's output begins with this many silent frames, so a render is complete only if it runs
// at least 600 + 1234 = 1834 frames for an input of kFrames.
constexpr size_t kProbeDelay = 600;
constexpr size_t kFrames = 1234;  // ends within a block

class Vynhost : public HostFixture {
 protected:
  Outcome RunProbe(const std::string& arguments) const {
    // PROBE_LIBRARY is a string literal set by the build, joined to its neighbours at compile
    // time. The option comes last, so the arguments may hold a whole command with its own options.
    return RunHost(arguments + " --library '" PROBE_LIBRARY "'");
  }

  // Maps each path to its bytes, so comparing two results shows a file that was added, removed or
  // changed.
  std::map<fs::path, std::string> FolderContents() const {
    std::map<fs::path, std::string> contents;
    for (const fs::path& file : fs::directory_iterator(m_Folder)) {
      contents[file] = (std::ostringstream() << std::ifstream(file).rdbuf()).str();
    }
    return contents;
  }
};

// All of the input after the probe's delay, and then nothing but silence.
bool CameThroughWhole(const Signal& output, const Signal& input) {
  // An output longer than delay and input must hold silence in the rest, as expected is padded
  // with zeros. A shorter one fails, because expected is not cut down and the sizes then differ.
  Signal expected = Joined(Signal(kProbeDelay), input);
  expected.resize(std::max(expected.size(), output.size()));
  return output == expected;
}

TEST_F(Vynhost, ListsTechnologiesAndParameters) {
  EXPECT_EQ(RunProbe("list").text, "Probe\nVYN Calvo\nZOR NEB\n");
  EXPECT_EQ(RunProbe("params Probe").text,
            "Source: 0 to 7, default 0, scale 1\n"
            "Polarity: Upright (default) | Inverted\n"
            "File: text\n");
}

TEST_F(Vynhost, RendersOverItsInputWithTheSettingsInOrderAndLosesNoSample) {
  // Different seeds make the two channels distinct, so a swap of the sides cannot pass.
  const Signal left = Noise(kFrames, 0.5, 1), right = Noise(kFrames, 0.5, 2);
  WriteWav("song.wav", {left, right});
  const Outcome outcome =
      RunProbe("render Probe --set Source=0 song.wav song.wav --set Source=1 --set Polarity=Inverted");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.text, "");

  const StereoSignal output = ReadRendered("song.wav");
  EXPECT_TRUE(CameThroughWhole(output.left, Scaled(right, -1)));
  EXPECT_TRUE(CameThroughWhole(output.right, right));
  // Only song.wav may remain, so a temporary file left by the host would fail here.
  EXPECT_EQ(FolderContents().size(), 1u);
}

TEST_F(Vynhost, PlaysMonoOnBothSidesAndWritesThroughALink) {
  WriteWav("mono.wav", {Noise(kFrames)});
  // The relative target is resolved from the link's own folder. Reading mono.wav afterwards shows
  // that the link was followed: had it been replaced by a file, mono.wav would still hold the
  // input without the delay.
  fs::create_symlink("mono.wav", m_Folder / "link.wav");
  ASSERT_EQ(RunProbe("render Probe mono.wav link.wav").status, 0);
  const StereoSignal output = ReadRendered("mono.wav");
  EXPECT_TRUE(CameThroughWhole(output.left, Noise(kFrames)));
  EXPECT_EQ(output.left, output.right);
}

TEST_F(Vynhost, ReordersSurroundFilesForTheVirtualiserAlone) {
  // The value of a Speaker is also the frame of its impulse, so each channel can be told from the
  // others by position.
  enum Speaker { kLeft = 1, kRight, kCentre, kLow, kRearLeft, kRearRight, kSideLeft, kSideRight };
  const struct {
    std::string technology;
    // inFile is the order of the channels in the file, byIndex the order in which the technology
    // must receive them. The low channel comes last in the 5.1 that the virtualiser gets, but
    // fourth in its 7.1.
    std::vector<Speaker> inFile, byIndex;
  } cases[] = {
      {"ZOR NEB",
       {kLeft, kRight, kCentre, kSideLeft, kSideRight},
       {kCentre, kLeft, kRight, kSideLeft, kSideRight}},
      {"ZOR NEB",
       {kLeft, kRight, kCentre, kLow, kSideLeft, kSideRight},
       {kCentre, kLeft, kRight, kSideLeft, kSideRight, kLow}},
      {"ZOR NEB",
       {kLeft, kRight, kCentre, kLow, kRearLeft, kRearRight, kSideLeft, kSideRight},
       {kCentre, kLeft, kRight, kLow, kSideLeft, kSideRight, kRearLeft, kRearRight}},
      {"Probe", {kLeft, kRight, kCentre, kLow, kSideLeft, kSideRight}, {kLeft, kRight}},
  };
  for (const auto& [technology, inFile, byIndex] : cases) {
    std::vector<Signal> channels;
    for (const Speaker speaker : inFile) channels.push_back(Impulse(20, speaker));
    WriteWav("in.wav", channels);
    for (size_t index = 0; index < byIndex.size(); ++index) {
      // Source=index sends one received channel to the left output. For 5.1 on ZOR NEB, index 0
      // must be the centre, the file's third channel, whose impulse comes out at frame 600 + 3.
      RunProbe("render '" + technology + "' in.wav out.wav --set Source=" + std::to_string(index));
      EXPECT_TRUE(CameThroughWhole(ReadRendered("out.wav").left, Impulse(20, byIndex[index])))
          << technology << ", index " << index << " of " << inFile.size();
    }
  }
}

TEST_F(Vynhost, ShowsDebugLinesWhenAskedAndKeepsDigitsInAPathAsText) {
  WriteWav("in.wav", {Noise(kFrames)});
  // The value starts after the first equals sign, so later ones belong to it, and 007 must not
  // turn into 7.
  EXPECT_EQ(RunProbe("render Probe in.wav out.wav --set File=007 --set 'File=a=b, c' --verbose").text,
            "Init\nFile is 007\nFile is a=b, c\n");
}

TEST_F(Vynhost, AFailureIsOneLineAndLeavesEveryFileAsItWas) {
  WriteWav("in.wav", {Noise(kFrames), Noise(kFrames)});
  WriteWav("slow.wav", {Noise(kFrames)}, 22050);
  WriteWav("loud.wav", {Impulse(kFrames, 1150, 2)});
  std::ofstream(m_Folder / "notes.txt") << "This is no sound file.";
  // Taken once all inputs exist; each case below must leave the folder equal to it.
  const auto before = FolderContents();

  // Some values sit just past a limit: 4294967296 is 2^32, which would become an acceptable 0 if
  // cut to 32 bits, and the File text has 255 characters against 254. The loud.wav cases fail in
  // the middle of rendering, once with the input as the output.
  const std::pair<std::string, std::string> cases[] = {
      {"render Nothing in.wav out.wav", "unknown technology 'Nothing'"},
      {"render Probe in.wav out.wav --set Colour=1", "unknown parameter 'Colour'"},
      {"render Probe in.wav out.wav --set Source", "NAME=VALUE"},
      {"render Probe in.wav out.wav --set Source=2", "refused the value '2'"},
      {"render Probe in.wav out.wav --set Source=0.5", "whole number"},
      {"render Probe in.wav out.wav --set Source=4294967296", "whole number"},
      {"render Probe in.wav in.wav --set Polarity=1", "has no symbol '1'; its symbols are Upright, Inverted"},
      {"render Probe in.wav out.wav --set File=" + std::string(255, 'x'), "254"},
      {"render Probe slow.wav out.wav", "refused a sample rate of 22050 Hz; it takes 48000 Hz"},
      {"render Probe in.wav ''", "the output path is empty"},
      {"render Probe loud.wav out.wav", "block at frame 1100"},
      {"render Probe loud.wav loud.wav", "block at frame 1100"},
      {"render Probe absent.wav in.wav", "cannot read 'absent.wav'"},
      {"render Probe notes.txt out.wav", "cannot read 'notes.txt'"},
      {"render Probe in.wav absent/out.wav", "cannot write 'absent/out.wav'"},
      {"render Probe in.wav .", "not a regular file"},
      {"render Probe in.wav", "OUT"},
  };
  for (const auto& [arguments, cause] : cases) {
    SCOPED_TRACE(arguments);
    const Outcome outcome = RunProbe(arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.text, testing::HasSubstr(cause));
    EXPECT_EQ(std::count(outcome.text.begin(), outcome.text.end(), '\n'), 1);
    // EXPECT_TRUE keeps gtest from printing the bytes of the sound files when the maps differ.
    EXPECT_TRUE(FolderContents() == before);
  }
}

TEST_F(Vynhost, WarnsOfAValueBeyondItsRangeThatIsTakenAndOfAFileShorterThanItsHeader) {
  // Twelve channels make 9 a channel that exists, though it lies beyond the stated range.
  WriteWav("twelve.wav", std::vector<Signal>(12, Noise(kFrames)));
  Outcome outcome = RunProbe("render Probe twelve.wav out.wav --set Source=9");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors,
            "vynhost: warning: 'Source' is 9, outside the 0 to 7 that it states; 'Probe' took it\n");

  WriteMaskedWav("short.wav", {Noise(kFrames), Noise(kFrames, 1, 2)}, 0x3, 5000);
  outcome = RunProbe("render Probe short.wav out.wav --set Source=1");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors,
            "vynhost: warning: 'short.wav' holds 1234 frames, though its header claims 5000; "
            "rendering the 1234\n");
  EXPECT_TRUE(CameThroughWhole(ReadRendered("out.wav").left, Noise(kFrames, 1, 2)));

  // Its header and nothing more, as a recording that was cut off at once leaves it.
  WriteMaskedWav("empty.wav", {Signal(), Signal()}, 0x3, 5000);
  outcome = RunProbe("render Probe empty.wav out.wav");
  // An input without frames is a warning and not a failure.
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors,
            "vynhost: warning: 'empty.wav' holds 0 frames, though its header claims 5000; rendering the 0\n");
}

// Frames in a block of a block-aligned encoding, from the layout of its block: a header of 4 bytes a channel
// with one sample in it for IMA ADPCM, of 7 bytes with two for MS ADPCM, and then 4 bits a sample; GSM 6.10
// codes 320 samples in 65 bytes.
uint32_t FramesPerBlock(int encoding, uint32_t blockBytes, uint32_t channels) {
  // Two 4-bit samples fit in a byte, hence the factor 2. An IMA ADPCM block of 1024 bytes in mono
  // holds (1024 - 4) * 2 + 1 = 2041 frames; an MS ADPCM one in stereo holds (1024 - 14) * 2 / 2 +
  // 2 = 1012. The block must be larger than its headers, or the unsigned subtraction wraps.
  switch (encoding) {
    case SF_FORMAT_IMA_ADPCM:
      return (blockBytes - 4 * channels) * 2 / channels + 1;
    case SF_FORMAT_MS_ADPCM:
      return (blockBytes - 7 * channels) * 2 / channels + 2;
    default:
      return 320;
  }
}

TEST_F(Vynhost, CountsTheFramesThatATruncatedBlockCodedFileClaims) {
  const struct {
    int encoding;
    uint32_t channels;
  } cases[] = {{SF_FORMAT_IMA_ADPCM, 1},
               {SF_FORMAT_IMA_ADPCM, 2},
               {SF_FORMAT_MS_ADPCM, 1},
               {SF_FORMAT_MS_ADPCM, 2},
               {SF_FORMAT_GSM610, 1}};
  for (const auto& [encoding, channels] : cases) {
    SCOPED_TRACE(testing::Message() << "encoding " << encoding << ", " << channels << " channels");
    const fs::path path = m_Folder / "cut.wav";
    uint32_t frames = 0;
    {
      SndfileHandle file(path, SFM_WRITE, SF_FORMAT_WAV | encoding, static_cast<int>(channels), 48000);
      ASSERT_EQ(file.error(), 0) << file.strError();
      // The block's size is in the fmt chunk, after the format, the channels and two rates.
      uint16_t blockBytes = 0;
      {
        std::ifstream header(path, std::ios::binary);
        // The RIFF header takes 12 bytes, the chunk's own header 8, and the fields before the
        // block size 2 + 2 + 4 + 4, which makes 32.
        header.seekg(32);
        header.read(reinterpret_cast<char*>(&blockBytes), 2);
      }
      ASSERT_GT(blockBytes, 0);
      // Whole blocks, so that the frames that the header claims are those written.
      frames = 3 * FramesPerBlock(encoding, blockBytes, channels);
      const Signal sound = Noise(size_t{frames} * channels, 0.5);
      ASSERT_EQ(file.write(sound.data(), std::ssize(sound)), std::ssize(sound));
    }
    // The cut comes after the inner scope has closed the file, so the header is final and keeps
    // claiming all three blocks.
    fs::resize_file(path, fs::file_size(path) / 2);
    const auto held = static_cast<uint64_t>(SndfileHandle(path).frames());
    // Without lost frames there would be no warning to test.
    ASSERT_LT(held, frames);

    const Outcome outcome = RunProbe("render Probe cut.wav out.wav");
    EXPECT_EQ(outcome.status, 0) << outcome.text;
    EXPECT_EQ(outcome.errors, "vynhost: warning: 'cut.wav' holds " + std::to_string(held) +
                                  " frames, though its header claims " + std::to_string(frames) +
                                  "; rendering the " + std::to_string(held) + "\n");
  }
}

// The probe sends the last channel to the right.
TEST_F(Vynhost, WritesTheFormatOfTheExtensionAndSaysWhatItCouldNotHold) {
  WriteWav("loud.wav", {Noise(kFrames, 0.5), Impulse(kFrames, 100, 1.5f)});
  const Outcome outcome = RunProbe("render Probe loud.wav loud.flac");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors,
            "vynhost: warning: 1 sample beyond full scale had to be held at full scale in 'loud.flac', whose "
            "samples are whole numbers; a .wav output keeps them\n");
  SndfileHandle file(m_Folder / "loud.flac");
  EXPECT_EQ(file.format(), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  // Reads up to and including frame 600 + 100, so the last value is the right sample of the
  // impulse that had a height of 1.5.
  std::vector<float> frames(2 * (kProbeDelay + 101));
  ASSERT_EQ(file.read(frames.data(), std::ssize(frames)), std::ssize(frames));
  EXPECT_NEAR(frames.back(), 1, 1e-6);
}

TEST_F(Vynhost, FindsTheLibraryThatWasBuiltWithIt) {
  // No --library here, so the host has to find one by itself.
  EXPECT_EQ(RunHost("list").status, 0);
  EXPECT_THAT(RunHost("--library absent.so list").text, testing::HasSubstr("cannot load the library"));
}

}  // namespace
