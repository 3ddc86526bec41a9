// Uniformly partitioned overlap-add convolution, without latency.
//
// A filter holds an impulse response cut into partitions of one block. An accumulator is a ring of output
// spectra, one for each partition. For every block, add each input's spectrum through its filter with
// zor_conv_acc_mac(), then take the sum with one zor_conv_acc_output(). Filters, accumulator and transform
// must be made for the same block, a power of two from 8 up; the transform's size is twice that.
//
// Each object is the head of a piece of the caller's 8-byte aligned memory and cannot be moved. It aligns
// its own spectra for speed; it pays to give the scratch and the input spectrum kZorFastAlignment too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zor_fft.h"

// How a filter stores its partitions. The first two save memory and cost a transform a partition a block.
inline constexpr uint8_t ZOR_FILTER_I16 = 0;
inline constexpr uint8_t ZOR_FILTER_F32 = 1;
inline constexpr uint8_t ZOR_FILTER_SPECTRUM = 2;

struct ZorConvFilter {
  uint8_t kind;
  int16_t exponent;  // 16-bit samples stand for sample * 2^-exponent
  uint32_t length;
  uint32_t fftSize;
  uint32_t partitionCount;
  uint32_t partitionSize;
  uint32_t transformedCount;  // ZOR_FILTER_SPECTRUM: the partitions after these still hold samples
  uint32_t heardCount;        // those after these hold only zeros, and are skipped
  std::byte* partitions;
};

struct ZorConvAccumulator {
  uint32_t fftSize;
  uint32_t slotCount;
  uint32_t partitionSize;
  uint32_t currentSlot;
  std::byte* slots;
};

// In bytes, all multiples of 8. The work size is the scratch of any one call below.
size_t zor_conv_filter_size(uint32_t length, uint32_t block, uint8_t kind);
size_t zor_conv_acc_size(uint32_t length, uint32_t block);
size_t zor_conv_work_size(uint32_t block, uint8_t kind);

// Both start silent; a ZOR_FILTER_SPECTRUM filter is not ready until it has been loaded or transformed.
// ZOR_ERR_INVALID_ARG for null, an unknown kind or a length or block of 0; ZOR_ERR_MISALIGNED.
int32_t zor_conv_filter_init(ZorConvFilter* filter, uint32_t length, uint32_t block, uint8_t kind);
int32_t zor_conv_acc_init(ZorConvAccumulator* acc, uint32_t length, uint32_t block);

// The object must be initialised again before any other use. ZOR_ERR_INVALID_ARG for null.
int32_t zor_conv_filter_release(ZorConvFilter* filter);
int32_t zor_conv_acc_release(ZorConvAccumulator* acc);

// Takes the filter's whole length from `samples`: int16_t for ZOR_FILTER_I16, otherwise float. Without
// `fft`, a ZOR_FILTER_SPECTRUM filter leaves all its partitions pending. Passes on a transform's error.
int32_t zor_conv_filter_load(ZorConvFilter* filter, const void* samples, int16_t exponent, const ZorFft* fft,
                             float* scratch);

// Transforms up to `count` pending partitions. Passes on a transform's error.
int32_t zor_conv_filter_transform_pending(ZorConvFilter* filter, uint32_t count, const ZorFft* fft,
                                          float* scratch);

uint32_t zor_conv_filter_pending(const ZorConvFilter* filter);
bool zor_conv_filter_ready(const ZorConvFilter* filter);

// Drops the tails of earlier blocks, except for the part that is in the caller's overlap buffer.
int32_t zor_conv_acc_clear(ZorConvAccumulator* acc);

// Adds one block, given as its zor_fft_forward_packed() spectrum, through a filter that is no longer than
// the accumulator. ZOR_ERR_UNSUPPORTED, with nothing added, if the filter is not ready.
int32_t zor_conv_acc_mac(ZorConvAccumulator* acc, const float* spectrum, const ZorConvFilter* filter,
                         const ZorFft* fft, void* scratch);

// The same as zor_conv_acc_mac() for each of `inputs` spectra (1 or 2) through each of `count` filters in
// turn, spectrum i through filters[i * count + f] into acc[f], and answers the first error of those calls;
// but it reads each spectrum, and each slot that both spectra add to, once for several partitions. The
// accumulators are `count` different objects.
int32_t zor_conv_acc_mac_each(ZorConvAccumulator* const acc[], size_t count, const float* const spectra[],
                              size_t inputs, const ZorConvFilter* const filters[], const ZorFft* fft,
                              void* scratch);

// Writes one block and moves on to the next. `overlap` is a block of floats that starts as zeros and is
// kept from call to call. Passes on a transform's error.
int32_t zor_conv_acc_output(ZorConvAccumulator* acc, float* out, float* overlap, const ZorFft* fft,
                            float* scratch);
