/*
 * Drives a SampleTechnology through the IVYNDSP interface and compares what comes back with the
 * variants its utility holds, the lines a DebugCapture collects and the samples written to the
 * output. Parameters go in and out by name as scaled integers, while the variants behind them may
 * be real, integer or text. Block tests hand over lists of channels, and what happens to a block
 * depends on the Init calls made before it. gtest builds a new fixture for each test, so just the
 * order of calls inside a test matters.
 */
#include "VYNTech_UtilBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <locale>
#include <optional>
#include <span>

#include "debug_capture.h"
#include "heap_watch.h"
#include "sample_utility.h"
#include "technology.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct Adapter : testing::Test {
  std::optional<int32_t> Get(const char* name) {
    // A value that GetParameter can leave in place: the call on S-Path succeeds without writing,
    // so -777 comes out, whereas a refusal gives nullopt.
    int32_t value = -777;
    return dsp.GetParameter(name, &value) ? std::optional(value) : std::nullopt;
  }

  // One block from `in` to `out`, which is blanked first.
  bool Run(uint32_t frames = SampleUtility::kBlockFrames) {
    // No input sample is -1, so after the call a -1 in `out` marks a sample that nobody wrote. The
    // temporary channel lists live until the whole return expression ends, which is long enough
    // for Process.
    out = blank;
    return dsp.Process(ChannelList(in).data(), ChannelList(out).data(), frames);
  }

  SampleTechnology technology;
  IVYNDSP& dsp = technology;
  // An alias of the utility's own storage, so a test can check what was stored, or plant a value,
  // without passing through the adapter. It must be declared after `technology`, which it refers
  // to.
  std::vector<VYNTechVariant>& values = technology.utility.values;
  std::vector<Signal> in{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const std::vector<Signal> blank{3, Signal(4, -1.0f)};
  // The third channel stays blank, because a block that the utility processes yields two output
  // channels here; a plain copy fills three.
  const std::vector<Signal> doubled{{2, 4, 6, 8}, {10, 12, 14, 16}, blank[2]};
  std::vector<Signal> out = blank;
};

TEST_F(Adapter, ReportsVersionsAndSizes) {
  const std::pair<const char*, uint32_t> versions[] = {{"1.4.6.9", 0x01040609},   {"2.5", 0x02050000},
                                                       {"1.2.3.4.5", 0x01020304}, {"0.0.0.258", 0x102},
                                                       {"3.x.1", 0x03000000},     {"", 0}};
  for (const auto& [text, packed] : versions) EXPECT_EQ(SampleTechnology(text).GetVersion(), packed) << text;
  EXPECT_EQ(dsp.GetLibVersion(), 0x01040600u);
  EXPECT_EQ(dsp.GetBlockSize(), 4u);
  EXPECT_EQ(dsp.GetReservedInfo(), 0u);
  EXPECT_EQ(dsp.Reserved7(), 0);
  EXPECT_FALSE(dsp.Reserved12());
  EXPECT_EQ(dsp.Reserved13(), 0);
}

TEST_F(Adapter, DescribesEachSortOfParameterInIntegers) {
  using Row = std::tuple<std::string, uint32_t, int32_t, int32_t, int32_t, float>;
  // The limits and the default are real values times the scale: S-Level runs from -42.0 to 0 and
  // is listed as -420 to 0 at scale 10. For an enumeration they are item indices, except that
  // S-Stray's default of 5 matches no item and is passed on as it is.
  const std::vector<Row> expected = {
      // name, kind, min, max, default, scale
      {"S-Level", VYN_PARAM_KIND_FLOAT_STEPS, -420, 0, -90, 10},
      {"S-Volume", VYN_PARAM_KIND_FLOAT_CENTI, 25, 1600, 100, 100},
      {"S-Trim", VYN_PARAM_KIND_INT_FLAGGED, -12, 12, 2, 1},
      {"S-Mode", VYN_PARAM_KIND_ENUM, 0, 1, 1, 1},
      {"S-Stray", VYN_PARAM_KIND_ENUM, 0, 1, 5, 1},
      {"S-Path", VYN_PARAM_KIND_INT, 0, 1, 0, 1},
      {"S-Coarse", VYN_PARAM_KIND_INT, -5, INT32_MAX, 0, 1},
      {"S-Fine", VYN_PARAM_KIND_FLOAT_STEPS, -32, 32, 0, 4},
      {"S-Count", VYN_PARAM_KIND_INT, 0, INT32_MAX, 7, 1},
  };
  const VYNParamDesc* list = nullptr;
  const size_t count = dsp.GetParameterList(&list);
  std::vector<Row> described;
  for (const VYNParamDesc& desc : std::span(list, count)) {
    described.emplace_back(desc.name, desc.kind, desc.min, desc.max, desc.def, desc.scale);
    if (desc.kind == VYN_PARAM_KIND_ENUM)
      EXPECT_THAT(std::vector<std::string>(desc.enumNames, desc.enumNames + desc.enumCount),
                  ElementsAre("S-One", "S-Four", "S-Eight"));
    else
      EXPECT_EQ(desc.enumNames, nullptr);
  }
  EXPECT_EQ(described, expected);
}

