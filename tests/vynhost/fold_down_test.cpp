// What the speaker suite gets from a file that is not stereo: a stereo host's mono on both sides, and a
// surround file folded down to stereo. The probe, named as the suite, shows each channel that it was handed.

#include <gmock/gmock.h>

#include <cmath>

#include "host_fixture.h"

namespace {

constexpr size_t kProbeDelay = 600;
constexpr size_t kChannelFrames = 64;  // between the clicks of successive file channels
constexpr float kClick = 0.5f;
constexpr float kHalfPower = 0.70710678f;  // -3 dB

struct Sides {
  float left, right;
};
constexpr Sides kLeft{1, 0}, kRight{0, 1}, kHalfLeft{kHalfPower, 0}, kHalfRight{0, kHalfPower},
    kBoth{kHalfPower, kHalfPower}, kNeither{0, 0};

class FoldDown : public HostFixture {
 protected:
  Outcome RunProbe(const std::string& arguments) const {
    return RunHost(arguments + " --library '" PROBE_LIBRARY "'");
  }
};

// The customary fold-down, from the positions that the mask names, or the usual ones of the count.
TEST_F(FoldDown, FoldsEachLayoutDownToStereoWithTheCustomaryGains) {
  const std::vector<Sides> fiveOne{kLeft, kRight, kBoth, kNeither, kHalfLeft, kHalfRight};
  std::vector<Sides> sevenOneFour{kLeft,     kRight,     kBoth,     kNeither,
                                  kHalfLeft, kHalfRight, kHalfLeft, kHalfRight};
  sevenOneFour.insert(sevenOneFour.end(), {kHalfLeft, kHalfRight, kHalfLeft, kHalfRight});
  const struct {
    std::string layout;
    uint32_t mask;  // 0 for none
    std::vector<Sides> byChannel;
  } cases[] = {
      {"5.0", 0, {kLeft, kRight, kBoth, kHalfLeft, kHalfRight}},
      {"5.1", 0x3F, fiveOne},
      {"5.1", 0x60F, fiveOne},  // side pair
      {"5.1", 0, fiveOne},
      {"7.1", 0x63F, {kLeft, kRight, kBoth, kNeither, kHalfLeft, kHalfRight, kHalfLeft, kHalfRight}},
      {"7.1", 0xFF, {kLeft, kRight, kBoth, kNeither, kHalfLeft, kHalfRight, kLeft, kRight}},  // wide
      {"6.1", 0x70F, {kLeft, kRight, kBoth, kNeither, kBoth, kHalfLeft, kHalfRight}},
      {"7.1.4", 0x2D63F, sevenOneFour},
      {"7.1.4", 0, sevenOneFour},
      {"2.0.3", 0x12803, {kLeft, kRight, kBoth, kBoth, kBoth}},  // top centre, top front and back centre
  };
  for (const auto& [layout, mask, byChannel] : cases) {
    SCOPED_TRACE(testing::Message() << layout << " with mask " << mask);
    std::vector<Signal> clicks;
    for (size_t c = 0; c < byChannel.size(); ++c)
      clicks.push_back(Impulse((byChannel.size() + 1) * kChannelFrames, c * kChannelFrames, kClick));
    if (mask != 0)
      WriteMaskedWav("in.wav", clicks, mask);
    else
      WriteWav("in.wav", clicks);
    // Only with two channels does the probe take a Source of 1.
    const Outcome outcome = RunProbe("render 'VYN Calvo' in.wav out.wav --set Source=1 --set Source=0");
    EXPECT_EQ(outcome.status, 0) << outcome.text;
    const bool lowFrequency = layout[2] == '1';
    EXPECT_EQ(outcome.errors, "vynhost: folding the " + layout +
                                  " of 'in.wav' down to stereo for 'VYN Calvo'" +
                                  (lowFrequency ? ", without its low-frequency channel" : "") + "\n");

    const StereoSignal out = ReadRendered("out.wav");
    ASSERT_GE(out.left.size(), kProbeDelay + clicks[0].size());
    for (size_t frame = 0; frame < out.left.size(); ++frame) {
      const bool click = frame >= kProbeDelay && (frame - kProbeDelay) % kChannelFrames == 0 &&
                         (frame - kProbeDelay) / kChannelFrames < byChannel.size();
      const Sides want = click ? byChannel[(frame - kProbeDelay) / kChannelFrames] : kNeither;
      EXPECT_NEAR(out.left[frame], kClick * want.left, 1e-6f) << "left, frame " << frame;
      EXPECT_NEAR(out.right[frame], kClick * want.right, 1e-6f) << "right, frame " << frame;
    }
  }
}

TEST_F(FoldDown, PlaysMonoOnBothSidesAndLeavesStereoAsItIs) {
  const Signal sound = Noise(1000, 0.5);
  WriteWav("mono.wav", {sound});
  Outcome outcome = RunProbe("render 'VYN Calvo' mono.wav out.wav --set Source=1");
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  EXPECT_EQ(outcome.errors, "");
  StereoSignal out = ReadRendered("out.wav");
  EXPECT_EQ(out.left, out.right);
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), out.left.begin() + kProbeDelay));

  const Signal other = Noise(1000, 0.5, 2);
  WriteMaskedWav("odd.wav", {sound, other}, 0x14);  // centre and back left stay two channels
  ASSERT_EQ(RunProbe("render 'VYN Calvo' odd.wav out.wav").status, 0);
  out = ReadRendered("out.wav");
  EXPECT_TRUE(std::equal(sound.begin(), sound.end(), out.left.begin() + kProbeDelay));
  EXPECT_TRUE(std::equal(other.begin(), other.end(), out.right.begin() + kProbeDelay));
}

