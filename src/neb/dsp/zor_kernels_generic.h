// The kernels, written once for any vector type.
//
// The transform is a Stockham FFT, which needs no reordering pass, on real and imaginary parts held in
// separate arrays, so that only its first pass moves data between lanes.
//
// The sets for processors with FMA fuse a multiply with the add that takes its product where the code says
// so: in the complex products, in the gain of the eighth turn in the butterflies, in the multiply-accumulate
// and in the all-pass. They fuse nothing else, so that every compiler gives the same bits.
//
// Everything here has internal linkage and calls nothing of the standard library, not even std::array:
// the linker could otherwise pick a function's AVX2 copy for a processor that lacks AVX2.
#pragma once

#include "simd.h"
#include "zor_kernels.h"

#ifdef __AVX512VL__
#include <immintrin.h>
#endif

namespace {

template <class V>
struct Complex {
  V re, im;

  VYN_SIMD_INLINE Complex operator+(const Complex& b) const { return {re + b.re, im + b.im}; }
  VYN_SIMD_INLINE Complex operator-(const Complex& b) const { return {re - b.re, im - b.im}; }
  VYN_SIMD_INLINE Complex operator*(float gain) const { return {re * gain, im * gain}; }
  VYN_SIMD_INLINE Complex conjugate() const { return {re, -im}; }
  VYN_SIMD_INLINE Complex timesMinusI() const { return {im, -re}; }
  VYN_SIMD_INLINE Complex reversed() const { return {simd::reverse(re), simd::reverse(im)}; }

  // Exchanging the parts before and after a forward transform makes it an inverse one.
  VYN_SIMD_INLINE Complex exchanged() const { return {im, re}; }

  // An array of `length` real parts followed by as many imaginary parts.
  VYN_SIMD_INLINE static Complex loadSplit(const float* from, size_t length) {
    return {simd::load<V>(from), simd::load<V>(from + length)};
  }
  VYN_SIMD_INLINE void storeSplit(float* to, size_t length) const {
    simd::store(to, re);
    simd::store(to + length, im);
  }

  VYN_SIMD_INLINE static Complex loadPairs(const float* from) {
    Complex z;
    simd::loadPairs(from, z.re, z.im);
    return z;
  }
  VYN_SIMD_INLINE void storePairs(float* to) const { simd::storePairs(to, re, im); }
};

// a b + c, rounded once where Fused and twice where not.
template <bool Fused, class T>
VYN_SIMD_INLINE T multiplyAdd(const T& a, const T& b, const T& c) {
  if constexpr (Fused)
    return simd::fusedMultiplyAdd(a, b, c);
  else
    return a * b + c;
}

// a b + c of complex numbers, each of the four products added in turn.
template <bool Fused, class V>
VYN_SIMD_INLINE Complex<V> multiplyAdd(const Complex<V>& a, const Complex<V>& b, const Complex<V>& c) {
  return {multiplyAdd<Fused>(a.im, -b.im, multiplyAdd<Fused>(a.re, b.re, c.re)),
          multiplyAdd<Fused>(a.re, b.im, multiplyAdd<Fused>(a.im, b.re, c.im))};
}

// a b, the first product of each part added to the second.
template <bool Fused, class V>
VYN_SIMD_INLINE Complex<V> times(const Complex<V>& a, const Complex<V>& b) {
  return {multiplyAdd<Fused>(a.re, b.re, -(a.im * b.im)), multiplyAdd<Fused>(a.re, b.im, a.im * b.re)};
}

// a gain + c, part by part.
template <bool Fused, class V>
VYN_SIMD_INLINE Complex<V> scaledAdd(const Complex<V>& a, float gain, const Complex<V>& c) {
  const V g = simd::broadcast<V>(gain);
  return {multiplyAdd<Fused>(a.re, g, c.re), multiplyAdd<Fused>(a.im, g, c.im)};
}

// Calls step(0) .. step(Count - 1), unrolled, so that arrays indexed by it stay in registers.
template <size_t Count, class Step>
VYN_SIMD_INLINE void unrolled(const Step& step) {
#pragma GCC unroll 8
  for (size_t i = 0; i < Count; ++i) step(i);
}

// Fused only in the sets entered after cpuHasAvx2Fma(); their scalar tails fuse alike.
template <class V, bool Fused = false>
struct Kernels {
  using Z = Complex<V>;
  static constexpr size_t kLanes = simd::kLanes<V>;