TEST_F(Adapter, ConvertsAndLogsWhatTheHostSets) {
  // Exercises a stored type that differs from the described one: -11 at scale 4 is -2.75, the
  // integer variant keeps -2, and reading multiplies back to -8.
  values[SampleUtility::kFine] = Int(0);  // a real-valued row that its utility keeps as an integer
  // Setting divides by the scale and does not clamp: 1 becomes 0.01 for S-Volume although its
  // listed minimum is 25. The count of 16777217 is 2^24 + 1, which a float cannot represent, so it
  // would come back changed if integers took a detour through float.
  const struct {
    const char* name;
    int32_t index, set;
    VYNTechVariant stored;
    int32_t readBack;
    const char* line;
  } cases[] = {
      {"S-Level", 0, -95, Float(-9.5f), -95, "Set [0]\tLevel = -9.5f \n"},
      {"S-Volume", 1, 300, Float(3), 300, "Set [1]\tVolume = 3f \n"},
      {"S-Volume", 1, 2000000000, Float(2e7f), 2000000000, "Set [1]\tVolume = 2e+07f \n"},
      {"S-Volume", 1, 1, Float(0.01f), 1, "Set [1]\tVolume = 0.01f \n"},
      {"S-Trim", 2, -3, Int(-3), -3, "Set [2]\tTrim = -3\n"},
      {"S-Coarse", 6, 5, Float(5), 5, "Set [6]\tCoarse = 5f \n"},
      {"S-Fine", 7, -11, Int(-2), -8, "Set [7]\tFine = -2\n"},
      {"S-Count", 8, 16777217, Int(16777217), 16777217, "Set [8]\tCount = 16777217\n"},
  };
  DebugCapture log;
  for (const auto& c : cases) {
    EXPECT_TRUE(dsp.SetParameter(c.name, c.set)) << c.name;
    EXPECT_EQ(values[c.index], c.stored) << c.name;
    EXPECT_EQ(Get(c.name), c.readBack) << c.name;
    // Exactly one line per turn also shows that the reading above logs nothing.
    EXPECT_THAT(log.Take(), ElementsAre(c.line));
  }
}

TEST_F(Adapter, LogsTheSameInAnyLocale) {
  struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  DebugCapture log;
  // The locale object takes ownership of the facet. The global locale belongs to the whole
  // process, so it is put back before the check and later tests see the old one.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
  dsp.SetParameter("S-Volume", 150);
  std::locale::global(before);
  EXPECT_THAT(log.Take(), ElementsAre("Set [1]\tVolume = 1.5f \n"));
}

TEST_F(Adapter, ReadsBackEveryValueThatWasSet) {
  for (const char* name : {"S-Level", "S-Volume"})
    for (int32_t value = -1600; value <= 1600; ++value) {
      // Tenths and hundredths mostly have no exact binary form, so reading has to round to the
      // integer that was set; truncation could land one off. ASSERT stops at the first mismatch
      // instead of reporting thousands.
      ASSERT_TRUE(dsp.SetParameter(name, value));
      ASSERT_EQ(Get(name), value) << name;
    }
}

