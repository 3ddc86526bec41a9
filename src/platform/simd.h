// The library's one vector type: a few floats side by side, with the ordinary operators.
//
// Each lane is rounded exactly as a scalar would be, so putting independent signals into lanes changes
// no result. Float4 runs on any x86-64. Float8 belongs in files that are compiled for AVX2 and entered
// only after cpuHasAvx2Fma().
#pragma once

#include <cstring>

// Always inlined: the linker must never be offered an AVX2 copy of a function that plain code calls too.
#define VYN_SIMD_INLINE [[gnu::always_inline]] inline

namespace simd {

using Float4 [[gnu::vector_size(16)]] = float;
using Float8 [[gnu::vector_size(32)]] = float;

template <class Vector>
inline constexpr int kLanes = sizeof(Vector) / sizeof(float);

// Loads and stores need no alignment.
template <class Vector>
VYN_SIMD_INLINE Vector load(const float* from) {
  Vector v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <class Vector>
VYN_SIMD_INLINE void store(float* to, Vector v) {
  std::memcpy(to, &v, sizeof v);
}

template <class Vector>
VYN_SIMD_INLINE Vector broadcast(float x) {
  return x - Vector{};
}

}  // namespace simd
