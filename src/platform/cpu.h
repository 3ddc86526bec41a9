// What the processor can do, and the floating-point mode that audio is processed in.
#pragma once

// Whether both the processor and the operating system support AVX2 and FMA.
bool cpuHasAvx2Fma();

// Whether they support AVX-512 with its instructions on 128- and 256-bit vectors, which also brings 32
// vector registers to those, and AVX2 and FMA as well.
bool cpuHasAvx512Vl();

// The instruction sets that the library has kernels for, each taking all of the one before it.
enum class KernelLevel { kSse2, kAvx2, kAvx512 };

// The widest of them that this processor and system run: kAvx2 where cpuHasAvx2Fma(), kAvx512 where
// cpuHasAvx512Vl(). Every choice of kernel starts from this; each caller keeps the answer.
KernelLevel cpuKernelLevel();

// While it lives, this thread rounds to nearest, traps nothing and treats subnormal numbers as zero, so
// that neither the sound nor the cost of a decaying tail depends on the host. The host's mode, exception
// flags included, comes back with the destructor.
class ScopedAudioFloatMode {
 public:
  ScopedAudioFloatMode();
  ~ScopedAudioFloatMode();
  ScopedAudioFloatMode(const ScopedAudioFloatMode&) = delete;
  ScopedAudioFloatMode& operator=(const ScopedAudioFloatMode&) = delete;

 private:
  unsigned m_HostMode;
};
