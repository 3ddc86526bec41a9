// Loops over float, 16-bit and complex arrays, the arena that the engine's objects are carved from, and
// the arithmetic of transform and partition sizes.
//
// Every zor_vec_ function answers ZOR_OK and does nothing for a count of 0. Its arrays may not overlap.
// They need only their elements' alignment, but run fastest at a multiple of kZorFastAlignment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zor_result.h"

// What the memory of every object must be aligned to, in bytes.
inline constexpr size_t kZorAlignment = 8;

// At this alignment no vector load or store straddles two cache lines. Never required.
inline constexpr size_t kZorFastAlignment = 32;

struct ZorComplex {
  float re, im;
};

struct ZorBumpArena {
  uint64_t next;      // address
  int64_t remaining;  // bytes
};

int32_t zor_vec_copy(const float* src, float* dst, uint32_t count);
int32_t zor_vec_copy_i16(const int16_t* src, int16_t* dst, uint32_t count);

// dst = src * 2^-exponent
int32_t zor_vec_i16_to_f32(const int16_t* src, float* dst, int32_t exponent, uint32_t count);

// dst += src. The one function here that takes its destination first.
int32_t zor_vec_add(float* dst, const float* src, uint32_t count);

// dst += gain * src
int32_t zor_vec_mac(const float* src, float* dst, float gain, uint32_t count);

// acc += x * h
int32_t zor_vec_cmac(const ZorComplex* x, const ZorComplex* h, ZorComplex* acc, uint32_t count);

int32_t zor_vec_scale_copy(const float* src, float* dst, float gain, uint32_t count);
int32_t zor_vec_scale(float* x, float gain, uint32_t count);

int32_t zor_vec_zero(float* x, uint32_t count);
int32_t zor_vec_zero_complex(ZorComplex* x, uint32_t count);
int32_t zor_vec_zero_i16(int16_t* x, uint32_t count);

// The arena's next 8-byte aligned block, or null, with the arena unchanged, if it has too little left.
// `reserved` is 0. Nothing is ever given back.
void* zor_bump_alloc(uint32_t size, uint64_t reserved, ZorBumpArena* arena);

// a / b rounded up, for b above 0. Divides in float, so it is exact for a up to 2^24.
uint32_t zor_ceil_div(uint32_t a, uint32_t b);

// The smallest power of two not below x, for x from 1 to 2^31.
uint32_t zor_next_pow2(uint32_t x);

constexpr size_t zorRoundUp(size_t bytes, size_t multiple) {
  return (bytes + multiple - 1) / multiple * multiple;
}

inline bool zorIsAligned(const void* memory) {
  return reinterpret_cast<uintptr_t>(memory) % kZorAlignment == 0;
}

// The first multiple of kZorFastAlignment at or after `memory`. Allow that many bytes for the step.
template <class Element>
Element* zorAlignFast(void* memory) {
  return reinterpret_cast<Element*>(zorRoundUp(reinterpret_cast<uintptr_t>(memory), kZorFastAlignment));
}
