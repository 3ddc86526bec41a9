/*
 * Builds the scalar and SSE2 kernel tables from the shared templates.
 */
#include "zor_kernels.h"

#include "zor_kernels_generic.h"

constinit const ZorKernels kZorScalarKernels = Kernels<float>::kTable;
constinit const ZorKernels kZorSse2Kernels = Kernels<simd::Float4>::kTable;
