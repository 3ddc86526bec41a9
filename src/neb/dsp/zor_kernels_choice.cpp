// Alone in its file, so that a test can link a choice of its own in its place.
#include "cpu.h"
#include "zor_kernels.h"

const ZorKernels& zorFastestKernels() {
  static const bool avx2 = cpuHasAvx2Fma();
  return avx2 ? kZorAvx2Kernels : kZorSse2Kernels;
}
