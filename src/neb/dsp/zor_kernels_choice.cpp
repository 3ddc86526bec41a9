// Alone in its file, so that a test can link a choice of its own in its place.
#include "cpu.h"
#include "zor_kernels.h"

const ZorKernels& zorFastestKernels() {
  static const ZorKernels& fastest = cpuHasAvx512Vl()  ? kZorAvx512Kernels
                                     : cpuHasAvx2Fma() ? kZorAvx2Kernels
                                                       : kZorSse2Kernels;
  return fastest;
}
