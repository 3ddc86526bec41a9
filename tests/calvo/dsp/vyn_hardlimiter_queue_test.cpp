#include "vyn_hardlimiter_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "signals.h"

namespace {

// Envelopes, all at or above 0. Each draws from its own stream of numbers, so that every run is the same.
using Shape = std::function<Signal(size_t frames, std::minstd_rand& random)>;

float Uniform(std::minstd_rand& random) {
  return static_cast<float>(random() - std::minstd_rand::min()) /
         static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
}
size_t RunLength(std::minstd_rand& random, size_t longest) { return 1 + random() % longest; }

Signal Noisy(size_t frames, std::minstd_rand& random) {
  Signal x(frames);
  for (float& sample : x) sample = Uniform(random);
  return x;
}

// Straight runs up or down, each from a new level, some longer than any window.
Signal Ramps(size_t frames, std::minstd_rand& random, float direction) {
  Signal x;
  while (x.size() < frames) {
    const size_t length = RunLength(random, 300);
    const float start = Uniform(random), slope = direction * Uniform(random) / 256;
    for (size_t i = 0; i < length; ++i) x.push_back(std::max(0.0f, start + slope * static_cast<float>(i)));
  }
  x.resize(frames);
  return x;
}

// Four levels, so that equal samples meet near and far apart.
Signal Ties(size_t frames, std::minstd_rand& random) {
  Signal x(frames);
  for (float& sample : x) sample = static_cast<float>(random() % 4) / 4;
  return x;
}

// Level stretches of any length, some of them at the same level as another nearby.
Signal Plateaus(size_t frames, std::minstd_rand& random) {
  Signal x;
  while (x.size() < frames) x.insert(x.end(), RunLength(random, 400), static_cast<float>(random() % 6) / 6);
  x.resize(frames);
  return x;
}

// Clicks over a quiet bed, falling away after each: what the limiter mostly sees.
Signal Clicks(size_t frames, std::minstd_rand& random) {
  Signal x(frames);
  float level = 0;
  for (float& sample : x) {
    level = random() % 97 == 0 ? 0.5f + Uniform(random) : level * 0.97f;
    sample = level + 0.01f * Uniform(random);
  }
  return x;
}

struct NamedShape {
  const char* name;
  Shape shape;
};
const NamedShape kShapes[] = {
    {"noise", Noisy},
    {"rising runs", [](size_t n, std::minstd_rand& r) { return Ramps(n, r, 1); }},
    {"falling runs", [](size_t n, std::minstd_rand& r) { return Ramps(n, r, -1); }},
    {"ties", Ties},
    {"plateaus", Plateaus},
    {"clicks", Clicks},
};

// Against a plain look at every sample of the window that the queue has been shown since it last started
// afresh (the oldest `seen` distances are before that): its largest value, and every sample that no later
// one matches is held. The entries run from old to new, end at the newest sample, and none is smaller than a
// later sample.
testing::AssertionResult HoldsTheRunningMaxima(const LimiterQueue& queue, ConstBlock window, int seen) {
  const int length = static_cast<int>(window.size());
  const int first = length - seen;
  std::vector<float> largestAfter(length + 1, -1.0f);
  for (int d = length - 1; d >= first; --d) largestAfter[d] = std::max(window[d], largestAfter[d + 1]);

  const int peak = queue.peak();
  if (peak < first || peak >= length || window[peak] != largestAfter[first])
    return testing::AssertionFailure()
           << "the peak at distance " << peak << " is not the largest, " << largestAfter[first];

  std::vector<int> entries;
  for (int k = 0; k < queue.entries(); ++k) entries.push_back(queue.distanceOfEntry(k));
  if (entries.back() != length - 1) return testing::AssertionFailure() << "the newest sample is not last";
  for (size_t k = 0; k < entries.size(); ++k) {
    const int d = entries[k];
    if (d < first || (k > 0 && d <= entries[k - 1]))
      return testing::AssertionFailure() << "entry " << k << " at distance " << d << " is out of order";
    if (window[d] < largestAfter[d + 1])
      return testing::AssertionFailure()
             << "entry " << k << " at distance " << d << " is below a later sample";
  }
  for (int d = first; d < length; ++d) {
    if (window[d] > largestAfter[d + 1] && !std::ranges::binary_search(entries, d))
      return testing::AssertionFailure()
             << "the sample at distance " << d << " outranks all later ones but is not held";
  }
  return testing::AssertionSuccess();
}

// Feeds the stream as the limiter does: block by block, each window's newest sample pushed once and the
// clock moved on. Block lengths and window lengths come round in turn; a new window length starts the
// queue afresh.
void Walk(const Signal& stream, const std::vector<int>& lengths, const std::vector<size_t>& blocks,
          const std::string& what) {
  vyn_hardlimiter_queue state;
  int pushed = 0, previousLength = 0;
  size_t at = 0;
  for (size_t round = 0;; ++round) {
    const int length = lengths[round % lengths.size()];
    const size_t block = blocks[round % blocks.size()];
    if (at + block + length > stream.size()) break;
    LimiterQueue queue(state, ConstBlock(stream).subspan(at, length));
    if (length != previousLength) pushed = 0;
    previousLength = length;
    for (size_t i = 0; i < block; ++i) {
      const ConstBlock window = ConstBlock(stream).subspan(at + i, length);
      queue.push(window);
      ++pushed;
      ASSERT_TRUE(HoldsTheRunningMaxima(queue, window, std::min(length, pushed + 1)))
          << what << ", window " << length << ", sample " << at + i;
      queue.tick();
    }
    at += block;
  }
}

const std::vector<size_t> kBlocks{48, 257, 131, 1024, 49, 255, 99};

TEST(LimiterQueue, HoldsTheRunningMaximaOfEveryKindOfEnvelope) {
  uint32_t seed = 1;
  for (const auto& [name, shape] : kShapes) {
    for (const int length :
         {kLimiterMinDelay, kLimiterMinDelay + 1, 150, kLimiterMaxDelay - 1, kLimiterMaxDelay}) {
      std::minstd_rand random(seed++);
      Walk(shape(12000, random), {length}, kBlocks, name);
    }
  }
}

// Past the clock's wrap at 32768 samples.
TEST(LimiterQueue, HoldsTheRunningMaximaForLong) {
  std::minstd_rand random(99);
  Walk(Clicks(80000, random), {kLimiterMaxDelay}, kBlocks, "clicks");
}

TEST(LimiterQueue, StartsAfreshWhenTheWindowChanges) {
  uint32_t seed = 200;
  for (const auto& [name, shape] : kShapes) {
    std::minstd_rand random(seed++);
    Walk(shape(20000, random), {150, kLimiterMinDelay, kLimiterMaxDelay, 61, 239}, kBlocks, name);
  }
}

}  // namespace
