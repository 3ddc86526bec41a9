// The pair of real transforms behind overlap-add convolution: forward from half a transform of samples,
// and back to half a transform of samples plus a tail for the next block.
//
// Both work for sizes N that are powers of two from 16 up; for any other they answer ZOR_ERR_UNSUPPORTED
// and write nothing. Buffers need only their elements' alignment. It pays to align the scratch, which is
// passed over most often, to kZorFastAlignment, and after it the bins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zor_vec.h"

struct ZorKernels;

// The head of zor_fft_object_size() bytes of the caller's memory; the table follows it. Cannot be moved.
struct ZorFft {
  uint32_t size;
  const float* twiddles;
  const ZorKernels* kernels;  // null for a size that cannot be transformed
};

// In bytes, both multiples of 8.
size_t zor_fft_object_size(uint32_t size);
size_t zor_fft_scratch_size(uint32_t size);

// ZOR_ERR_INVALID_ARG for null, ZOR_ERR_MISALIGNED, or ZOR_ERR_UNSUPPORTED for a size below 8.
int32_t zor_fft_init(ZorFft* fft, uint32_t size);

// Zeroes the object and its table. ZOR_ERR_INVALID_ARG for null.
int32_t zor_fft_release(ZorFft* fft);

// N/2 samples, taken as followed by N/2 zeros, to the bins X[k] = sum of x[n] e^(-2 pi i k n / N) for
// k = 0 .. N/2. `in` and `out` may be the same memory.
int32_t zor_fft_forward(const ZorFft* fft, const float* in, ZorComplex* out, float* scratch);

// N/2 + 1 bins to N samples. The first half, with `overlap` added, goes to `out`; the second half
// replaces `overlap`, which holds N/2 samples at N times their level.
int32_t zor_fft_inverse_overlap_add(const ZorFft* fft, const ZorComplex* in, float* out, float* overlap,
                                    float* scratch);

// The same bins packed into N floats, as the convolution keeps them: the real parts of X[0] .. X[N/2 - 1],
// then their imaginary parts, except that in place of the imaginary part of X[0], always 0, stands the
// real part of X[N/2]. Without pairs to take apart, the vector loops over a spectrum run on whole
// vectors. `in` and `out` may be the same memory here too.
int32_t zor_fft_forward_packed(const ZorFft* fft, const float* in, float* out, float* scratch);
int32_t zor_fft_inverse_packed_overlap_add(const ZorFft* fft, const float* in, float* out, float* overlap,
                                           float* scratch);
