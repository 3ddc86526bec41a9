// The sound and the life of the suite, through the host's interface.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <set>

#include "calvo_host.h"
#include "debug_capture.h"
#include "heap_watch.h"

namespace {

// Gains are in tenths of a decibel, so 60 is 6 dB, but the bass gain counts whole decibels. The
// main technology is left open for each test to append.
const Settings kEverythingOn{{"LvnHD Enable", 1},
                             {"Parlo Enable", 1},
                             {"GEQ Enable", 1},
                             {"GEQ 1kHz Gain", 60},
                             {"Tone Enable", 1},
                             {"Bass Gain", 6},
                             {"Master Volume Enable", 1},
                             {"Master Volume Volume Step", 100},
                             {"Hard Limiter Anticlip Enable", 1},
                             {Band("Left", 0, "Enable"), 1},
                             {Band("Left", 0, "Gain"), 30}};

double GainDbAt(IVYNDSP& calvo, double hz, uint32_t rate) {
  // The tail of 63 blocks leaves room for the filters to ring out before the response is measured.
  const Signal impulse = Impulse(64 * kBlock, kBlock, 0.1f);  // after the master volume's fade
  // Taking off the level of the impulse itself makes an unchanged signal read 0 dB. Only the left
  // channel is measured, which is why the band cases below set the left equaliser.
  return ResponseDbAt(Render(calvo, {impulse, impulse}).left, hz, rate) - Db(0.1);
}

TEST(Calvo, ComesFirstAndDescribesItself) {
  std::vector<std::string> names;
  // The callback is a plain function pointer, so the lambda captures nothing and gets the list
  // through the context argument.
  VYNTechEnumProcesses(
      [](const char* name, void* list) { static_cast<std::vector<std::string>*>(list)->push_back(name); },
      &names);
  EXPECT_EQ(names.at(0), "VYN Calvo");
  const Technology calvo = MakeCalvo();
  EXPECT_EQ(calvo->GetVersion(), 0x01000000u);
  EXPECT_EQ(calvo->GetLibVersion(), 0x01040600u);
  EXPECT_EQ(calvo->GetBlockSize(), 256u);
}

TEST(Calvo, LogsItsFirstBlockOnly) {
  const Technology calvo = MakeCalvo();
  // Capturing starts after creation and initialisation, so only what the three blocks log is
  // compared.
  DebugCapture log;
  Render(*calvo, Programme(3));
  EXPECT_THAT(log.Take(),
              testing::ElementsAre("VYNTech_UtilCalvo(12): VYNTech_Calvo::Process nFrames=256, status = 1"));
}

// The delay is 40 samples plus the lookahead, 100, 190 and 280 here, whether the limiter is off,
// all processing is bypassed or the limiter is at work. A host can therefore switch any of these
// without a jump in time.
TEST(Calvo, HasTheSameDelayOnAndOff) {
  const std::vector<Signal> in = Programme(4);
  for (const int32_t lookahead : {60, 150, 240}) {
    const Setting length{"Hard Limiter Delay Length", lookahead};
    const StereoSignal delayed{Delayed(in[0], 40 + lookahead), Delayed(in[1], 40 + lookahead)};
    EXPECT_TRUE(Render(*MakeCalvo(kTransparent + Settings{length}), in) == delayed) << lookahead;
    EXPECT_TRUE(Render(*MakeCalvo({length, {"LvnHD Enable", 1}, {"Process Enable", 0}}), in) == delayed)
        << lookahead;

    // With the limiter on, the samples need not match a delayed copy, so the position of the peak
    // is compared instead: for a lookahead of 60, 1024 + 40 + 60 = 1124.
    const Signal click = Impulse(8 * kBlock, 4 * kBlock, 0.1f);
    // Comes after kTransparent in the sum, so its Hard Limiter Enable of 1 overrides the 0 there.
    const Settings limiting{length, {"LvnHD Enable", 1}, {"Hard Limiter Enable", 1}};
    const Signal out = Render(*MakeCalvo(kTransparent + limiting), {click, click}).left;
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 4 * kBlock + 40 + lookahead);
  }
}

