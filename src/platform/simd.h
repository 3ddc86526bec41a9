// The library's one vector type: a few floats side by side, with the ordinary operators.
//
// Each lane is rounded exactly as a scalar would be, so putting independent signals into lanes changes
// no result. Float4 runs on any x86-64. Float8 belongs in code that is compiled for AVX2 and entered only
// where cpuKernelLevel() allows. A function that is not compiled for AVX passes and returns an eight-lane
// vector otherwise than one that is, so none may take or give one by value: the templates below that do so
// serve files compiled for AVX2 as a whole, while a function with a target attribute keeps to the
// operators and to what takes its vectors by reference or in place.
#pragma once

#include <cstdint>
#include <cstring>

// Always inlined: the linker must never be offered an AVX2 copy of a function that plain code calls too.
#define VYN_SIMD_INLINE [[gnu::always_inline]] inline

// Everything that the function calls is inlined into it.
#define VYN_SIMD_FLATTEN [[gnu::flatten]] inline

namespace simd {

using Float4 [[gnu::vector_size(16)]] = float;
using Float8 [[gnu::vector_size(32)]] = float;
using Int4 [[gnu::vector_size(16)]] = int32_t;  // also what comparing two Float4 gives
using Int8 [[gnu::vector_size(32)]] = int32_t;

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

// a * b + c in each lane, rounded once: the processor's fused multiply-add, for code entered only after
// cpuHasAvx2Fma(). Nothing else here fuses, and the library is built so that the compiler does not either:
// a kernel that wants the single rounding says so with this, and gets it from every compiler at every
// optimisation. Negated operands give the other forms (a * b - c, c - a * b) exactly.
template <class Vector>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline Vector fusedMultiplyAdd(Vector a, Vector b, Vector c) {
  if constexpr (kLanes<Vector> == 8)
    return __builtin_ia32_vfmaddps256(a, b, c);
  else if constexpr (kLanes<Vector> == 4)
    return __builtin_ia32_vfmaddps(a, b, c);
  else
    return __builtin_fmaf(a, b, c);
}

// Clears the bits of every lane that are not in the mask.
VYN_SIMD_INLINE Float4 keepBits(Float4 v, int32_t mask) {
  return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & mask);
}

// Lane by lane, std::max(v, bound) and std::min(v, bound) as the standard library has them: a lane of v that
// is no number stays as it is, and so does one that equals the bound.
VYN_SIMD_INLINE Float4 atLeast(Float4 v, Float4 bound) { return __builtin_ia32_maxps(bound, v); }
VYN_SIMD_INLINE Float4 atMost(Float4 v, Float4 bound) { return __builtin_ia32_minps(bound, v); }

// v moves up by Count lanes (1 or 2), and the first Count lanes of `entering` fill its lowest. In place, so
// that functions with a target attribute can use it on eight lanes.
template <size_t Count>
VYN_SIMD_INLINE void shiftIn(const Float4& entering, Float4& v) {
  if constexpr (Count == 1)
    v = __builtin_shufflevector(entering, __builtin_shufflevector(v, v, 0, 0, 1, 2), 0, 5, 6, 7);
  else
    v = __builtin_shufflevector(entering, v, 0, 1, 4, 5);
}

template <size_t Count>
VYN_SIMD_INLINE void shiftIn(const Float8& entering, Float8& v) {
  if constexpr (Count == 1)
    v = __builtin_shufflevector(entering, v, 0, 8, 9, 10, 11, 12, 13, 14);
  else
    v = __builtin_shufflevector(entering, v, 0, 1, 8, 9, 10, 11, 12, 13);
}

// Lanes by number: 0..3 are those of v, 4..7 those of `more`.
template <int A, int B, int C, int D>
VYN_SIMD_INLINE Float4 pick(Float4 v, Float4 more = Float4{}) {
  return __builtin_shufflevector(v, more, A, B, C, D);
}

// The rearrangements below take Float4, Float8, and float as a vector of one lane.