TEST_F(Adapter, SaturatesWhatAnIntegerCannotHold) {
  const std::pair<float, int32_t> cases[] = {{1e30f, INT32_MAX}, {-INFINITY, INT32_MIN}, {NAN, 0}};
  for (const auto& [stored, read] : cases) {
    // Planted directly, since no int32_t divided by the scale reaches these values. Converting
    // them to an integer with a plain cast would be undefined in C++.
    values[SampleUtility::kLevel] = Float(stored);
    EXPECT_EQ(Get("S-Level"), read) << stored;
  }
}

TEST_F(Adapter, SetsAndReadsAnEnumerationBySymbol) {
  DebugCapture log;
  const char* symbol = nullptr;
  EXPECT_TRUE(dsp.SetParameterString("S-Mode", "S-Eight"));
  EXPECT_TRUE(dsp.GetPS2Value("S-Mode", &symbol));
  // S-Stray holds 5, which no symbol stands for, so the call fails, yet its log line is still
  // written. It follows the successful call so that the next check also shows `symbol` left alone.
  EXPECT_FALSE(dsp.GetPS2Value("S-Stray", &symbol));
  EXPECT_STREQ(symbol, "S-Eight");
  EXPECT_THAT(log.Take(), ElementsAre("Set [3]\tMode = S-Eight\n", "Get PS2 Value 3\tMode = 8\n",
                                      "Get PS2 Value 4\tStray = 5\n"));
}

TEST_F(Adapter, HandsOverTextsCutTo254Characters) {
  DebugCapture log;
  const std::string cut(254, 'p');
  EXPECT_TRUE(dsp.SetParameterString("S-Path", std::string(255, 'p').c_str()));
  EXPECT_THAT(log.Take(), ElementsAre("Set [5]\tPath = " + cut + "\n"));
  // An integer sent to a text parameter is accepted but ignored: the cut text stays, and the
  // reading below succeeds without delivering a number.
  EXPECT_TRUE(dsp.SetParameter("S-Path", 1));
  EXPECT_EQ(values[SampleUtility::kPath], String(cut));
  EXPECT_EQ(Get("S-Path"), -777);

  EXPECT_TRUE(dsp.SetParameterString("S-Path", nullptr));
  EXPECT_EQ(values[SampleUtility::kPath], String(""));
}

TEST_F(Adapter, RefusesWrongRequestsAndChangesNothing) {
  const auto before = values;
  DebugCapture log;
  const char* symbol = nullptr;
  // Names must match in full and in case. The element type is spelled out because the list mixes
  // literals with nullptr.
  for (const char* name : std::initializer_list<const char*>{"s-level", "S-Leve", "", nullptr}) {
    EXPECT_FALSE(dsp.SetParameter(name, 1));
    EXPECT_FALSE(dsp.SetParameterString(name, "S-One"));
    EXPECT_FALSE(Get(name));
    EXPECT_FALSE(dsp.GetPS2Value(name, &symbol));
  }
  EXPECT_FALSE(dsp.SetParameter("S-Mode", 1));
  EXPECT_FALSE(Get("S-Mode"));
  EXPECT_FALSE(dsp.GetPS2Value("S-Trim", &symbol));
  EXPECT_FALSE(dsp.SetParameterString("S-Mode", "One"));
  EXPECT_FALSE(dsp.SetParameterString("S-Mode", nullptr));
  EXPECT_FALSE(dsp.GetParameter("S-Trim", nullptr));
  EXPECT_FALSE(dsp.GetPS2Value("S-Mode", nullptr));
  // Without a place for the list, the count is still returned.
  EXPECT_EQ(dsp.GetParameterList(nullptr), SampleUtility::kOwnCount);
  EXPECT_THAT(log.Take(), IsEmpty());

  EXPECT_FALSE(dsp.SetParameterString("S-Trim", "3"));
  EXPECT_THAT(log.Take(), ElementsAre("Set [2]\tTrim = 3\n")) << "the utility's refusal comes after the line";
  EXPECT_EQ(values, before);
}

