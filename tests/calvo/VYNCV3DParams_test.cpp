// The parameters, through the host's interface.
#include <climits>
#include <set>

#include "calvo_host.h"

namespace {

// A change of one parameter, and the settings under which it can be heard.
struct Change {
  // Given to only one of the two instances compared, after `context`, which both get.
  Setting setting;
  Settings context{};
  // False demands that the sound be identical, not merely close.
  bool heard = true;
};

// Each entry is tried on its own, so one that belongs to a single main technology names it in its
// context. ZN3D Surround Boost Enable appears twice: heard while ZN3D runs, and without effect
// under AMHD.
std::vector<Change> MainTechChanges() {
  const Settings vexa{MainTech("VEXAHD")}, headphone{MainTech("RVHP")};
  const Settings customAudio{{"GRHD Speaker Audio Size", SpeakerSize("Custom Size")}};
  // An analysis size above the audio size is refused, so the audio size is set to 200 here to
  // leave room for the 80 that is tried for the analysis below.
  const Settings customBoth =
      customAudio + Settings{{"GRHD Speaker Analysis Size", SpeakerSize("Custom Size")},
                             {"GRHD Speaker Audio Custom Size", 200}};
  std::vector<Change> changes{
      {MainTech("ZN3D")},
      {{"DialogClarity Enable", 0}},
      {{"DialogClarity Level", 90}},
      {{"Ambira Level", 10}},
      {{"VEXAHD VYN3D Space Level", 20}, vexa},
      {{"VEXAHD VYN3D Center Level", 90}, vexa},
      {{"VEXAHD Focus Level", 90}, vexa},
      {{"Space HPF Enable", 0}},
      {{"Space HPF Cutoff Freq", "VYN_SPACEHPF_CUTOFF_FREQ_800HZ"}},
      {{"Space HPF Custom Freq", 700}, {{"Space HPF Cutoff Freq", "VYN_SPACEHPF_CUTOFF_FREQ_Custom Freq"}}},
      {{"ZN3D Surround Boost Enable", 1}, {MainTech("ZN3D")}},
      {{"ZN3D Surround Boost Enable", 1}, {MainTech("AMHD")}, false},
      {{"RVHP RV Decoder Enable", 0}, headphone},
      {{"RVHP RV Decoder Mode", "VYN_RVD_MUSIC"}, headphone},
      {{"RVHP DialogClarity Enable", 0}, headphone},
      {{"RVHP DialogClarity Level", 90}, headphone},
  };
  // The virtual surround and the headphone renderer each have their own bass enhancement and Definition.
  for (const Settings& tech : {Settings{MainTech("AMHD")}, headphone}) {
    // Fourteen changes for each of the two technologies; a name tried under both counts once in
    // the set of covered names. The reference offset is compared with level independence off in
    // both instances.
    changes.insert(changes.end(),
                   {{{"GRHD Enable", 0}, tech},
                    {{"GRHD Split Analysis Enable", 0}, tech},
                    {{"GRHD Level Independent Enable", 0}, tech},
                    {{"GRHD Compressor Level", 1}, tech},
                    {{"GRHD Mode", "VYN_GRHD_MODE_MONO"}, tech},
                    {{"GRHD Level", 90}, tech},
                    {{"GRHD Speaker Audio Size", SpeakerSize("300HZ")}, tech},
                    {{"GRHD Speaker Analysis Size", SpeakerSize("40HZ")}, tech},
                    {{"GRHD Speaker Audio Custom Size", 200}, tech + customAudio},
                    {{"GRHD Speaker Analysis Custom Size", 80}, tech + customBoth},
                    {{"GRHD Reference Offset", -200}, tech + Settings{{"GRHD Level Independent Enable", 0}}},
                    {{"GRHD Bass Clarity Level", 90}, tech},
                    {{"Definition Enable", 0}, tech},
                    {{"Definition Level", 90}, tech}});
  }
  // An input gain must be heard under its own technology and change nothing under the others. The
  // first of kMainTechs is left out as an owner, but still takes its turn as the running one.
  for (const std::string& own : std::span(kMainTechs).subspan(1))
    for (const std::string& running : kMainTechs)
      changes.push_back({{own + " Input Gain", -120}, {MainTech(running)}, own == running});
  return changes;
}

std::vector<Change> ChainChanges() {
  // Each holds one switch and serves twice: its first element is itself a change to try, and the
  // whole is the context in which that stage's other parameters are heard.
  const Settings levelling{{"LvnHD Enable", 1}}, dialog{{"Parlo Enable", 1}}, geq{{"GEQ Enable", 1}},
      tone{{"Tone Enable", 1}}, volume{{"Master Volume Enable", 1}};
  // Bypass Gain is tried both ways: heard with Process Enable at 0, without effect while
  // processing runs. Input Sample Rate must read back as 96000 yet leave the sound alone.
  return {
      {{"Process Enable", 0}},
      {{"Headroom Gain", -30}},
      {{"Bypass Gain", -60}, {{"Process Enable", 0}}},
      {{"Bypass Gain", -60}, {}, false},
      {{"Link PEQ Enable", 1}, {}, false},  // until the two sides differ
      {levelling[0]},
      {{"LvnHD LKFS", -300}, levelling},
      {{"LvnHD Level Intensity", 100}, levelling},
      {dialog[0]},
      {{"Parlo Clarity Gain", 10}, dialog},
      {{"Parlo Process Gain", 50}, dialog},
      {geq[0]},
      {{"GEQ Input Gain", -120}, geq},
      {{"GEQ 100Hz Gain", 150}, geq},
      {{"GEQ 300Hz Gain", -150}, geq},
      {{"GEQ 1kHz Gain", 53}, geq},
      {{"GEQ 3kHz Gain", -53}, geq},
      {{"GEQ 10kHz Gain", 60}, geq},
      {tone[0]},
      {{"Tone Input Gain", -120}, tone},
      {{"Bass Gain", 12}, tone},
      {{"Treble Gain", -12}, tone},
      {{"HPF Enable", 0}},
      {{"DSGN-HPF Frequency", 300}},
      {{"DSGN-HPF Order", 5}},
      {{"AEQ Enable", 0}, {{"AEQ Bypass Gain", 0}}},
      {{"AEQ Input Gain", -120}},
      {{"AEQ Bypass Gain", -120}, {{"AEQ Enable", 0}}},
      {volume[0]},
      {{"Master Volume Volume Step", 100}, volume},
      {{"Master Volume L/R Balance", -10}, volume},
      {{"Master Volume Output Mute Enable", 1}, volume},
      {{"Hard Limiter Enable", 0}},
      {{"Hard Limiter Output Gain", 120}},
      {{"Hard Limiter Boost Offset", -140}},
      {{"Hard Limiter Delay Length", 60}},
      {{"Hard Limiter Anticlip Enable", 1}},
      {{"Hard Limiter Anticlip Level", 0}, {{"Hard Limiter Anticlip Enable", 1}}},
      {{"Input Sample Rate", 96000}, {}, false},
  };
}

// Five changes for each of 12 bands on two sides, 120 in all, each under a name of its own.
std::vector<Change> PeqChanges() {
  std::vector<Change> changes;
  for (const char* side : {"Left", "Right"}) {
    for (int band = 0; band < 12; ++band) {
      // A band needs both its switch and a gain to be heard, so each of these two is tried with
      // the other in the context, and the remaining three with both.
      const Setting enable{Band(side, band, "Enable"), 1}, gain{Band(side, band, "Gain"), 90};
      changes.insert(changes.end(), {{enable, {gain}},
                                     {gain, {enable}},
                                     {{Band(side, band, "Frequency"), 3000}, {enable, gain}},
                                     {{Band(side, band, "Q Factor"), 400}, {enable, gain}},
                                     {{Band(side, band, "Type"), "DSGN-High Shelf"}, {enable, gain}}});
    }
  }
  return changes;
}

TEST(CalvoParams, EachIsSetAloneReadBackAndHeardWhereItShouldBe) {
  const std::vector<Signal> programme = Programme(24);
  std::set<std::string> covered;
  for (const std::vector<Change>& changes : {MainTechChanges(), ChainChanges(), PeqChanges()}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(change.setting.name);
      const Technology before = MakeCalvo(change.context),
                       after = MakeCalvo(change.context + Settings{change.setting});
      auto expected = ReadAll(*before);
      // Guards the tables above: a value equal to the one already in force would test nothing.
      EXPECT_NE(expected.at(change.setting.name), change.setting.value);
      // The rest of the map stays as `before` reads it, so a change that disturbs another setting
      // fails too.
      expected[change.setting.name] = change.setting.value;
      EXPECT_EQ(ReadAll(*after), expected);

      const StereoSignal a = Render(*before, programme), b = Render(*after, programme);
      // Summed over the two sides, so that a change heard on one of them is enough.
      const double difference = MaxDifference(a.left, b.left) + MaxDifference(a.right, b.right);
      if (change.heard)
        EXPECT_GT(difference, 1e-4);
      else
        EXPECT_EQ(difference, 0);
      covered.insert(change.setting.name);
    }
  }
  // The bands give 120 of these and the other two lists 72. A new parameter needs an entry above
  // as well as a higher count.
  EXPECT_EQ(covered.size(), 192u);  // all but the filter type, which has no value
}

