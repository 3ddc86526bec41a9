/*
 * Turns samples of one format into another, one channel at a time. Each format is a tag type;
 * convertSample picks the arithmetic for a pair of tags at compile time, and convertChannel wraps
 * it in a loop behind an untyped signature, so that the pairs fit one table indexed by the format
 * codes. The public functions move the caller's pointers on as they go. Float input for the engine
 * bypasses the table, because it has to be limited as well as copied.
 */
#include "zor_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "zor_kernels.h"
#include "zor_neb.h"

namespace {

struct F32 {
  using Sample = float;
};

// The word may be wider than the value: 24 bits in an int32_t sit at the low end and run from
// -8388608 to 8388607.
template <class Word, int Bits>
struct Fixed {
  using Sample = Word;
  static constexpr int kBits = Bits;
  static constexpr int32_t kMax = INT32_MAX >> (32 - Bits);
  static constexpr int32_t kMin = -kMax - 1;
};
using I32 = Fixed<int32_t, 32>;
using I24In32 = Fixed<int32_t, 24>;
using I16In32 = Fixed<int32_t, 16>;
using I16 = Fixed<int16_t, 16>;

template <class To>
int32_t floatToFixed(float value) {
  // Tested first, because a clamp lets NaN through and casting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  // A float cannot hold the largest 32-bit integer. Only the packed 16-bit format is rounded.
  using Product = std::conditional_t<To::kBits == 32, double, float>;
  auto scaled = static_cast<double>(static_cast<Product>(value) * static_cast<Product>(To::kMax));
  // The cast truncates, so 0.5 at 16 bits, which is 16383.5 after scaling, gives 16384 with this
  // step and 16383 without.
  if constexpr (std::is_same_v<To, I16>) scaled += 0.5;
  return static_cast<int32_t>(std::clamp<double>(scaled, To::kMin, To::kMax));
}

template <class From, class To>
int32_t fixedToFixed(int32_t value) {
  // From 24 to 16 bits this is -8: 384, or 1.5 steps, becomes (3 + 1) >> 1 = 2, while 8388607
  // rounds to 32768 and needs the clamp to come back to 32767.
  constexpr int kAddedBits = To::kBits - From::kBits;
  if constexpr (kAddedBits > 0) {
    // Clamped before the shift: 40000 in a 16-bit format held in 32-bit words would overflow, and
    // is taken as 32767 instead.
    return std::clamp(value, From::kMin, From::kMax) << kAddedBits;
  } else if constexpr (kAddedBits < 0) {
    // Rounds half up, in two shifts so that the sum cannot overflow.
    return std::clamp(((value >> (-kAddedBits - 1)) + 1) >> 1, To::kMin, To::kMax);
  } else {
    return value;
  }
}

template <class From, class To>
typename To::Sample convertSample(typename From::Sample value) {
  if constexpr (std::is_same_v<From, To>) {
    return value;
  } else if constexpr (std::is_same_v<To, F32>) {
    // At 16 bits the factor is 1/32768, so -32768 becomes exactly -1 and 32767 falls just short of
    // 1.
    return static_cast<float>(value) * (-1.0f / static_cast<float>(From::kMin));
  } else if constexpr (std::is_same_v<From, F32>) {
    return static_cast<typename To::Sample>(floatToFixed<To>(value));
  } else {
    return static_cast<typename To::Sample>(fixedToFixed<From, To>(value));
  }
}

template <class From, class To>
void convertChannel(const void*& source, size_t sourceStride, void*& destination, size_t destinationStride,
                    size_t frames) {
  const auto* from = static_cast<const typename From::Sample*>(source);
  auto* to = static_cast<typename To::Sample*>(destination);
  if (std::is_same_v<From, To> && sourceStride == 1 && destinationStride == 1) {
    std::memmove(to, from, frames * sizeof *to);
  } else {
    for (size_t i = 0; i < frames; ++i)
      to[i * destinationStride] = convertSample<From, To>(from[i * sourceStride]);
  }
  source = from + frames * sourceStride;
  destination = to + frames * destinationStride;
}

// `from` may be `to`.
void copyFitForEngine(const float* from, size_t sourceStride, float* to, size_t frames) {
  if (sourceStride == 1) {
    zorFastestKernels().clampFinite(from, to, frames, kZorMaxInput);
    return;
  }
  for (size_t i = 0; i < frames; ++i) {
    const float x = from[i * sourceStride];
    // The test comes first because a clamp alone would turn infinity into the limit and let NaN
    // pass.
    to[i] = std::isfinite(x) ? std::clamp(x, -kZorMaxInput, kZorMaxInput) : 0;
  }
}

// Both in the order of the format codes.
template <class From>
constexpr std::array kConversionsFrom{&convertChannel<From, F32>, &convertChannel<From, I32>,
                                      &convertChannel<From, I24In32>, &convertChannel<From, I16In32>,
                                      &convertChannel<From, I16>};
// The outer index is the source format, the inner one the destination.
constexpr std::array kConversions{kConversionsFrom<F32>, kConversionsFrom<I32>, kConversionsFrom<I24In32>,
                                  kConversionsFrom<I16In32>, kConversionsFrom<I16>};

}  // namespace

int32_t zor_convert_samples(const void** source, uint32_t sourceStride, uint32_t sourceFormat,
                            void** destination, uint32_t destinationStride, uint32_t destinationFormat,
                            uint32_t channels, uint32_t frames) {
  if (sourceFormat >= kConversions.size() || destinationFormat >= kConversions.size()) return ZOR_ERR_FORMAT;
  const auto convert = kConversions[sourceFormat][destinationFormat];
  for (uint32_t channel = 0; channel < channels; ++channel) {
    if (!source[channel] || !destination[channel]) return ZOR_ERR_VALUE;
    convert(source[channel], sourceStride, destination[channel], destinationStride, frames);
  }
  return ZOR_OK;
}

int32_t zor_convert_input_samples(const void** source, uint32_t sourceStride, uint32_t sourceFormat,
                                  float** destination, uint32_t channels, uint32_t frames) {
  // Integers need no limiting: even a 24-bit format whose word uses all 32 bits comes out no
  // larger than 256.
  if (sourceFormat != ZOR_SAMPLE_F32) {
    return zor_convert_samples(source, sourceStride, sourceFormat, reinterpret_cast<void**>(destination), 1,
                               ZOR_SAMPLE_F32, channels, frames);
  }
  for (uint32_t channel = 0; channel < channels; ++channel) {
    if (!source[channel] || !destination[channel]) return ZOR_ERR_VALUE;
    const auto* from = static_cast<const float*>(source[channel]);
    copyFitForEngine(from, sourceStride, destination[channel], frames);
    // Widened first, since frames times stride may pass 32 bits.
    source[channel] = from + size_t{frames} * sourceStride;
    destination[channel] += frames;
  }
  return ZOR_OK;
}

void zor_fit_input_samples(float* samples, uint32_t count) { copyFitForEngine(samples, 1, samples, count); }
