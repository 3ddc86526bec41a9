#include "zor_kernels.h"

#include "cpu.h"
#include "zor_kernels_generic.h"

constinit const ZorKernels kZorScalarKernels = Kernels<float>::kTable;
constinit const ZorKernels kZorSse2Kernels = Kernels<simd::Float4>::kTable;

const ZorKernels& zorFastestKernels() {
  static const bool avx2 = cpuHasAvx2Fma();
  return avx2 ? kZorAvx2Kernels : kZorSse2Kernels;
}
