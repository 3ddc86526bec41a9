// What a host may rely on from either technology, whatever it sends: through the shared library.

#include <gmock/gmock.h>
#include <xmmintrin.h>

#include <cmath>
#include <random>
#include <thread>

#include "heap_watch.h"
#include "measure.h"
#include "ready_technology.h"

namespace {

// 48128 frames: a second at 48000 Hz is 187.5 blocks of 256, rounded up to 188 whole ones.
constexpr size_t kSecond = 188 * 256;

// The two channels differ, yet the same arguments give the same samples again. Tests rely on that
// when they compare an input with a fresh Music() or render a reference later.
std::vector<Signal> Music(size_t frames, double amplitude = 0.25) {
  return {Noise(frames, amplitude, 1), Noise(frames, amplitude, 2)};
}

bool IsNormalOrZero(const StereoSignal& x) {
  // std::isnormal is false for zero as well as for subnormals, infinities and NaN, so zero has to
  // be let through separately.
  const auto sound = [](float sample) { return sample == 0 || std::isnormal(sample); };
  return std::all_of(x.left.begin(), x.left.end(), sound) &&
         std::all_of(x.right.begin(), x.right.end(), sound);
}

void SetAtRandom(IVYNDSP& technology, std::mt19937& random) {
  const VYNParamDesc* list = nullptr;
  const int32_t count = technology.GetParameterList(&list);
  // Half the time one of the first 73, or the suite's 120 band parameters would crowd out the others.
  const VYNParamDesc& p = list[random() % (random() % 2 ? count : std::min(count, 73))];
  if (p.kind == VYN_PARAM_KIND_ENUM) {
    technology.SetParameterString(p.name, p.enumNames[random() % p.enumCount]);
    return;
  }
  // The two limits and a value between them are equally likely, so the ends of a range come up in
  // at least two draws of three. The distribution needs min <= max in each published range.
  const int32_t values[] = {p.min, p.max, std::uniform_int_distribution(p.min, p.max)(random)};
  technology.SetParameter(p.name, values[random() % 3]);
}

class EachTechnology : public testing::TestWithParam<const char*> {
 protected:
  // The suite gets every module and one of its main technologies; the virtualiser has one form.
  static Technology Make(const char* mainTech = "ZN3D") {
    // The virtualiser ignores mainTech, so a loop over kMainTechs repeats the same set-up for it.
    return std::string_view(GetParam()) == "Suite" ? SuiteWithEverything(mainTech) : VirtualiserInRoom(2, 3);
  }
  static constexpr const char* kMainTechs[] = {"VEXAHD", "AMHD", "ZN3D", "RVHP"};
};

INSTANTIATE_TEST_SUITE_P(, EachTechnology, testing::Values("Suite", "Virtualiser"),
                         [](const auto& test) { return test.param; });

TEST_P(EachTechnology, ProcessTouchesOnlyItsOutputBlock) {
  constexpr float kGuard = 12345.0f;
  // All exceptions masked, rounding upwards, and neither flush-to-zero nor denormals-are-zero set.
  // The sticky exception flags are clear too, and they are part of the register, so Process must
  // put back the flags its arithmetic raises as well as the modes.
  constexpr unsigned kHostMode = _MM_MASK_MASK | _MM_ROUND_UP;
  for (const char* mainTech : kMainTechs) {
    const Technology technology = Make(mainTech);
    const uint32_t frames = technology->GetBlockSize();
    // Sixteen guard samples stand on either side of each output block, and the nodes point 16
    // samples in. A write just before or just after the block changes a guard.
    std::vector<Signal> input = Music(frames), output(2, Signal(frames + 32, kGuard));
    auto in = ChannelList(input), out = ChannelList(output, 16);

    const unsigned ownMode = _mm_getcsr();
    const HeapWatch heap;
    _mm_setcsr(kHostMode);
    bool accepted = true;
    // &= does not short-circuit, so all four blocks run even if one is refused.
    for (int block = 0; block < 4; ++block) accepted &= technology->Process(in.data(), out.data(), frames);
    const unsigned modeAfter = _mm_getcsr();
    _mm_setcsr(ownMode);

    // Read before the expectations below, which build signals of their own and so allocate.
    EXPECT_EQ(heap.Allocations(), 0u);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(modeAfter, kHostMode);
    EXPECT_EQ(input, Music(frames));
    for (const Signal& channel : output) {
      EXPECT_THAT(Signal(channel.begin(), channel.begin() + 16), testing::Each(kGuard));
      EXPECT_THAT(Signal(channel.end() - 16, channel.end()), testing::Each(kGuard));
    }
  }
}

// A list whose last node leads back to a later node than the first has no end, and is refused whether or
// not the channels come before its loop, before Init as after. Lists that end still play. A walk round a
// loop for ever would hang this test; ctest stops it after a few seconds.
TEST_P(EachTechnology, RefusesAChannelListThatLoopsBackPastItsFirstNode) {
  const Technology initialised = Make(), uninitialised = CreateTechnology(initialised->GetName());
  const uint32_t frames = initialised->GetBlockSize();
  std::vector<Signal> samples = Music(frames), output(2, Signal(frames));
  samples.push_back(Signal(frames));
  output.push_back(Signal(frames));
  const auto looping = [&](std::vector<Signal>& channels, uint32_t firstChannel) {
    // The links point into the vector's own buffer. Returning the local moves it or elides the
    // copy, so they stay valid; a copied vector would still link to the old nodes. With three
    // nodes the walk goes 0, 1, 2, 1, 2 and so on.
    std::vector<VYNChannelNode> nodes = ChannelList(channels);
    for (VYNChannelNode& node : nodes) node.channel += firstChannel;
    nodes.back().next = &nodes[1];
    return nodes;
  };
  for (IVYNDSP* technology : {uninitialised.get(), initialised.get()}) {
    std::vector<VYNChannelNode> in = ChannelList(samples), out = ChannelList(output);
    for (const uint32_t firstChannel : {0u, 7u}) {
      SCOPED_TRACE(testing::Message() << "channels from " << firstChannel);
      std::vector<VYNChannelNode> loopIn = looping(samples, firstChannel),
                                  loopOut = looping(output, firstChannel);
      EXPECT_FALSE(technology->Process(loopIn.data(), out.data(), frames));
      EXPECT_FALSE(technology->Process(in.data(), loopOut.data(), frames));
      EXPECT_FALSE(technology->Process(loopIn.data(), loopOut.data(), frames));
    }
    EXPECT_TRUE(technology->Process(in.data(), out.data(), frames));
    // A ring closed at the first node counts as a list that ends, so both lists still play once
    // their last nodes lead back to the front.
    in.back().next = &in.front();
    out.back().next = &out.front();
    EXPECT_TRUE(technology->Process(in.data(), out.data(), frames));
  }

  // Before Init every node is visited: lists of any length, ending or led back to any of their nodes.
  for (size_t length = 1; length <= 40; ++length) {
    std::vector<VYNChannelNode> nodes(length);
    for (size_t back = 0; back <= length; ++back) {
      // Every node is written afresh for each value of back, which also undoes the loop of the
      // previous round. The sample pointers stay null, so before Init a call has to get by without
      // touching samples.
      for (size_t i = 0; i < length; ++i)
        nodes[i] = {nullptr, static_cast<uint32_t>(i), i + 1 < length ? &nodes[i + 1] : nullptr};
      if (back < length) nodes.back().next = &nodes[back];
      // For three nodes, back 0 is a ring and back 3 a list ended by null, both accepted; back 1
      // and 2 loop past the first node and are refused.
      EXPECT_EQ(uninitialised->Process(nodes.data(), nodes.data(), frames), back == 0 || back == length)
          << length << " nodes, the last leading back to node " << back;
    }
  }
}

TEST_P(EachTechnology, StaysFiniteAndNormalUnderAnyPublishedSetting) {
  // One object lives through all 600 rounds, so settings pile up to 2400 changes and meet in
  // combinations. The fixed seed makes a failing round repeat.
  const Technology technology = Make();
  const std::vector<Signal> inputs[] = {Music(2048, 1.0), Music(2048, 1e-3), Music(2048, 0.0)};
  std::mt19937 random(1);
  for (int round = 0; round < 600; ++round) {
    for (int change = 0; change < 4; ++change) SetAtRandom(*technology, random);
    ASSERT_TRUE(IsNormalOrZero(Render(*technology, inputs[random() % 3]))) << "round " << round;
  }
}

TEST_P(EachTechnology, DiesAwayWithoutSubnormals) {
  for (const char* mainTech : kMainTechs) {
    const Technology technology = Make(mainTech);
    // Full-scale noise first fills the filters and delays; the ten silent seconds after it let
    // them decay through the range where subnormals would appear. Only the last five seconds must
    // lie below 1e-9, which is -180 dB.
    Render(*technology, Music(kSecond, 1.0));
    const StereoSignal tail = Render(*technology, Music(10 * kSecond, 0.0));
    EXPECT_TRUE(IsNormalOrZero(tail)) << mainTech;
    EXPECT_LT(Peak(SecondHalf(tail.left)), 1e-9) << mainTech;
  }
}

TEST_P(EachTechnology, RecoversItsLevelAfterWildSamples) {
  std::vector<Signal> wild = Music(8 * kSecond);
  const float samples[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
  // The index picks the channel by i % 2 and the value by i % 5. As 2 and 5 share no factor, both
  // channels receive all five values, 50 times each, within the 500 frames after the first second.
  for (size_t i = 0; i < 500; ++i) wild[i % 2][kSecond + i] = samples[i % 5];
  for (const char* mainTech : kMainTechs) {
    const StereoSignal hit = Render(*Make(mainTech), wild);
    const StereoSignal spared = Render(*Make(mainTech), Music(8 * kSecond));
    EXPECT_TRUE(IsNormalOrZero(hit)) << mainTech;
    // Compares only the last of the eight seconds, more than five seconds after the final wild
    // sample. A NaN kept in a feedback path would still be there.
    EXPECT_NEAR(Db(Rms(Samples(hit.left).last(kSecond))), Db(Rms(Samples(spared.left).last(kSecond))), 1.0)
        << mainTech;
  }
}

TEST_P(EachTechnology, TwoObjectsOnTwoThreadsSoundAsEachDoesAlone) {
  const std::vector<Signal> loud = Music(4 * kSecond, 0.9), quiet = Music(4 * kSecond, 0.01);
  const Technology first = Make(), second = Make();
  StereoSignal fromFirst;
  // The thread alone writes fromFirst, which is read only after join. The references are rendered
  // afterwards by new objects, one at a time, and must match sample for sample; state shared
  // between objects would let the loud and quiet signals disturb each other.
  std::thread other([&] { fromFirst = Render(*first, loud); });
  const StereoSignal fromSecond = Render(*second, quiet);
  other.join();
  EXPECT_TRUE(fromFirst == Render(*Make(), loud));
  EXPECT_TRUE(fromSecond == Render(*Make(), quiet));
}

}  // namespace