TEST(Calvo, FiltersAsSetAtEveryRateWhetherSetBeforeOrAfterInit) {
  struct Case {
    Settings settings;
    double hz, db;
  };
  // An input gain of 0 takes each stage's own attenuation out of the measurement, leaving the
  // filter alone.
  const Settings geq{{"GEQ Enable", 1}, {"GEQ Input Gain", 0}},
      tone{{"Tone Enable", 1}, {"Tone Input Gain", 0}};
  const Settings hpf{{"HPF Enable", 1}, {"DSGN-HPF Frequency", 400}};
  // Expected values follow from the settings: -90 and -30 tenths add up to -12 dB, and volume step
  // 40 gives -20 dB whether or not the headroom gain is lowered, so the master volume takes that
  // gain's place. The fifth-order high-pass is measured an octave below its 400 Hz corner, where
  // 10 log10(1 + 2^10) makes about 30.1 dB of loss.
  const std::vector<Case> cases{
      {{{"Headroom Gain", -90}, {"AEQ Input Gain", -30}}, 1000, -12},
      {{{"AEQ Enable", 0}, {"AEQ Bypass Gain", -45}}, 1000, -4.5},
      {{{"Process Enable", 0}, {"Bypass Gain", -70}}, 1000, -7},
      {{{"Master Volume Enable", 1}, {"Master Volume Volume Step", 40}}, 1000, -20},
      {{{"Master Volume Enable", 1}, {"Master Volume Volume Step", 40}, {"Headroom Gain", -90}}, 1000, -20},
      {geq + Settings{{"GEQ 100Hz Gain", 60}}, 100, 6},
      {geq + Settings{{"GEQ 300Hz Gain", 60}}, 300, 6},
      {geq + Settings{{"GEQ 1kHz Gain", 60}}, 1000, 6},
      {geq + Settings{{"GEQ 3kHz Gain", 60}}, 3000, 6},
      {geq + Settings{{"GEQ 10kHz Gain", 60}}, 10000, 6},
      {tone + Settings{{"Bass Gain", 8}}, 300, 4},  // a shelf has half its gain at its corner
      {tone + Settings{{"Treble Gain", -8}}, 3000, -4},
      {hpf, 400, -3.01},
      {hpf + Settings{{"DSGN-HPF Order", 5}}, 200, -10 * std::log10(1 + std::pow(2, 10))},
      {{{Band("Left", 11, "Enable"), 1},
        {Band("Left", 11, "Frequency"), 2000},
        {Band("Left", 11, "Gain"), -75}},
       2000,
       -7.5},
  };
  for (const uint32_t rate : kRates) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.settings.back().name + " at " + std::to_string(rate));
      const Settings settings = kTransparent + c.settings;
      // First order of calls: Init, then the settings, so each filter is designed at a rate
      // already known.
      EXPECT_NEAR(GainDbAt(*MakeCalvo(settings, rate), c.hz, rate), c.db, 0.15);

      // Second order of calls: the settings come before any Init, then a different rate is
      // initialised and run on silence. The last Init has to design every filter anew from the
      // stored settings; coefficients kept from the other rate would shift the corners and miss
      // the 0.15 dB tolerance.
      const Technology early = CreateTechnology("VYN Calvo");
      for (const Setting& setting : settings) ASSERT_TRUE(Set(*early, setting));
      ASSERT_TRUE(early->Init(2, rate == 48000 ? 32000 : 48000));
      Render(*early, {Signal(2 * kBlock), Signal(2 * kBlock)});
      ASSERT_TRUE(early->Init(2, rate));
      EXPECT_NEAR(GainDbAt(*early, c.hz, rate), c.db, 0.15);
    }
  }
}

TEST(Calvo, HoldsLoudInputUnderFullScaleWithoutDropouts) {
  for (const std::string& tech : kMainTechs) {
    // Zero headroom and equaliser gains let the programme, eight times its usual level, reach the
    // limiter unreduced.
    const Technology calvo = MakeCalvo({MainTech(tech), {"Headroom Gain", 0}, {"AEQ Input Gain", 0}});
    const StereoSignal out = Render(*calvo, Programme(64, 8.0f));
    for (const Signal& channel : {out.left, out.right}) {
      EXPECT_LT(Peak(SecondHalf(channel)), 1.0) << tech;  // the final clip has had nothing to do
      // Windows of 1024 samples over the second half: a limiter that held the peaks by cutting out
      // for a while would fail here.
      for (size_t at = 32 * kBlock; at < channel.size(); at += 4 * kBlock)
        EXPECT_GT(Rms(Samples(channel).subspan(at, 4 * kBlock)), 0.1) << tech << " at " << at;
    }
  }
  // With the limiter off the final clip does act and the peak is exactly 1.0, which is why the
  // limit above is a strict one.
  EXPECT_EQ(Peak(Render(*MakeCalvo(kTransparent), Programme(4, 8.0f)).left), 1.0);
}

