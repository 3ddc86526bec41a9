// The demo from end to end: the examples' files, through vynhost and the real library, to a WAV file.

#include <numeric>

#include "host_fixture.h"
#include "measure.h"

namespace {

class Demo : public HostFixture {
 protected:
  // The room file must exist before the host runs, because the host is given its name. The checks
  // are EXPECT rather than ASSERT, as a fatal assertion needs a function that returns void.
  StereoSignal RenderInRoom(const std::string& input, int rate) const {
    EXPECT_EQ(RunProgram(MAKE_DEMO_ROOM, "room.zorcs").status, 0);
    const Outcome outcome = RunHost("render 'ZOR NEB' " + input +
                                    " out.wav --set 'NEB-ZORCS File=room.zorcs' --set 'NEB-Room Model Id=0'");
    EXPECT_EQ(outcome.status, 0) << outcome.text;
    return ReadRendered("out.wav", rate);
  }
};

// How long before the right ear the left one hears a sound: the peak of their cross-correlation.
double LeftLeadMs(Samples left, Samples right, int rate) {
  // One millisecond at 48000 Hz. The sum leaves out this many samples at both ends, so the shifted
  // index stays inside the right channel for every lag. Both spans need the same length, at least
  // 96 samples.
  constexpr int kReach = 48;
  int bestLag = 0;
  double best = 0;
  for (int lag = -kReach; lag <= kReach; ++lag) {
    // A positive lag means that the right ear hears the sound later. If right is left delayed by
    // 13 samples, the sum peaks at lag 13, which at 48000 Hz is 0.271 ms. Silence never exceeds
    // the starting best of 0 and gives a lead of 0.
    const double sum =
        std::inner_product(left.begin() + kReach, left.end() - kReach, right.begin() + kReach + lag, 0.0);
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  return 1000.0 * bestLag / rate;
}

// By Woodworth's formula for a head of 8.75 cm radius: for speakers at 30 and at 100 degrees.
constexpr double kFrontLeadMs = 0.261;
// Past 90 degrees the path to the far ear shortens again, so 100 degrees counts as 80: 0.0875 /
// 343 * (1.396 + 0.985) s.
constexpr double kSideLeadMs = 0.607;
// Leads come in whole samples of 0.021 ms at 48000 Hz, so this allows just under two samples: lags
// 11 to 14 for the front speakers.
constexpr double kToleranceMs = 0.04;

TEST_F(Demo, EachSpeakerIsEarlierAndLouderInTheNearerEar) {
  constexpr int kRate = 48000;
  ASSERT_EQ(RunProgram(MAKE_DEMO_SIGNALS, "music.wav tour.wav").status, 0);
  const StereoSignal ears = RenderInRoom("tour.wav", kRate);
  ASSERT_GE(ears.left.size(), 6u * kRate);

  const struct {
    const char* speaker;
    size_t second;
    double leftLeadMs;
  } visits[] = {{"left", 0, kFrontLeadMs},
                {"centre", 1, 0},
                {"right", 2, -kFrontLeadMs},
                {"right surround", 3, -kSideLeadMs},
                {"left surround", 4, kSideLeadMs}};
  for (const auto& [speaker, second, leftLeadMs] : visits) {
    SCOPED_TRACE(speaker);
    // The first 200 ms of the speaker's own second, 9600 samples.
    const Samples left = Samples(ears.left).subspan(second * kRate, kRate / 5);
    const Samples right = Samples(ears.right).subspan(second * kRate, kRate / 5);
    // Without this a silent centre speaker would pass the timing check, since silence yields a
    // lead of 0.
    EXPECT_GT(Rms(left), 0.001);
    EXPECT_NEAR(LeftLeadMs(left, right, kRate), leftLeadMs, kToleranceMs);

    const double leftLouderDb = Db(Rms(left) / Rms(right));
    if (leftLeadMs == 0) {
      EXPECT_NEAR(leftLouderDb, 0, 0.5);
    } else {
      // The sign is turned round for speakers on the right, so in either case the nearer ear must
      // be more than 3 dB louder.
      EXPECT_GT(leftLeadMs > 0 ? leftLouderDb : -leftLouderDb, 3);
    }
  }
}

TEST_F(Demo, TheRoomAlsoPlaysStereoAt44100Hz) {
  constexpr int kRate = 44100;
  // Sound in the left channel only, so the result should match the front left speaker.
  WriteWav("left.wav", {Noise(4096, 0.25), Signal(4096)}, kRate);
  const StereoSignal ears = RenderInRoom("left.wav", kRate);
  ASSERT_GE(ears.left.size(), 4096u);
  EXPECT_NEAR(LeftLeadMs(ears.left, ears.right, kRate), kFrontLeadMs, kToleranceMs);
}

TEST_F(Demo, TheSuiteChangesTheMusicAndKeepsItWithinFullScale) {
  ASSERT_EQ(RunProgram(MAKE_DEMO_SIGNALS, "music.wav tour.wav").status, 0);
  ASSERT_EQ(RunHost("render 'VYN Calvo' music.wav on.wav").status, 0);
  ASSERT_EQ(RunHost("render 'VYN Calvo' music.wav off.wav --set 'CV3D-Process Enable=0'").status, 0);
  const StereoSignal on = ReadRendered("on.wav"), off = ReadRendered("off.wav");
  EXPECT_GT(Rms(on.left), 0.01);
  EXPECT_LE(Peak(on.left), 1.0);
  EXPECT_GT(ErrorDb(on.left, off.left), -20);
}

}  // namespace

// An option is never taken for the name of a file to write.
TEST_F(Demo, TheProgramsAnswerHelpAndRefuseAnUnknownOption) {
  for (const auto& [program, usage] :
       {std::pair{MAKE_DEMO_ROOM, "usage: make_demo_room OUT.zorcs\n"},
        std::pair{MAKE_DEMO_SIGNALS, "usage: make_demo_signals STEREO.wav SURROUND.wav\n"}}) {
    SCOPED_TRACE(program);
    const Outcome help = RunProgram(program, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.text.starts_with(usage)) << help.text;
    EXPECT_EQ(help.errors, "");
    const Outcome unknown = RunProgram(program, "--colour out.wav");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.errors.ends_with(usage)) << unknown.errors;
    // Neither "--colour" nor the out.wav after it may have become a file.
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder));
  }
}
