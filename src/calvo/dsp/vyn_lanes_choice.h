// Whether the modules that have a kernel for AVX2 may use it: the processor and the system support it.
#pragma once

bool vynUseAvx2Lanes();