  // The four-point transform of a, b, c, d, given b + d and b - d, to every `stride`-th place of y.
  VYN_SIMD_INLINE static void fourPointOfSums(const Z& a, const Z& c, const Z& bPlusD, const Z& bMinusD, Z* y,
                                              size_t stride) {
    const Z turned = bMinusD.timesMinusI();
    y[0] = (a + c) + bPlusD;
    y[stride] = (a - c) + turned;
    y[2 * stride] = (a + c) - bPlusD;
    y[3 * stride] = (a - c) - turned;
  }

  VYN_SIMD_INLINE static void fourPoint(const Z& a, const Z& b, const Z& c, const Z& d, Z* y, size_t stride) {
    fourPointOfSums(a, c, b + d, b - d, y, stride);
  }

  // The eight-point transform of x, given x[j] + x[j + 4] and x[j] - x[j + 4].
  VYN_SIMD_INLINE static void eightPoint(const Z* sum, const Z* difference, Z* y) {
    constexpr float kHalfRoot2 = 0.70710677f;
    fourPoint(sum[0], sum[1], sum[2], sum[3], y, 2);
    // The second and fourth inputs of the odd half are turned by an eighth; the fourth's gain is fused
    // with the sum and the difference that take it.
    const Z b = (difference[1] + difference[1].timesMinusI()) * kHalfRoot2;
    const Z d = difference[3].timesMinusI() - difference[3];
    fourPointOfSums(difference[0], difference[2].timesMinusI(), scaledAdd<Fused>(d, kHalfRoot2, b),
                    scaledAdd<Fused>(d, -kHalfRoot2, b), y + 1, 2);
  }

  // The transform of Radix values that lie evenly spread over a split array.
  template <size_t Radix>
  VYN_SIMD_INLINE static void butterfly(const float* from, size_t points, Z* y) {
    Z x[Radix];
    unrolled<Radix>([&](size_t j) { x[j] = Z::loadSplit(from + j * (points / Radix), points); });
    if constexpr (Radix == 2) {
      y[0] = x[0] + x[1];
      y[1] = x[0] - x[1];
    } else if constexpr (Radix == 4) {
      fourPoint(x[0], x[1], x[2], x[3], y, 1);
    } else {
      const Z sum[] = {x[0] + x[4], x[1] + x[5], x[2] + x[6], x[3] + x[7]};
      const Z difference[] = {x[0] - x[4], x[1] - x[5], x[2] - x[6], x[3] - x[7]};
      eightPoint(sum, difference, y);
    }
  }

  // Row k of the table, from 1; the row after the last radix-8 one is the real transform's.
  VYN_SIMD_INLINE static const float* twiddleRow(const float* twiddles, size_t points, size_t k) {
    return twiddles + (k - 1) * 2 * (points / kZorRadix);
  }

  // Ends butterflies p .. p + kLanes - 1 of the first pass, one a lane: each writes eight neighbours.
  VYN_SIMD_INLINE static void endFirstPass(const float* twiddles, size_t points, size_t p, Z* y, float* to) {
    unrolled<kZorRadix - 1>([&](size_t i) {
      y[i + 1] =
          times<Fused>(y[i + 1], Z::loadSplit(twiddleRow(twiddles, points, i + 1) + p, points / kZorRadix));
    });
    unrolled<2>([&](size_t half) {
      const Z* z = y + 4 * half;
      float* re = to + kZorRadix * p + 4 * half;
      simd::storeColumns(re, kZorRadix, z[0].re, z[1].re, z[2].re, z[3].re);
      simd::storeColumns(re + points, kZorRadix, z[0].im, z[1].im, z[2].im, z[3].im);
    });
  }

