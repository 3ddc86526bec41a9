// Alone in its file, so that a test can link a choice of its own in its place.
#include "vyn_lanes_choice.h"

#include "cpu.h"

namespace {

LaneKernels widest() {
  if (cpuHasAvx512Vl()) return LaneKernels::kAvx512;
  return cpuHasAvx2Fma() ? LaneKernels::kAvx2 : LaneKernels::kSse2;
}

// Asked when the library is loaded, so that the audio thread never waits for the answer.
const LaneKernels kWidest = widest();

}  // namespace

LaneKernels vynLaneKernels() { return kWidest; }
