// The AVX2 kernels again, compiled for AVX-512 as well, for its 32 vector registers. The vectors stay eight
// lanes wide and the arithmetic is the same, so every result is the same to the bit. Include nothing else
// here, and add nothing that runs at start-up.
#include "zor_kernels_generic.h"

constinit const ZorKernels kZorAvx512Kernels = Kernels<simd::Float8, true>::kTable;
