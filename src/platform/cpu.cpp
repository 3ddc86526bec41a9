#include "cpu.h"

#include <pmmintrin.h>

bool cpuHasAvx2Fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool cpuHasAvx512Vl() {
  __builtin_cpu_init();
  return cpuHasAvx2Fma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

KernelLevel cpuKernelLevel() {
  if (cpuHasAvx512Vl()) return KernelLevel::kAvx512;
  return cpuHasAvx2Fma() ? KernelLevel::kAvx2 : KernelLevel::kSse2;
}

// Out of line on purpose: a compiler may move arithmetic across an inlined change of mode.
ScopedAudioFloatMode::ScopedAudioFloatMode() : m_HostMode(_mm_getcsr()) {
  _mm_setcsr(_MM_ROUND_NEAREST | _MM_MASK_MASK | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON);
}

ScopedAudioFloatMode::~ScopedAudioFloatMode() { _mm_setcsr(m_HostMode); }