TEST_F(Adapter, LetsNoExceptionOut) {
  // Must come before the hook, which makes Init itself fail. It also puts the adapter past the
  // state in which blocks are merely copied.
  ASSERT_TRUE(dsp.Init(2, 48000));
  technology.utility.onHook = [](const std::string&) { throw std::bad_alloc(); };
  const char* symbol = nullptr;
  EXPECT_FALSE(dsp.SetParameter("S-Trim", 1));
  EXPECT_FALSE(dsp.SetParameterString("S-Mode", "S-One"));
  EXPECT_FALSE(Get("S-Trim"));
  EXPECT_FALSE(dsp.GetPS2Value("S-Mode", &symbol));
  EXPECT_FALSE(dsp.Init(2, 48000));
  EXPECT_FALSE(Run());
}

TEST_F(Adapter, CopiesByChannelIndexBeforeInit) {
  // Two rings in different orders. Channel 2 has no output, and channel 3 has no samples.
  VYNChannelNode inputs[4] = {{in[2].data(), 2, &inputs[1]},
                              {in[0].data(), 0, &inputs[2]},
                              {nullptr, 3, &inputs[3]},
                              {in[1].data(), 1, &inputs[0]}};
  // Index 3 writes to out[2], but the input node with that index has no samples, so out[2] stays
  // blank. Three frames are asked for, which leaves the fourth sample of the copied channels at
  // -1.
  VYNChannelNode outputs[3] = {
      {out[1].data(), 1, &outputs[1]}, {out[2].data(), 3, &outputs[2]}, {out[0].data(), 0, &outputs[0]}};
  EXPECT_TRUE(dsp.Process(nullptr, outputs, 3));
  EXPECT_TRUE(dsp.Process(inputs, nullptr, 3));
  EXPECT_TRUE(dsp.Process(inputs, outputs, 3));
  EXPECT_THAT(out, ElementsAre(Signal{1, 2, 3, -1}, Signal{5, 6, 7, -1}, blank[2]));
}

TEST_F(Adapter, ProcessesAccordingToTheInitsSoFar) {
  // A refused Init keeps an earlier accepted state: after 6 channels at 48000 the refusal at 1234
  // still doubles, and after 1 channel at 44100 it still copies. With no accepted Init before, a
  // refused one with 2 channels makes blocks fail, while one with 1 channel copies.
  const struct {
    uint32_t channels, rate;
    bool accepted, processes;
    std::vector<Signal> output;
  } steps[] = {
      {2, 1234, false, false, blank},  {1, 1234, false, true, in}, {6, 48000, true, true, doubled},
      {1, 1234, false, true, doubled}, {1, 44100, true, true, in}, {2, 1234, false, true, in},
  };
  // 200 at scale 100 is a gain of 2, which tells processed blocks from copied ones.
  dsp.SetParameter("S-Volume", 200);
  for (const auto& step : steps) {
    SCOPED_TRACE(&step - steps);
    EXPECT_EQ(dsp.Init(step.channels, step.rate), step.accepted);
    EXPECT_EQ(Run(), step.processes);
    EXPECT_EQ(out, step.output);
  }
}

TEST_F(Adapter, ReportsARefusedBlock) {
  ASSERT_TRUE(dsp.Init(2, 48000));
  EXPECT_FALSE(Run(3));
  // Null lists are fine before Init, but an initialised adapter refuses them.
  EXPECT_FALSE(dsp.Process(nullptr, nullptr, 4));
  in.resize(1);
  EXPECT_FALSE(Run());
  EXPECT_EQ(out, blank);
}

TEST_F(Adapter, ProcessesInItsOwnFloatModeWithoutAllocating) {
  ASSERT_TRUE(dsp.Init(2, 48000));
  // Below the smallest normal float, about 1.18e-38, so it becomes zero only where subnormals are
  // flushed.
  in[0][0] = 1e-40f;
  // Built before the watch starts, because these vectors allocate; Run would build them inside the
  // measured stretch.
  auto inputs = ChannelList(in), outputs = ChannelList(out);
  std::feclearexcept(FE_ALL_EXCEPT);
  const HeapWatch heap;
  EXPECT_TRUE(dsp.Process(inputs.data(), outputs.data(), 4));
  EXPECT_EQ(heap.Allocations(), 0u);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  EXPECT_EQ(out[0][0], 0.0f);
  // If the flushing mode were still on, this comparison could itself read the input as zero and
  // fail.
  EXPECT_GT(in[0][0], 0.0f) << "the host has its subnormal numbers back";
}

}  // namespace
