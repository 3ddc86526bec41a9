/*
 * Checks sample conversion between the five formats, one value at a time and then over strided
 * channels. Convert wraps a single sample so that tables of cases can state raw input and output
 * values. The later tests cover what belongs to a stream: strides, pointers that move on with the
 * data, the clean-up of input for the engine, and refusals.
 */
#include "zor_convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "zor_neb.h"

namespace {

// The tests count through the formats from F32 to I16 and index a table by them, so they rely on
// consecutive values from zero.
constexpr uint32_t F32 = ZOR_SAMPLE_F32, I32 = ZOR_SAMPLE_I32, I24 = ZOR_SAMPLE_I24_IN_32,
                   I16In32 = ZOR_SAMPLE_I16_IN_32, I16 = ZOR_SAMPLE_I16;

// One sample, in any of the formats.
struct Sample {
  float f32;
  int32_t i32;
  int16_t i16;

  void* As(uint32_t format) { return format == F32 ? &f32 : format == I16 ? static_cast<void*>(&i16) : &i32; }
};

double Convert(uint32_t from, uint32_t to, double value) {
  Sample in{}, out{};
  if (from == F32) {
    in.f32 = value;
  } else {
    // Both integer members are set, and As then picks the one that the format uses.
    in.i16 = in.i32 = value;
  }
  const void* source = in.As(from);
  void* destination = out.As(to);
  EXPECT_EQ(zor_convert_samples(&source, 1, from, &destination, 1, to, 1, 1), ZOR_OK);
  return to == F32 ? double{out.f32} : to == I16 ? out.i16 : out.i32;
}

TEST(Convert, EveryPairKeepsTheLevel) {
  constexpr double kFullScale[] = {1, 0x1p31, 0x1p23, 0x1p15, 0x1p15};
  for (uint32_t from = F32; from <= I16; ++from) {
    for (uint32_t to = F32; to <= I16; ++to) {
      for (const double level : {-0.75, 0.0, 0.375}) {
        // Floats are scaled by one step less and cut towards zero, the packed format after adding a half.
        const double slack = from != F32 || to == F32 ? 0 : to == I16 ? 2 : 1;
        // At -0.75 the packed format gives -0.75 * 32767 + 0.5 = -24574.75, cut to -24574: two
        // away from -24576.
        EXPECT_NEAR(Convert(from, to, level * kFullScale[from]), level * kFullScale[to], slack)
            << from << " to " << to;
      }
    }
  }
}

TEST(Convert, RoundsAndSaturates) {
  // Narrowing integers adds half a step and rounds down: from I32 to I24, in steps of 256, 128
  // gives 1, -128 gives 0 and -129 gives -1. Values outside their format's range are clipped
  // before widening, so 1e8 as I24 becomes 0x7FFFFF * 256. I24 to itself and I16In32 to I16 do not
  // clip: 0x12345 keeps its low 16 bits.
  const struct {
    uint32_t from, to;
    double value, expected;
  } kCases[] = {
      {F32, I16, 0.5, 16384},
      {F32, I16, -0.5, -16383},
      {F32, I16In32, 0.5, 16383},
      {F32, I24, -0.5, -4194303},
      {F32, I32, 1, INT32_MAX},
      {F32, I32, -1, -INT32_MAX},
      {F32, I32, 0.5, 1073741823},
      {F32, I16, 1.5, 32767},
      {F32, I16, -1.5, -32768},
      {F32, I16In32, 2, 32767},
      {F32, I24, -2, -8388608},
      {F32, I32, INFINITY, INT32_MAX},
      {F32, I32, -1e30, INT32_MIN},
      {F32, I16, NAN, 0},
      {F32, I32, NAN, 0},
      {I32, I16, INT32_MAX, 32767},
      {I32, I16In32, INT32_MAX, 32767},
      {I32, I24, INT32_MAX, 8388607},
      {I32, I16, INT32_MIN, -32768},
      {I32, I24, 127, 0},
      {I32, I24, 128, 1},
      {I32, I24, -128, 0},
      {I32, I24, -129, -1},
      {I32, I16, 32768, 1},
      {I24, I16, 384, 2},
      {I24, I16In32, -1e8, -32768},
      {I24, I32, 1e8, 0x7FFFFF00},
      {I24, I24, 1e8, 1e8},
      {I16In32, I32, 40000, 0x7FFF0000},
      {I16In32, I24, 40000, 0x7FFF00},
      {I16In32, I16, 0x12345, 0x2345},
      {I16, I24, -1, -256},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Convert(c.from, c.to, c.value), c.expected) << c.value << " from " << c.from << " to " << c.to;
  }
}

