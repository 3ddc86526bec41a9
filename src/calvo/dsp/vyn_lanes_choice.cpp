// Alone in its file, so that a test can link a choice of its own in its place.
#include "vyn_lanes_choice.h"

namespace {

// Asked when the library is loaded, so that the audio thread never waits for the answer.
const LaneKernels kWidest = cpuKernelLevel();

}  // namespace

LaneKernels vynLaneKernels() { return kWidest; }