TEST(Calvo, RunsEachMainTechnologyInPlaceAsOutOfPlaceWithoutAllocating) {
  for (const uint32_t rate : kRates) {
    // Holds each distinct output once. Two technologies that sounded alike, or a selection that
    // had no effect, would leave fewer entries than there are technologies.
    std::set<Signal> sounds;
    for (const std::string& tech : kMainTechs) {
      SCOPED_TRACE(tech + " at " + std::to_string(rate));
      const Settings settings = kEverythingOn + Settings{MainTech(tech)};
      const StereoSignal expected = Render(*MakeCalvo(settings, rate), Programme());
      EXPECT_GT(Rms(expected.left), 0.001);
      sounds.insert(expected.left);

      const Technology calvo = MakeCalvo(settings, rate);
      std::vector<Signal> channels = Programme();
      for (size_t at = 0; at < channels[0].size(); at += kBlock) {
        // Built before the heap watch starts, since the vector allocates memory of its own that
        // must not be counted.
        std::vector<VYNChannelNode> list = ChannelList(channels, at);
        const HeapWatch heap;
        // The same list serves as input and output, so a module that read a sample after
        // overwriting it would part from the expected sound.
        ASSERT_TRUE(calvo->Process(list.data(), list.data(), kBlock));
        ASSERT_EQ(heap.Allocations(), 0u);
      }
      EXPECT_TRUE((StereoSignal{channels[0], channels[1]}) == expected);
    }
    EXPECT_EQ(sounds.size(), kMainTechs.size());
  }
}

TEST(Calvo, HearsSamplesThatAreNotFiniteAsSilenceAndHugeOnesAs16) {
  using Limits = std::numeric_limits<float>;
  const std::vector<std::pair<float, float>> samples{{Limits::quiet_NaN(), 0},
                                                     {Limits::infinity(), 0},
                                                     {-Limits::infinity(), 0},
                                                     {1e30f, 16},
                                                     {-1e30f, -16}};
  std::vector<Signal> bad = Programme(), good = bad;
  // Puts each value into the left and then the right channel, 100 samples apart: for i = 6 and 7,
  // 1e30 lands at left 600 and right 700 of bad, and 16 at the same places of good. Everything
  // else stays equal.
  for (size_t i = 0; i < 2 * samples.size(); ++i)
    std::tie(bad[i % 2][100 * i], good[i % 2][100 * i]) = samples[i / 2];

  // The bypass path has to clean its input as well, so it is tried next to the main technologies.
  std::vector<Settings> variants{{{"Process Enable", 0}}};
  for (const std::string& tech : kMainTechs) variants.push_back(kEverythingOn + Settings{MainTech(tech)});
  for (const Settings& settings : variants)
    EXPECT_TRUE(Render(*MakeCalvo(settings), bad) == Render(*MakeCalvo(settings), good));
}

TEST(Calvo, ARefusedRateChangesNothingAndAnAcceptedOneResetsTheCustomFrequencies) {
  const Settings custom{{"GRHD Speaker Audio Custom Size", 300},
                        {"GRHD Speaker Analysis Custom Size", 100},
                        {"Space HPF Custom Freq", 500}};
  const Technology calvo = MakeCalvo(custom, 44100), untouched = MakeCalvo(custom, 44100);
  EXPECT_FALSE(calvo->Init(2, 22050));
  EXPECT_EQ(ReadAll(*calvo), ReadAll(*untouched));
  // A frequency set after the refusal is designed for the rate then in force, so equal sound shows
  // that 44100 is still in use inside, not just in the parameters.
  for (IVYNDSP* each : {calvo.get(), untouched.get()}) ASSERT_TRUE(Set(*each, {"DSGN-HPF Frequency", 200}));
  EXPECT_TRUE(Render(*calvo, Programme()) == Render(*untouched, Programme()));

  ASSERT_TRUE(calvo->Init(2, 32000));
  // All three fall back to 20, so a host that changes the rate has to send its custom values
  // again.
  for (const Setting& setting : custom) EXPECT_EQ(ReadAll(*calvo).at(setting.name), Value(20));
}

TEST(Calvo, RefusesBadBlocksWithTheOutputUntouched) {
  // The outputs start at 0.5 rather than zero, so even a block cleared to silence would count as
  // touched.
  std::vector<Signal> in = Programme(2), out(2, Signal(2 * kBlock, 0.5f)), mono{out[0]};
  const std::vector<Signal> before = out;
  const Technology calvo = MakeCalvo();
  // 512 is two whole blocks and fits the buffers, yet is refused: the suite does not split longer
  // calls.
  for (const uint32_t frames : {0, 255, 512})
    EXPECT_FALSE(calvo->Process(ChannelList(in).data(), ChannelList(out).data(), frames));
  EXPECT_FALSE(calvo->Process(ChannelList(mono).data(), ChannelList(out).data(), kBlock));
  EXPECT_FALSE(calvo->Process(ChannelList(in).data(), ChannelList(mono).data(), kBlock));
  EXPECT_EQ(out, before);
  EXPECT_EQ(mono[0], before[0]);
}

}  // namespace