template <class Vector>
VYN_SIMD_INLINE Vector reverse(Vector v) {
  if constexpr (kLanes<Vector> == 8)
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
  else if constexpr (kLanes<Vector> == 4)
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
  else
    return v;
}

// Two vectors' worth of floats: those at even places go to one vector, those at odd places to the other.
template <class Vector>
VYN_SIMD_INLINE void loadPairs(const float* from, Vector& even, Vector& odd) {
  const Vector a = load<Vector>(from);
  const Vector b = load<Vector>(from + kLanes<Vector>);
  if constexpr (kLanes<Vector> == 8) {
    even = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    odd = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
  } else if constexpr (kLanes<Vector> == 4) {
    even = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    odd = __builtin_shufflevector(a, b, 1, 3, 5, 7);
  } else {
    even = a;
    odd = b;
  }
}

template <class Vector>
VYN_SIMD_INLINE void storePairs(float* to, Vector even, Vector odd) {
  if constexpr (kLanes<Vector> == 8) {
    store(to, __builtin_shufflevector(even, odd, 0, 8, 1, 9, 2, 10, 3, 11));
    store(to + 8, __builtin_shufflevector(even, odd, 4, 12, 5, 13, 6, 14, 7, 15));
  } else if constexpr (kLanes<Vector> == 4) {
    store(to, __builtin_shufflevector(even, odd, 0, 4, 1, 5));
    store(to + 4, __builtin_shufflevector(even, odd, 2, 6, 3, 7));
  } else {
    to[0] = even;
    to[1] = odd;
  }
}

// Four vectors as the columns of a table: lane i of each goes to the row at `to + i * rowStride`.
template <class Vector>
VYN_SIMD_INLINE void storeColumns(float* to, int rowStride, Vector a, Vector b, Vector c, Vector d) {
  if constexpr (kLanes<Vector> == 8) {
    const auto storeTwoRows = [&](int row, Vector v) __attribute__((always_inline)) {
      store(to + row * rowStride, __builtin_shufflevector(v, v, 0, 1, 2, 3));
      store(to + (row + 4) * rowStride, __builtin_shufflevector(v, v, 4, 5, 6, 7));
    };
    const Vector abLow = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    const Vector cdLow = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const Vector abHigh = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Vector cdHigh = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    storeTwoRows(0, __builtin_shufflevector(abLow, cdLow, 0, 1, 8, 9, 4, 5, 12, 13));
    storeTwoRows(1, __builtin_shufflevector(abLow, cdLow, 2, 3, 10, 11, 6, 7, 14, 15));
    storeTwoRows(2, __builtin_shufflevector(abHigh, cdHigh, 0, 1, 8, 9, 4, 5, 12, 13));
    storeTwoRows(3, __builtin_shufflevector(abHigh, cdHigh, 2, 3, 10, 11, 6, 7, 14, 15));
  } else if constexpr (kLanes<Vector> == 4) {
    const Vector abLow = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Vector cdLow = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Vector abHigh = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Vector cdHigh = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    store(to, __builtin_shufflevector(abLow, cdLow, 0, 1, 4, 5));
    store(to + rowStride, __builtin_shufflevector(abLow, cdLow, 2, 3, 6, 7));
    store(to + 2 * rowStride, __builtin_shufflevector(abHigh, cdHigh, 0, 1, 4, 5));
    store(to + 3 * rowStride, __builtin_shufflevector(abHigh, cdHigh, 2, 3, 6, 7));
  } else {
    to[0] = a;
    to[1] = b;
    to[2] = c;
    to[3] = d;
  }
}

// Within every two neighbouring lanes of a Float4 or Float8, a copy of lanes First and Second (0 or 1).
template <int First, int Second, class Vector>
VYN_SIMD_INLINE Vector pickInPairs(Vector v) {
  if constexpr (kLanes<Vector> == 8) {
    return __builtin_shufflevector(v, v, First, Second, First + 2, Second + 2, First + 4, Second + 4,
                                   First + 6, Second + 6);
  } else {
    return __builtin_shufflevector(v, v, First, Second, First + 2, Second + 2);
  }
}

}  // namespace simd
