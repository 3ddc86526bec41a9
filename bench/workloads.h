// What is measured. Each workload is a function that processes one more block at 48000 Hz.
#pragma once

#include <cstddef>
#include <functional>

#include "ready_technology.h"

inline constexpr uint32_t kRate = 48000;
inline constexpr size_t kSuiteBlock = 256;
inline constexpr size_t kVirtualiserBlock = 512;

using Step = std::function<void()>;
enum class Input { kMusic, kSilence };

// Through Process, from separate input buffers that play in a loop.
Step playing(Technology technology, uint32_t channels, Input input = Input::kMusic);

// The yardsticks: one scalar biquad over a block of the suite, and zita-convolver over one of the
// virtualiser.
Step plainBiquad();
Step referenceConvolver(uint32_t channels);
