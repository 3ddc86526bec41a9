// Which of the vector kernels the modules take. A module that has no kernel of a kind takes the next below.
#pragma once

enum class LaneKernels { kSse2, kAvx2, kAvx512 };

// The widest that both the processor and the system support.
LaneKernels vynLaneKernels();