TEST_F(FoldDown, RefusesAFileWhoseChannelsItCannotPlace) {
  const struct {
    uint32_t mask;
    size_t channels;
    std::string cause;
  } cases[] = {
      {0, 3,
       "'in.wav' has 3 channels and no channel mask; 'VYN Calvo' takes 1 or 2 channels, and folds more down "
       "to stereo by their mask, or without one in the layouts of 5, 6, 8 and 12 channels (5.0, 5.1, 7.1 "
       "and 7.1.4)\n"},
      {0, 7, "'in.wav' has 7 channels and no channel mask"},
      {0x7, 4, "'in.wav' has 4 channels, more than its channel mask places"},
  };
  for (const auto& [mask, channels, cause] : cases) {
    SCOPED_TRACE(cause);
    const std::vector<Signal> silence(channels, Signal(1000));
    if (mask != 0)
      WriteMaskedWav("in.wav", silence, mask);
    else
      WriteWav("in.wav", silence);
    const Outcome outcome = RunProbe("render 'VYN Calvo' in.wav out.wav");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, testing::HasSubstr(cause));
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "out.wav"));
  }
}

double Power(const Signal& signal) {
  double sum = 0;
  for (const float sample : signal) sum += double{sample} * sample;
  return sum;
}

// With the library itself: dialogue in the centre of a film is heard on both sides, and mono is processed
// rather than passed through.
TEST_F(FoldDown, TheSuiteProcessesAFoldedDownCentreAndMono) {
  const Signal sound = Sine(1000, 48000, 4800, 0.25);
  std::vector<Signal> film(6, Signal(sound.size()));
  film[2] = sound;
  WriteMaskedWav("film.wav", film, 0x3F);
  Outcome outcome = RunHost("render 'VYN Calvo' film.wav out.wav");
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  StereoSignal out = ReadRendered("out.wav");
  EXPECT_GT(Power(out.left), 0.1 * Power(sound));
  EXPECT_GT(Power(out.right), 0.1 * Power(sound));

  // The suite copies one channel through untouched; given two, it raises 3 kHz by 15 dB, 9 dB above its input
  // gain.
  const Signal tone = Sine(3000, 48000, 4800, 0.1);
  WriteWav("mono.wav", {tone});
  outcome =
      RunHost("render 'VYN Calvo' mono.wav out.wav --set 'CV3D-GEQ Enable=1' --set 'CV3D-GEQ 3kHz Gain=150'");
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  out = ReadRendered("out.wav");
  EXPECT_GT(Power(out.left), 4 * Power(tone));
  EXPECT_GT(Power(out.right), 4 * Power(tone));
}

}  // namespace
