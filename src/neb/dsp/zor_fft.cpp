/*
 * Sets up transform objects and hands the transforms themselves to a set of kernels. Initialising
 * writes the twiddle table behind the head, in the caller's memory, and picks the kernels; the
 * packed transforms then pass their arguments on to these. The versions on complex bins repack
 * around the packed ones. A null kernel pointer marks a size that cannot be transformed, and is
 * tested before anything is written.
 */
#include "zor_fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "zor_kernels.h"

namespace {

constexpr uint32_t kMinObjectSize = 8;
constexpr uint32_t kMinTransformSize = 16;

bool canTransform(uint32_t size) { return size >= kMinTransformSize && std::has_single_bit(size); }

// Seven rows for the radix-8 passes and one for the real transform: for 256 points, 7 * 32 + 128 =
// 352 complex values.
size_t twiddleCount(size_t points) { return (kZorRadix - 1) * (points / kZorRadix) + points / 2; }

// One row of the table: points on the unit circle, clockwise, with angles in turns. Answers its end.
float* fillRow(float* row, size_t count, double start, double step) {
  for (size_t i = 0; i < count; ++i) {
    const double angle = -2 * std::numbers::pi * (start + step * static_cast<double>(i));
    row[i] = static_cast<float>(std::cos(angle));
    row[count + i] = static_cast<float>(std::sin(angle));
  }
  return row + 2 * count;
}

void fillTwiddles(float* row, size_t points) {
  const double step = 1 / static_cast<double>(points);
  for (size_t k = 1; k < kZorRadix; ++k)
    row = fillRow(row, points / kZorRadix, 0, static_cast<double>(k) * step);
  // The quarter turn is the factor -i, and the row starts at k = 1, half a step on. For 8 points
  // the angles are 0.3125, 0.375, 0.4375 and 0.5 turns.
  fillRow(row, points / 2, 0.25 + step / 2, step / 2);
}

}  // namespace

size_t zor_fft_object_size(uint32_t size) {
  return sizeof(ZorFft) +
         (canTransform(size) ? kZorFastAlignment + twiddleCount(size / 2) * sizeof(ZorComplex) : 0);
}

size_t zor_fft_scratch_size(uint32_t size) { return size * sizeof(ZorComplex) + kZorAlignment; }

int32_t zor_fft_init(ZorFft* fft, uint32_t size) {
  if (!fft) return ZOR_ERR_INVALID_ARG;
  if (!zorIsAligned(fft)) return ZOR_ERR_MISALIGNED;
  if (size < kMinObjectSize) return ZOR_ERR_UNSUPPORTED;

  *fft = {size, nullptr, nullptr};
  // A size such as 100 still gives a valid object, but one whose transforms answer
  // ZOR_ERR_UNSUPPORTED.
  if (!canTransform(size)) return ZOR_OK;

  const size_t points = size / 2;
  auto* twiddles = zorAlignFast<float>(fft + 1);
  fillTwiddles(twiddles, points);
  fft->twiddles = twiddles;
  // With 8 lanes minPoints is 64, so a size of 64, which is 32 points, takes the scalar set. The
  // table suits either.
  fft->kernels = points >= zorFastestKernels().minPoints ? &zorFastestKernels() : &kZorScalarKernels;
  return ZOR_OK;
}

int32_t zor_fft_release(ZorFft* fft) {
  if (!fft) return ZOR_ERR_INVALID_ARG;
  // The length to clear follows from the stored size, so the object must have been initialised.
  std::memset(fft, 0, zor_fft_object_size(fft->size));
  return ZOR_OK;
}

int32_t zor_fft_forward_packed(const ZorFft* fft, const float* in, float* out, float* scratch) {
  if (!fft->kernels) return ZOR_ERR_UNSUPPORTED;
  fft->kernels->forward(fft->twiddles, fft->size / 2, in, out, scratch);
  return ZOR_OK;
}

int32_t zor_fft_inverse_packed_overlap_add(const ZorFft* fft, const float* in, float* out, float* overlap,
                                           float* scratch) {
  if (!fft->kernels) return ZOR_ERR_UNSUPPORTED;
  fft->kernels->inverse(fft->twiddles, fft->size / 2, in, out, overlap, scratch);
  return ZOR_OK;
}

int32_t zor_fft_forward(const ZorFft* fft, const float* in, ZorComplex* out, float* scratch) {
  const size_t half = fft->size / 2;
  auto* packed = reinterpret_cast<float*>(out);
  if (const int32_t error = zor_fft_forward_packed(fft, in, packed, scratch)) return error;
  // Spreading the bins in place would overwrite values still to be read: out[1] lies over
  // packed[2] and packed[3].
  std::copy_n(packed, 2 * half, scratch);
  out[0] = {scratch[0], 0};
  for (size_t k = 1; k < half; ++k) out[k] = {scratch[k], scratch[half + k]};
  out[half] = {scratch[half], 0};
  return ZOR_OK;
}

int32_t zor_fft_inverse_overlap_add(const ZorFft* fft, const ZorComplex* in, float* out, float* overlap,
                                    float* scratch) {
  if (!fft->kernels) return ZOR_ERR_UNSUPPORTED;
  // Packed where the transform would copy it to.
  const size_t half = fft->size / 2;
  float* const packed = scratch + 2 * half;
  // The first and last bins are taken as real; their imaginary parts are ignored.
  packed[0] = in[0].re;
  packed[half] = in[half].re;
  for (size_t k = 1; k < half; ++k) {
    packed[k] = in[k].re;
    packed[half + k] = in[k].im;
  }
  return zor_fft_inverse_packed_overlap_add(fft, packed, out, overlap, scratch);
}
