// Conversion between the sample formats of zor_neb.h, planar or interleaved.
#pragma once

#include <cstdint>

// Far beyond any real signal, yet far enough below the largest float that no stage of the engine overflows.
inline constexpr float kZorMaxInput = 1e9f;

// Converts `frames` samples of each channel and moves its two pointers past them. Strides count samples.
// Floats beyond full scale saturate, and NaN becomes 0, where the destination is an integer.
//
// ZOR_ERR_FORMAT for an unknown format; ZOR_ERR_VALUE at a null channel, those before it being converted.
int32_t zor_convert_samples(const void** source, uint32_t sourceStride, uint32_t sourceFormat,
                            void** destination, uint32_t destinationStride, uint32_t destinationFormat,
                            uint32_t channels, uint32_t frames);

// The same into planar floats, with every float made fit for the engine on the way: NaN and infinities,
// which would stay in the reverberator for ever, become 0, and values beyond +-kZorMaxInput that limit.
// Samples of the other formats are always fit.
int32_t zor_convert_input_samples(const void** source, uint32_t sourceStride, uint32_t sourceFormat,
                                  float** destination, uint32_t channels, uint32_t frames);

// In place, as zor_convert_input_samples leaves floats.
void zor_fit_input_samples(float* samples, uint32_t count);
