// Compiled for AVX2 and FMA. Include nothing else here, and add nothing that runs at start-up.
#include "zor_kernels_generic.h"

constinit const ZorKernels kZorAvx2Kernels = Kernels<simd::Float8, true>::kTable;
