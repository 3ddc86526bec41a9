// The loops in which the virtualiser spends its time, once for each instruction set. All sets give the
// same results but for rounding, and share their tables.
#pragma once

#include <cstddef>

// A transform of N real samples is a complex one of `points` = N/2. Its spectrum is packed into N floats:
// the real parts of bins 0 .. points - 1, then their imaginary parts, except that the imaginary part of
// bin 0, which is always 0, gives way to the real part of bin `points`. Both halves are whole vectors.
struct ZorKernels {
  size_t minPoints;  // fewer do not fill the vectors
  size_t lanes;      // of each vector; from 8, the processor has AVX2
  void (*forward)(const float* twiddles, size_t points, const float* in, float* spectrum, float* scratch);
  // `spectrum` may be where the transform copies it to anyway: scratch + 2 * points.
  void (*inverse)(const float* twiddles, size_t points, const float* spectrum, float* out, float* overlap,
                  float* scratch);
  // acc += x h, bin by bin, over packed spectra.
  void (*multiplyAccumulate)(const float* x, const float* h, float* acc, size_t points);
  // The same for acc[j] and the products of x[i] and h[i * count + j], for each input i, 0 or 1 below
  // `inputs`, in turn, and j = 0 .. count - 1, with count from 1 to kZorMacGroup: in one pass that reads
  // each x and each acc[j] once. Each acc[j] comes out as the call above, made for each of its products in
  // turn, leaves it. No accumulator may overlap another array.
  void (*multiplyAccumulateGroup)(const float* const* x, size_t inputs, const float* const* h,
                                  float* const* acc, size_t count, size_t points);
  // to = from within +-limit, where NaN and infinities become 0. `from` may be `to`.
  void (*clampFinite)(const float* from, float* to, size_t count, float limit);
  // An all-pass over a stretch in which its delay line does not wrap.
  void (*allpass)(float* samples, float* line, size_t count, float g, float oneMinusGSquared);
};

extern const ZorKernels kZorScalarKernels;
extern const ZorKernels kZorSse2Kernels;
extern const ZorKernels kZorAvx2Kernels;    // only where cpuHasAvx2Fma()
extern const ZorKernels kZorAvx512Kernels;  // only where cpuHasAvx512Vl()

// The widest set that this processor runs.
const ZorKernels& zorFastestKernels();

// The twiddle table is a run of rows, each all its real parts and then all its imaginary parts:
//   for k = 1 .. 7, e^(-2 pi i k p / points) for p = 0 .. points/8 - 1, for the radix-8 passes;
//   -i e^(-pi i k / points) for k = 1 .. points/2, which turns the complex transform into the real one.
inline constexpr size_t kZorRadix = 8;

inline constexpr size_t kZorMacGroup = 4;
inline constexpr size_t kZorMacInputs = 2;
