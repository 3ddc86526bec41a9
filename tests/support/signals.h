// Test signals. All are the same on every run and on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Signal = std::vector<float>;

struct StereoSignal {
  Signal left, right;
  bool operator==(const StereoSignal&) const = default;
};

Signal Sine(double hz, double rate, size_t frames, double amplitude = 1.0);

// White and uniform within +-amplitude; different seeds give unrelated signals.
Signal Noise(size_t frames, double amplitude = 1.0, uint32_t seed = 1);

Signal Impulse(size_t frames, size_t at = 0, float height = 1.0f);

// The same length as the signal: silence comes in at the front and the end drops off.
Signal Delayed(const Signal& signal, size_t frames);

Signal Scaled(Signal signal, float gain);

// One after the other.
Signal Joined(Signal first, const Signal& second);