TEST(CalvoParams, AreListedAndStartAtTheirDefaults) {
  const Technology calvo = CreateTechnology("VYN Calvo");
  const VYNParamDesc* list = nullptr;
  // An assertion rather than an expectation, because the list is indexed below and has to be
  // there.
  ASSERT_EQ(calvo->GetParameterList(&list), 193);

  struct Listed {
    int index;
    std::string name;
    int32_t min, max;
    float scale;
  };
  // A sample that pins the order as well as the ranges. Rows 76 and 191 are the Q Factor of the
  // first and the last band: 115 apart, which is 23 bands of five parameters.
  for (const Listed& expected :
       std::vector<Listed>{{0, "CV3D-Process Enable", 0, 1, 1},
                           {1, "CV3D-Headroom Gain", -420, 0, 10},
                           {15, "CV3D-Parlo Process Gain", 50, 300, 100},
                           {53, "CV3D-Bass Gain", -12, 12, 1},
                           {70, "CV3D-Input Sample Rate", 0, 9999999, 1},
                           {71, "CV3D-DSGN-HPF Frequency", 20, 500, 1},
                           {76, "CV3D-Left DSGN-Peq Band 0 Q Factor", 50, 1600, 100},
                           {191, "CV3D-Right DSGN-Peq Band 11 Q Factor", 50, 1600, 100}}) {
    const VYNParamDesc& param = list[expected.index];
    EXPECT_EQ(std::tie(param.name, param.min, param.max, param.scale),
              std::tie(expected.name, expected.min, expected.max, expected.scale));
  }

  std::map<std::string, Value> defaults;
  // std::size counts the terminating zero too, giving 5, which is just the length of the prefix
  // "CV3D-": "CV3D-Bass Gain" becomes "Bass Gain". A parameter with names for its values defaults
  // to one of those names, the others to a number.
  for (const VYNParamDesc& param : std::span(list, 193))
    defaults[param.name + std::size("CV3D")] =
        param.enumCount ? Value(param.enumNames[param.def]) : Value(param.def);
  defaults.erase("Custom Filter Type");
  defaults["Bypass Gain"] = 0;  // its listed +1 dB is more than the suite takes
  EXPECT_EQ(ReadAll(*calvo), defaults);
}

