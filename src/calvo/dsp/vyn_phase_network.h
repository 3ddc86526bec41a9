// All-pass chains that set the two channels about 90 degrees apart between 100 Hz and 2 kHz.
#pragma once

#include <array>

#include "vyn_biquad.h"

using PhaseNetworkState = std::array<FirstOrderState, 6>;
void vyn_phase_network(StereoBlock in, StereoBlock out, PhaseNetworkState& states);
