/*
 * Stateless single-pass loops over arrays, followed by a bump allocator whose only state is the
 * arena passed in, and two helpers that round sizes up.
 */
#include "zor_vec.h"

#include <algorithm>
#include <bit>
#include <cmath>

int32_t zor_vec_copy(const float* src, float* dst, uint32_t count) {
  std::copy_n(src, count, dst);
  return ZOR_OK;
}

int32_t zor_vec_copy_i16(const int16_t* src, int16_t* dst, uint32_t count) {
  std::copy_n(src, count, dst);
  return ZOR_OK;
}

int32_t zor_vec_i16_to_f32(const int16_t* src, float* dst, int32_t exponent, uint32_t count) {
  // Exponent 15 gives 1/32768, so 16384 becomes 0.5. The reciprocal of a power of two is exact, so
  // multiplying by it loses nothing against dividing.
  const float scale = 1 / std::ldexp(1.0f, exponent);
  for (size_t i = 0; i < count; ++i) dst[i] = static_cast<float>(src[i]) * scale;
  return ZOR_OK;
}

int32_t zor_vec_add(float* dst, const float* src, uint32_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] += src[i];
  return ZOR_OK;
}

int32_t zor_vec_mac(const float* src, float* dst, float gain, uint32_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] += gain * src[i];
  return ZOR_OK;
}

int32_t zor_vec_cmac(const ZorComplex* x, const ZorComplex* h, ZorComplex* acc, uint32_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The real part is stored before the imaginary one reads x and h again, so acc must be
    // separate from both.
    acc[i].re += x[i].re * h[i].re - x[i].im * h[i].im;
    acc[i].im += x[i].re * h[i].im + x[i].im * h[i].re;
  }
  return ZOR_OK;
}

int32_t zor_vec_scale_copy(const float* src, float* dst, float gain, uint32_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = gain * src[i];
  return ZOR_OK;
}

int32_t zor_vec_scale(float* x, float gain, uint32_t count) {
  for (size_t i = 0; i < count; ++i) x[i] *= gain;
  return ZOR_OK;
}

int32_t zor_vec_zero(float* x, uint32_t count) {
  std::fill_n(x, count, 0.0f);
  return ZOR_OK;
}

int32_t zor_vec_zero_complex(ZorComplex* x, uint32_t count) {
  for (size_t i = 0; i < count; ++i) x[i] = {};
  return ZOR_OK;
}

int32_t zor_vec_zero_i16(int16_t* x, uint32_t count) {
  std::fill_n(x, count, int16_t{0});
  return ZOR_OK;
}

void* zor_bump_alloc(uint32_t size, uint64_t /*reserved*/, ZorBumpArena* arena) {
  const uint64_t start = zorRoundUp(arena->next, kZorAlignment);
  // The padding is charged along with the block: from address 0x1004, 16 bytes start at 0x1008 and
  // cost 20.
  const auto needed = static_cast<int64_t>(size + (start - arena->next));
  if (arena->remaining < needed) return nullptr;
  arena->remaining -= needed;
  arena->next = start + size;
  return reinterpret_cast<void*>(start);
}

uint32_t zor_ceil_div(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(
      static_cast<int64_t>(std::ceil(static_cast<float>(a) / static_cast<float>(b))));
}

// Widened because rounding up from above 2^31 has no 32-bit answer; there the cast gives 0. An x
// of 0 gives 1.
uint32_t zor_next_pow2(uint32_t x) { return static_cast<uint32_t>(std::bit_ceil(uint64_t{x})); }