// A refusal has to be complete: the call fails, the settings read as in an untouched instance, the
// sound is equal to that instance's, and a valid value is still taken afterwards.
TEST(CalvoParams, ARefusedValueChangesNeitherSettingsNorSound) {
  // Numbers beyond a limit, such as 301 for Parlo Process Gain with its range of 50 to 300, stand
  // beside the extremes of int and values of the wrong kind, such as the text "-6" for a gain.
  const Settings refused{{"Headroom Gain", 1},
                         {"Bypass Gain", 10},
                         {"AMHD Input Gain", 1},
                         {"LvnHD LKFS", -610},
                         {"Parlo Process Gain", 301},
                         {"GRHD Level", -1},
                         {"GRHD Reference Offset", 181},
                         {"GRHD Speaker Audio Custom Size", 22857},
                         {"Ambira Level", 101},
                         {"RVHP DialogClarity Level", 101},
                         {"Space HPF Custom Freq", 24000},
                         {"GEQ Input Gain", 1},
                         {"GEQ 1kHz Gain", 151},
                         {"GEQ 10kHz Gain", -151},
                         {"Tone Input Gain", INT_MAX},
                         {"Tone Input Gain", 7600},
                         {"Bass Gain", 13},
                         {"Treble Gain", -13},
                         {"AEQ Input Gain", 1},
                         {"AEQ Bypass Gain", 1},
                         {"Master Volume Volume Step", 101},
                         {"Master Volume Volume Step", -1},
                         {"Master Volume L/R Balance", 11},
                         {"Master Volume L/R Balance", INT_MIN},
                         {"Hard Limiter Output Gain", 121},
                         {"Hard Limiter Boost Offset", INT_MAX},
                         {"Hard Limiter Delay Length", 59},
                         {"Hard Limiter Delay Length", 241},
                         {"Hard Limiter Anticlip Level", 1},
                         {"Custom Filter Type", "IirOnly"},
                         {"DSGN-HPF Order", 7},
                         {"Process Enable", ""},
                         {"Tone Input Gain", "-6"},
                         {"Link PEQ Enable", "1"},
                         {Band("Left", 0, "Gain"), "3"}};
  // The reference offset and the boosts are what a half-applied record would disturb.
  const Settings context{{"GRHD Level Independent Enable", 0},
                         {"GRHD Reference Offset", -120},
                         {"GRHD Speaker Audio Size", SpeakerSize("Custom Size")},
                         {"GEQ Enable", 1},
                         {"Space HPF Cutoff Freq", "VYN_SPACEHPF_CUTOFF_FREQ_Custom Freq"},
                         {"Space HPF Custom Freq", 500},
                         {"Hard Limiter Boost Offset", -300}};
  for (const int32_t volumeEnable : {0, 1}) {
    const Settings settings = context + Settings{{"Master Volume Enable", volumeEnable}};
    const Technology untouched = MakeCalvo(settings);
    const StereoSignal expected = Render(*untouched, Programme());
    for (const Setting& setting : refused) {
      SCOPED_TRACE(setting.name);
      // A fresh instance for each value, since the comparison is with a rendering from the start.
      const Technology calvo = MakeCalvo(settings);
      EXPECT_FALSE(Set(*calvo, setting));
      EXPECT_EQ(ReadAll(*calvo), ReadAll(*untouched));
      EXPECT_TRUE(Render(*calvo, Programme()) == expected);
      EXPECT_TRUE(Set(*calvo, {"Definition Level", 50}));
    }
  }
}

