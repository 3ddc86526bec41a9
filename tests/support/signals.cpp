/*
 * Makes each test signal from a formula or a seeded generator and returns it by value, so no state
 * is shared between calls.
 */
#include "signals.h"

#include <cmath>
#include <numbers>
#include <random>

Signal Sine(double hz, double rate, size_t frames, double amplitude) {
  Signal signal(frames);
  for (size_t i = 0; i < frames; ++i) signal[i] = amplitude * std::sin(2 * std::numbers::pi * hz * i / rate);
  return signal;
}

Signal Noise(size_t frames, double amplitude, uint32_t seed) {
  std::mt19937 random(seed);
  Signal signal(frames);
  // The range is scaled by hand because the standard fixes mt19937's numbers but not those of its
  // distributions: 0 gives -amplitude, max() gives +amplitude.
  for (float& sample : signal) sample = amplitude * (2.0 * random() / std::mt19937::max() - 1.0);
  return signal;
}

Signal Impulse(size_t frames, size_t at, float height) {
  Signal signal(frames);
  signal.at(at) = height;
  return signal;
}

Signal Delayed(const Signal& signal, size_t frames) {
  // {a, b, c} delayed by 1 becomes {0, a, b}.
  Signal delayed = Joined(Signal(frames), signal);
  delayed.resize(signal.size());
  return delayed;
}

Signal Scaled(Signal signal, float gain) {
  for (float& sample : signal) sample *= gain;
  return signal;
}

Signal Joined(Signal first, const Signal& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}