  // A later radix-8 pass, where runs of `run` neighbouring butterflies share their twiddles.
  static void middlePass(const float* twiddles, size_t points, size_t run, const float* from, float* to) {
    const size_t butterflies = points / kZorRadix;
    for (size_t p = 0; p < butterflies; p += run) {
      for (size_t q = 0; q < run; q += kLanes) {
        Z y[kZorRadix];
        butterfly<kZorRadix>(from + p + q, points, y);
        unrolled<kZorRadix>([&](size_t k) {
          if (k > 0) {
            const float* w = twiddleRow(twiddles, points, k) + p;
            y[k] = times<Fused>(y[k], Z{simd::broadcast<V>(w[0]), simd::broadcast<V>(w[butterflies])});
          }
          y[k].storeSplit(to + kZorRadix * p + k * run + q, points);
        });
      }
    }
  }

  // Needs no twiddles and works in place.
  template <size_t Radix>
  static void lastPass(size_t points, float* data) {
    for (size_t q = 0; q < points / Radix; q += kLanes) {
      Z y[Radix];
      butterfly<Radix>(data + q, points, y);
      unrolled<Radix>([&](size_t k) { y[k].storeSplit(data + k * (points / Radix) + q, points); });
    }
  }

  // All passes but the first. Answers which of the two arrays holds the result.
  static const float* laterPasses(const float* twiddles, size_t points, float* data, float* spare) {
    size_t run = kZorRadix;
    for (; run * kZorRadix < points; run *= kZorRadix) {
      middlePass(twiddles, points, run, data, spare);
      float* const done = spare;
      spare = data;
      data = done;
    }
    if (points == run * 8) lastPass<8>(points, data);
    if (points == run * 4) lastPass<4>(points, data);
    if (points == run * 2) lastPass<2>(points, data);
    return data;
  }

  // Bins k and points - k of the real transform, doubled, from those of the complex one; with the
  // conjugate twiddle, the other way round. `high` runs downward in k, as it lies in memory.
  VYN_SIMD_INLINE static void exchangeMirrored(Z& low, Z& high, const Z& twiddle) {
    const Z mirrored = high.reversed().conjugate();
    const Z even = low + mirrored;
    const Z odd = times<Fused>(low - mirrored, twiddle);
    low = even + odd;
    high = (even - odd).conjugate().reversed();
  }

  // Even samples are the real parts and odd samples the imaginary parts of the complex transform.
  static void forward(const float* twiddles, size_t points, const float* in, float* spectrum,
                      float* scratch) {
    for (size_t p = 0; p < points / kZorRadix; p += kLanes) {
      Z x[4], y[kZorRadix];
      unrolled<4>([&](size_t j) { x[j] = Z::loadPairs(in + 2 * (p + j * (points / kZorRadix))); });
      eightPoint(x, x, y);  // the other four are the zero padding
      endFirstPass(twiddles, points, p, y, scratch);
    }
    const float* z = laterPasses(twiddles, points, scratch, scratch + 2 * points);

    const float* realTwiddles = twiddleRow(twiddles, points, kZorRadix);
    for (size_t k = 1; k <= points / 2; k += kLanes) {
      const size_t mirror = points - k - (kLanes - 1);
      Z low = Z::loadSplit(z + k, points) * 0.5f;
      Z high = Z::loadSplit(z + mirror, points) * 0.5f;
      exchangeMirrored(low, high, Z::loadSplit(realTwiddles + k - 1, points / 2));
      low.storeSplit(spectrum + k, points);
      high.storeSplit(spectrum + mirror, points);
    }
    spectrum[0] = z[0] + z[points];
    spectrum[points] = z[0] - z[points];
  }