TEST(Convert, FollowsStridesAndContinuesWhereItStopped) {
  const int16_t interleaved[] = {1, -1, 2, -2, 3, -3};
  std::vector<int32_t> spread(9, 7);
  const void* source[] = {interleaved, interleaved + 1};
  void* destination[] = {&spread[2], &spread[0]};
  // The call moves the pointers on, so the second one needs no new ones. The first channel fills
  // 2, 5 and 8, the second 0, 3 and 6, and the 7s mark the gaps.
  for (const uint32_t frames : {2, 1}) {
    ASSERT_EQ(zor_convert_samples(source, 2, I16, destination, 3, I16In32, 2, frames), ZOR_OK);
  }
  EXPECT_EQ(spread, (std::vector{-1, 7, 1, -2, 7, 2, -3, 7, 3}));
}

TEST(Convert, ACopyWithinOneFormatFollowsAStrideOnEitherSide) {
  const std::vector<float> interleaved{1, -1, 2, -2};
  std::vector<float> planar(2), spread(4);
  const auto copy = [](const void* source, uint32_t sourceStride, void* destination, uint32_t stride) {
    EXPECT_EQ(zor_convert_samples(&source, sourceStride, F32, &destination, stride, F32, 1, 2), ZOR_OK);
  };
  copy(interleaved.data(), 2, planar.data(), 1);
  copy(planar.data(), 1, spread.data(), 2);
  EXPECT_EQ(spread, (std::vector<float>{1, 0, 2, 0}));
}

// Planar in vector lanes and one by one, and interleaved.
TEST(Convert, InputForTheEngineHasNoNanInfinityOrHugeValue) {
  const std::vector<float> kIn{0.5f, NAN, INFINITY, -INFINITY, 3e38f, -1.001e9f, 1e9f, -0.0f, -2, 7e8f, NAN};
  const std::vector<float> kExpected{0.5f, 0, 0, 0, 1e9f, -1e9f, 1e9f, -0.0f, -2, 7e8f, 0};
  std::vector<float> interleaved;
  // The right channel is the negated left, so mixing up the two changes signs.
  for (const float x : kIn) interleaved.insert(interleaved.end(), {x, -x});
  std::vector<float> planar(kIn.size()), left(kIn.size()), right(kIn.size());
  const void* source[] = {kIn.data(), interleaved.data(), interleaved.data() + 1};
  float* destination[] = {planar.data(), left.data(), right.data()};
  ASSERT_EQ(zor_convert_input_samples(source, 1, F32, destination, 1, kIn.size()), ZOR_OK);
  ASSERT_EQ(zor_convert_input_samples(source + 1, 2, F32, destination + 1, 2, kIn.size()), ZOR_OK);
  for (size_t i = 0; i < kIn.size(); ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(planar[i]), std::bit_cast<uint32_t>(kExpected[i])) << kIn[i];
    EXPECT_EQ(std::bit_cast<uint32_t>(left[i]), std::bit_cast<uint32_t>(kExpected[i])) << kIn[i];
    // Compared by value, because a zeroed sample may be +0 where the negated expectation is -0.
    EXPECT_EQ(right[i], -kExpected[i]) << kIn[i];
  }
  EXPECT_EQ(source[0], kIn.data() + kIn.size());
  EXPECT_EQ(destination[1], left.data() + kIn.size());
}

TEST(Convert, RefusesUnknownFormatsAndNullChannels) {
  float from = 0.5f, to = 0;
  const void* source[] = {&from, nullptr};
  void* destination[] = {&to, &to};
  // The five formats are 0 to 4, so 5 is the first unknown one.
  EXPECT_EQ(zor_convert_samples(source, 1, 5, destination, 1, F32, 1, 1), ZOR_ERR_FORMAT);
  EXPECT_EQ(zor_convert_samples(source, 1, F32, destination, 1, 5, 1, 1), ZOR_ERR_FORMAT);
  EXPECT_EQ(zor_convert_samples(source, 1, F32, destination, 1, F32, 2, 1), ZOR_ERR_VALUE);
  // The first channel was converted before the null one was refused, so its output is in place.
  EXPECT_EQ(to, 0.5f);
}

}  // namespace