// The steps act on one instance in turn, so their order matters.
TEST(CalvoParams, SomeValuesAreAdjustedOrTakenBeyondTheListedRange) {
  struct Step {
    Setting setting;
    bool accepted;
    Value readBack;
  };
  const std::string audio = "GRHD Speaker Audio Size", analysis = "GRHD Speaker Analysis Size",
                    customAudio = "GRHD Speaker Audio Custom Size",
                    customAnalysis = "GRHD Speaker Analysis Custom Size";
  const Technology calvo = MakeCalvo();
  // A refusal can still move a setting. The audio custom size stands at 150 when 10 is refused,
  // and then reads 20, the analysis size that the step before left. Refusing 14000 leaves 13700 in
  // place: 1.701 * 14000 + 283.5 is 24097.5, above 24000, whereas 13700 gives 23587.2.
  for (const Step& step : std::vector<Step>{
           {{audio, SpeakerSize("40HZ")}, false, SpeakerSize("60HZ")},
           {{audio, SpeakerSize("150HZ")}, true, SpeakerSize("150HZ")},
           {{analysis, SpeakerSize("400HZ")}, false, SpeakerSize("150HZ")},
           {{analysis, SpeakerSize("Custom Size")}, true, SpeakerSize("Custom Size")},
           {{customAudio, 150}, true, 150},
           {{customAnalysis, 200}, false, 150},
           {{customAnalysis, 5}, true, 20},
           {{customAudio, 10}, false, 20},
           {{customAudio, 13700}, true, 13700},  // its all-pass, at 1.701 f + 283.5, is just below 24 kHz
           {{customAudio, 14000}, false, 13700},
           {{"Space HPF Custom Freq", 5}, true, 20},
           {{"Process Enable", 5}, true, 1},
           {{"RVHP RV Decoder Enable", 5}, true, 5},
           {{"Headroom Gain", -500}, true, -500},
           {{"Tone Input Gain", 60}, true, 60},
       }) {
    EXPECT_EQ(Set(*calvo, step.setting), step.accepted) << step.setting.name;
    EXPECT_EQ(ReadAll(*calvo).at(step.setting.name), step.readBack) << step.setting.name;
  }
}

TEST(CalvoParams, TheLinkMakesTheRightEqualiserFollowTheLeft) {
  const Technology calvo =
      MakeCalvo(kTransparent + Settings{{Band("Left", 2, "Enable"), 1}, {Band("Left", 2, "Gain"), 60}});
  const Signal tone = Sine(200, 48000, 32 * kBlock, 0.1);
  // Works on the same instance each time, so a call builds on the settings before it. An ASSERT in
  // a lambda leaves only the lambda: the later calls still run.
  const auto expectGains = [&](const Setting& setting, double leftDb, double rightDb) {
    ASSERT_TRUE(Set(*calvo, setting));
    const StereoSignal out = Render(*calvo, {tone, tone});
    // The tone's peak is 0.1, so the quotient is the gain alone; the first half is dropped to let
    // the filters settle after the change.
    EXPECT_NEAR(Db(Peak(SecondHalf(out.left)) / 0.1), leftDb, 0.05) << setting.name;
    EXPECT_NEAR(Db(Peak(SecondHalf(out.right)) / 0.1), rightDb, 0.05) << setting.name;
  };
  expectGains({"Link PEQ Enable", 0}, 6, 0);
  expectGains({"Link PEQ Enable", 1}, 6, 6);
  // Accepted, but without effect while the link holds.
  expectGains({Band("Right", 2, "Gain"), -90}, 6, 6);
  expectGains({Band("Left", 2, "Gain"), 30}, 3, 3);
  EXPECT_EQ(ReadAll(*calvo).at(Band("Right", 2, "Gain")), Value(30));
  // Breaking the link leaves the right side with the copied 3 dB, not with the -9 dB asked for
  // earlier.
  expectGains({"Link PEQ Enable", 0}, 3, 3);
  expectGains({Band("Right", 2, "Gain"), -90}, 3, -9);
}

}  // namespace
