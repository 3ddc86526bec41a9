// What the toolkit's tests share: memory as awkward as a caller may give it, and the instruction sets.
#pragma once

#include <vector>

#include "cpu.h"
#include "zor_fft.h"
#include "zor_kernels.h"

// Dirty, aligned to 8 bytes but not to 16, and ending where the sanitizer notices an overrun.
template <class Object>
class CallerMemory {
 public:
  explicit CallerMemory(size_t bytes) : m_Bytes(kZorAlignment + bytes, std::byte{0xFF}) {}

  operator Object*() { return reinterpret_cast<Object*>(m_Bytes.data() + kZorAlignment); }
  Object* operator->() { return *this; }

 private:
  std::vector<std::byte> m_Bytes;
};

inline CallerMemory<ZorFft> MakeFft(uint32_t size) {
  CallerMemory<ZorFft> fft(zor_fft_object_size(size));
  zor_fft_init(fft, size);
  return fft;
}

struct NamedKernels {
  const char* name;
  const ZorKernels* kernels;
};

inline std::vector<NamedKernels> RunnableKernels() {
  std::vector<NamedKernels> sets{{"scalar", &kZorScalarKernels}, {"SSE2", &kZorSse2Kernels}};
  if (cpuHasAvx2Fma()) sets.push_back({"AVX2", &kZorAvx2Kernels});
  if (cpuHasAvx512Vl()) sets.push_back({"AVX512", &kZorAvx512Kernels});
  return sets;
}
