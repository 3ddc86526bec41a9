// Runs whole signals through a module of the speaker suite, block by block.
#pragma once

#include <array>
#include <utility>

#include "measure.h"
#include "signals.h"
#include "vyn_module.h"

inline constexpr size_t kBlock = 256;

template <class State>
using RateInits = std::array<std::pair<double, int (*)(State*)>, 3>;

// Calls process(pair, n) on one block after another, in place. The length is a whole number of blocks.
template <class Process>
StereoSignal InBlocks(StereoSignal signal, Process process, size_t block = kBlock) {
  for (size_t at = 0; at < signal.left.size(); at += block)
    process(vyn_channel_pair{&signal.left[at], &signal.right[at]}, static_cast<int>(block));
  return signal;
}

inline StereoSignal OnBothChannels(const Signal& signal) { return {signal, signal}; }

inline Samples LastBlocks(const Signal& signal, size_t blocks) {
  return Samples(signal).last(blocks * kBlock);
}
