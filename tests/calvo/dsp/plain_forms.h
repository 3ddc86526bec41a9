// The suite's filters as their equations read, one sample of one channel at a time, and the means to hold a
// module's vector path to them: blocks of uneven lengths, and a comparison of every bit.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "module_driver.h"
#include "vyn_biquad.h"

// Runs `check` with each kind of vector kernel that this processor has, the plain one first.
void ForEachLaneKernel(const std::function<void()>& check);

// Every remainder by four, lengths below the fill of a pipeline of sections, and a whole block of the suite.
inline constexpr std::array<size_t, 12> kUnevenBlocks{1, 6, 3, 256, 2, 13, 4, 7, 5, 64, 9, 31};

// Calls process(at, n) for blocks of those lengths in turn, from the start, until `frames` are covered.
template <class Process>
void InUnevenBlocks(size_t frames, Process process) {
  for (size_t at = 0, k = 0; at < frames; k = (k + 1) % kUnevenBlocks.size()) {
    const size_t n = std::min(kUnevenBlocks[k], frames - at);
    process(at, n);
    at += n;
  }
}

// A recursive state at the end of a block: below 1e-15, compared in double precision, it becomes 0.
inline void FlushState(float& state) {
  if (std::abs(static_cast<double>(state)) < 1e-15) state = 0.0f;
}

// y = b0 x + s1; s1 = b1 x + s2 + a1 y; s2 = b2 x + a2 y.
struct PlainBiquad {
  Biquad c;
  float s1 = 0.0f, s2 = 0.0f;

  float operator()(float x) {
    const float y = c.b0 * x + s1;
    s1 = c.b1 * x + s2 + c.a1 * y;
    s2 = c.b2 * x + c.a2 * y;
    return y;
  }
  void EndBlock() {
    FlushState(s1);
    FlushState(s2);
  }
};

// y = b0 x + s; s = a1 y + b1 x.
struct PlainFirstOrder {
  FirstOrder c;
  float s = 0.0f;

  float operator()(float x) {
    const float y = c.b0 * x + s;
    s = c.a1 * y + c.b1 * x;
    return y;
  }
  void EndBlock() { FlushState(s); }
};

// Equal in every bit, the sign of zero included; else where they first part, and how often.
inline testing::AssertionResult BitIdentical(const Signal& actual, const Signal& expected) {
  if (actual.size() != expected.size())
    return testing::AssertionFailure()
           << actual.size() << " samples where " << expected.size() << " were due";
  const auto differs = [&](size_t i) {
    return std::bit_cast<uint32_t>(actual[i]) != std::bit_cast<uint32_t>(expected[i]);
  };
  for (size_t i = 0; i < actual.size(); ++i) {
    if (!differs(i)) continue;
    size_t count = 0;
    for (size_t k = i; k < actual.size(); ++k) count += differs(k);
    return testing::AssertionFailure()
           << count << " of " << actual.size() << " samples differ; sample " << i << " is " << actual[i]
           << " where the plain form gives " << expected[i];
  }
  return testing::AssertionSuccess();
}
