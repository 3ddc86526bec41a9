#include "vyn_spatia.h"

#include <utility>

namespace {

// The front pair has a notch near 1.14 kHz and a peak near 3.9 kHz; the surround pair a peak near 2.7 kHz
// and a notch near 15 kHz.
constexpr vyn_spatia_rate k32000{17,
                                 {{{0.11696703f, 0, -0.11696703f, 1.2026898f, -0.6681786f},
                                   {0.6238749f, -1.2161342f, 0.6238749f, 1.9303716f, -0.9805553f}}},
                                 {{{0.057482753f, 0, -0.057482753f, 1.5102092f, -0.7416505f},
                                   {0.6111442f, 1.2150296f, 0.6111442f, -1.5380121f, -0.5472005f}}}};
constexpr vyn_spatia_rate k44100{24,
                                 {{{0.08844365f, 0, -0.08844365f, 1.4877312f, -0.74909604f},
                                   {0.62554365f, -1.234363f, 0.62554365f, 1.9593062f, -0.98585296f}}},
                                 {{{0.043109026f, 0, -0.043109026f, 1.6789501f, -0.8062516f},
                                   {0.6531192f, 0.6257254f, 0.6531192f, -0.79205745f, -0.65346634f}}}};
constexpr vyn_spatia_rate k48000{26,
                                 {{{0.082017235f, 0, -0.082017235f, 1.5437571f, -0.767327f},
                                   {0.6259034f, -1.2376767f, 0.6259034f, 1.9645662f, -0.986995f}}},
                                 {{{0.03989897f, 0, -0.03989897f, 1.7122289f, -0.8206788f},
                                   {0.6626865f, 0.42544445f, 0.6626865f, -0.53853726f, -0.6776874f}}}};
static_assert(k48000.delay <= kSpatiaMaxDelay);

constexpr float kLfeGain = 0.71f;
constexpr float kFarSideGain = 0.5f;

int init(vyn_spatia_state& spatia, const vyn_spatia_rate& rate) {
  spatia = {rate, {}};
  return VYN_OK;
}

struct EarInput {
  float front, surround, lfe, farFront, farSurround;
};

inline float hear(const vyn_spatia_rate& rate, vyn_spatia_ear& ear, const EarInput& x) {
  const float front = tick(rate.front[0], ear.front[0], x.front) + tick(rate.front[1], ear.front[1], x.front);
  return front + kLfeGain * x.lfe + kFarSideGain * x.farFront +
         tick(rate.surround[0], ear.surround[0], x.surround) +
         tick(rate.surround[1], ear.surround[1], x.surround) + kFarSideGain * x.farSurround;
}

vyn_spatia_ear flushed(const vyn_spatia_ear& ear) {
  return {{flushed(ear.front[0]), flushed(ear.front[1])},
          {flushed(ear.surround[0]), flushed(ear.surround[1])}};
}

}  // namespace

int vyn_spatia_init_32000(vyn_spatia_state* spatia) { return init(*spatia, k32000); }
int vyn_spatia_init_44100(vyn_spatia_state* spatia) { return init(*spatia, k44100); }
int vyn_spatia_init_48000(vyn_spatia_state* spatia) { return init(*spatia, k48000); }

int vyn_spatia_process(vyn_spatia_state* spatia, const vyn_surround_channels* in, vyn_channel_pair* out,
                       int n, void* /*workspace*/) {
  const vyn_spatia_rate rate = spatia->rate;
  vyn_spatia_work& work = spatia->work;
  vyn_spatia_ear left = work.left, right = work.right;
  for (int i = 0; i < n; ++i) {
    const vyn_spatia_work::Sides now{in->left[i], in->right[i], in->leftSurround[i], in->rightSurround[i]};
    const vyn_spatia_work::Sides late = std::exchange(work.history[work.oldest], now);
    if (++work.oldest == rate.delay) work.oldest = 0;

    const float centre = in->centre[i], lfe = in->lfe[i];
    out->left[i] =
        hear(rate, left, {now.left + centre, now.leftSurround, lfe, late.right, late.rightSurround});
    out->right[i] =
        hear(rate, right, {now.right + centre, now.rightSurround, lfe, late.left, late.leftSurround});
  }
  work.left = flushed(left);
  work.right = flushed(right);
  return VYN_OK;
}
