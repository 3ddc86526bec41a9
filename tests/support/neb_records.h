// Builds the virtualiser's room-model and headphone-EQ records, field by field and without its headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "signals.h"

struct TestFilter {
  std::vector<int16_t> samples;
  int16_t exponent = 15;

  Signal Taps() const;  // what the samples stand for
};

TestFilter NoiseFilter(size_t length, uint32_t seed, int16_t exponent = 15);

// A gain of one half, `delay` samples late.
TestFilter HalfImpulseFilter(size_t length, size_t delay);

struct TestRoom {
  uint32_t mask = 0;
  std::vector<std::array<TestFilter, 2>> speakers;  // left ear, right ear; all of one length
  uint32_t rate = 48000;
  int32_t reverbGain = 0;
  uint32_t reverbCutoff = 230;
  std::array<uint8_t, 16> uuid{};

  std::vector<uint8_t> Record() const;
};

// An unrelated filter for each loudspeaker of the mask and each ear, under differing exponents.
TestRoom NoiseRoom(uint32_t mask, size_t length);

struct TestHeadphoneEq {
  TestFilter left, right;  // of one length
  uint32_t rate = 48000;
  std::array<uint8_t, 16> uuid{};

  std::vector<uint8_t> Record() const;
};