  static void inverse(const float* twiddles, size_t points, const float* spectrum, float* out, float* overlap,
                      float* scratch) {
    float* const complex = scratch + 2 * points;
    const float* realTwiddles = twiddleRow(twiddles, points, kZorRadix);
    // Each step reads what it writes, and nothing that another writes, so `spectrum` may be `complex`.
    Complex<float>{spectrum[0] + spectrum[points], spectrum[0] - spectrum[points]}.exchanged().storeSplit(
        complex, points);
    for (size_t k = 1; k <= points / 2; k += kLanes) {
      const size_t mirror = points - k - (kLanes - 1);
      Z low = Z::loadSplit(spectrum + k, points);
      Z high = Z::loadSplit(spectrum + mirror, points);
      exchangeMirrored(low, high, Z::loadSplit(realTwiddles + k - 1, points / 2).conjugate());
      low.exchanged().storeSplit(complex + k, points);
      high.exchanged().storeSplit(complex + mirror, points);
    }

    for (size_t p = 0; p < points / kZorRadix; p += kLanes) {
      Z y[kZorRadix];
      butterfly<kZorRadix>(complex + p, points, y);
      endFirstPass(twiddles, points, p, y, scratch);
    }
    const float* z = laterPasses(twiddles, points, scratch, complex);

    const float scale = 0.5f / static_cast<float>(points);
    for (size_t n = 0; n < points / 2; n += kLanes) {
      const Z head = Z::loadSplit(z + n, points).exchanged();
      const Z tail = Z::loadSplit(z + points / 2 + n, points).exchanged();
      ((head + Z::loadPairs(overlap + 2 * n)) * scale).storePairs(out + 2 * n);
      tail.storePairs(overlap + 2 * n);
    }
  }

  // Bin 0 holds two real bins, whose product is taken apart: the first is fused like the other bins, the
  // last is rounded twice on every set.
  static void multiplyAccumulate(const float* x, const float* h, float* acc, size_t points) {
    const float first = multiplyAdd<Fused>(x[0], h[0], acc[0]);
    const float last = acc[points] + x[points] * h[points];
    for (size_t i = 0; i < points; i += kLanes) {
      const Z a = Z::loadSplit(x + i, points), b = Z::loadSplit(h + i, points);
      multiplyAdd<Fused>(a, b, Z::loadSplit(acc + i, points)).storeSplit(acc + i, points);
    }
    acc[0] = first;
    acc[points] = last;
  }

  template <size_t Inputs, size_t Count>
  static void multiplyAccumulateEach(const float* const* inputs, const float* const* filters,
                                     float* const* sums, size_t points) {
    const float* x[Inputs];
    const float* h[Inputs][Count];
    float* acc[Count];
    float first[Count], last[Count];
    unrolled<Inputs>([&](size_t n) {
      x[n] = inputs[n];
      unrolled<Count>([&](size_t j) { h[n][j] = filters[n * Count + j]; });
    });
    unrolled<Count>([&](size_t j) {
      acc[j] = sums[j];
      first[j] = acc[j][0];
      last[j] = acc[j][points];
      unrolled<Inputs>([&](size_t n) {
        first[j] = multiplyAdd<Fused>(x[n][0], h[n][j][0], first[j]);
        last[j] = last[j] + x[n][points] * h[n][j][points];
      });
    });
    for (size_t i = 0; i < points; i += kLanes) {
      Z a[Inputs];
      unrolled<Inputs>([&](size_t n) { a[n] = Z::loadSplit(x[n] + i, points); });
      unrolled<Count>([&](size_t j) {
        Z sum = Z::loadSplit(acc[j] + i, points);
        unrolled<Inputs>(
            [&](size_t n) { sum = multiplyAdd<Fused>(a[n], Z::loadSplit(h[n][j] + i, points), sum); });
        sum.storeSplit(acc[j] + i, points);
      });
    }
    unrolled<Count>([&](size_t j) {
      acc[j][0] = first[j];
      acc[j][points] = last[j];
    });
  }

