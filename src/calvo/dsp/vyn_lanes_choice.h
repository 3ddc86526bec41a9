// Which of the vector kernels the modules take. A module that has no kernel of a kind takes the next below.
#pragma once

#include "cpu.h"

using LaneKernels = KernelLevel;

// The widest that both the processor and the system support.
LaneKernels vynLaneKernels();
