// Alone in its file, so that a test can link a choice of its own in its place.
#include "cpu.h"
#include "zor_kernels.h"

namespace {

const ZorKernels& widest() {
  switch (cpuKernelLevel()) {
    case KernelLevel::kAvx512:
      return kZorAvx512Kernels;
    case KernelLevel::kAvx2:
      return kZorAvx2Kernels;
    case KernelLevel::kSse2:
      break;
  }
  return kZorSse2Kernels;
}

}  // namespace

const ZorKernels& zorFastestKernels() {
  static const ZorKernels& fastest = widest();
  return fastest;
}
