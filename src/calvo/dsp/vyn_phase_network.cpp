/*
 * Copies a stereo block to its output, then filters each channel there in place. Sections of one
 * channel run in series, each reading what the one before it wrote, and their states carry over to
 * the next block through the caller's array.
 */
#include "vyn_phase_network.h"

#include "vyn_gains.h"

namespace {

// Three sections for the left channel, then three for the right.
constexpr std::array<FirstOrder, 6> kPhaseSections =
    std::to_array<FirstOrder>({{-0.9718399f, 1, 0.97183609f},
                               {-0.78543091f, 1, 0.785429f},
                               {0.54309845f, 1, -0.54310036f},
                               {-0.99288559f, 1, 0.99288368f},
                               {-0.91778564f, 1, 0.91778183f},
                               {-0.46972656f, 1, 0.46972466f}});

}  // namespace

void vyn_phase_network(StereoBlock in, StereoBlock out, PhaseNetworkState& states) {
  vyn_copy(in.left, out.left);
  vyn_copy(in.right, out.right);
  for (size_t k = 0; k < states.size(); ++k)
    vyn_first_order(k < states.size() / 2 ? out.left : out.right, kPhaseSections[k], states[k]);
}