  template <size_t Inputs>
  static void multiplyAccumulateGroupOf(const float* const* x, const float* const* h, float* const* acc,
                                        size_t count, size_t points) {
    static_assert(kZorMacGroup == 4);
    if (count == 4) multiplyAccumulateEach<Inputs, 4>(x, h, acc, points);
    if (count == 3) multiplyAccumulateEach<Inputs, 3>(x, h, acc, points);
    if (count == 2) multiplyAccumulateEach<Inputs, 2>(x, h, acc, points);
    if (count == 1) multiplyAccumulateEach<Inputs, 1>(x, h, acc, points);
  }

  static void multiplyAccumulateGroup(const float* const* x, size_t inputs, const float* const* h,
                                      float* const* acc, size_t count, size_t points) {
    static_assert(kZorMacInputs == 2);
    if (inputs == 2) multiplyAccumulateGroupOf<2>(x, h, acc, count, points);
    if (inputs == 1) multiplyAccumulateGroupOf<1>(x, h, acc, count, points);
  }

  static void clampFinite(const float* from, float* to, size_t count, float limit) {
    const V high = simd::broadcast<V>(limit), low = simd::broadcast<V>(-limit);
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      const V x = simd::load<V>(from + i);
      V clamped = x > low ? x : low;  // NaN gives way here
      clamped = clamped < high ? clamped : high;
      simd::store(to + i, x * V{} == V{} ? clamped : V{});  // and here, with the infinities
    }
    if constexpr (kLanes > 1) Kernels<float, Fused>::clampFinite(from + i, to + i, count - i, limit);
  }

  static void allpass(float* samples, float* line, size_t count, float g, float oneMinusGSquared) {
    // Adding this and taking it away again turns a subnormal number into 0.
    constexpr float kGuard = 1e-18f;
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      const V x = simd::load<V>(samples + i);
      const V delayed = simd::load<V>(line + i);
      simd::store(line + i, multiplyAdd<Fused>(delayed, simd::broadcast<V>(g), x) + kGuard - kGuard);
      simd::store(samples + i, multiplyAdd<Fused>(delayed, simd::broadcast<V>(oneMinusGSquared), -(x * g)) +
                                   kGuard - kGuard);
    }
#ifdef __AVX512VL__
    // A span seldom ends on a whole vector. AVX-512 takes the rest as one, masked, in the same arithmetic.
    if constexpr (kLanes == 8) {
      if (i < count) {
        const auto lanes = static_cast<__mmask8>((1u << (count - i)) - 1);
        const V x = _mm256_maskz_loadu_ps(lanes, samples + i);
        const V delayed = _mm256_maskz_loadu_ps(lanes, line + i);
        _mm256_mask_storeu_ps(line + i, lanes,
                              multiplyAdd<Fused>(delayed, simd::broadcast<V>(g), x) + kGuard - kGuard);
        _mm256_mask_storeu_ps(
            samples + i, lanes,
            multiplyAdd<Fused>(delayed, simd::broadcast<V>(oneMinusGSquared), -(x * g)) + kGuard - kGuard);
      }
      return;
    }
#endif
    if constexpr (kLanes > 1)
      Kernels<float, Fused>::allpass(samples + i, line + i, count - i, g, oneMinusGSquared);
  }

  static constexpr ZorKernels kTable{.minPoints = kZorRadix * kLanes,
                                     .lanes = kLanes,
                                     .forward = forward,
                                     .inverse = inverse,
                                     .multiplyAccumulate = multiplyAccumulate,
                                     .multiplyAccumulateGroup = multiplyAccumulateGroup,
                                     .clampFinite = clampFinite,
                                     .allpass = allpass};
};

}  // namespace
