// Alone in its file, so that a test can link a choice of its own in its place.
#include "vyn_lanes_choice.h"

#include "cpu.h"

namespace {

// Asked when the library is loaded, so that the audio thread never waits for the answer.
const bool kAvx2 = cpuHasAvx2Fma();

}  // namespace

bool vynUseAvx2Lanes() { return kAvx2; }
