#include "vyn_mvol.h"

#include <algorithm>

#include "vyn_gains.h"

namespace {

constexpr std::array<float, vyn_mvol_state::maxStep + 1> vyn_mvol_volume_table = std::to_array<float>(
    {0,         0.000352f, 0.000443f, 0.000562f, 0.000717f, 0.000916f, 0.001168f, 0.001482f, 0.001862f,
     0.00231f,  0.002819f, 0.003355f, 0.003956f, 0.004629f, 0.005383f, 0.006228f, 0.007181f, 0.008262f,
     0.009497f, 0.010924f, 0.012589f, 0.014556f, 0.016872f, 0.019574f, 0.022693f, 0.026247f, 0.030238f,
     0.03464f,  0.039399f, 0.044416f, 0.049551f, 0.054672f, 0.059743f, 0.064739f, 0.069655f, 0.07451f,
     0.079342f, 0.084211f, 0.089201f, 0.094419f, 0.1f,      0.105743f, 0.111357f, 0.116873f, 0.122337f,
     0.127808f, 0.133364f, 0.139093f, 0.145104f, 0.151521f, 0.158489f, 0.166045f, 0.174101f, 0.182631f,
     0.191602f, 0.200967f, 0.210669f, 0.220635f, 0.230781f, 0.241004f, 0.251189f, 0.26123f,  0.271141f,
     0.280975f, 0.290796f, 0.300683f, 0.310729f, 0.321038f, 0.331729f, 0.342937f, 0.354813f, 0.367296f,
     0.380223f, 0.393609f, 0.407468f, 0.421818f, 0.436673f, 0.452049f, 0.467964f, 0.484433f, 0.501476f,
     0.519112f, 0.537366f, 0.556258f, 0.575811f, 0.596048f, 0.616993f, 0.63867f,  0.661104f, 0.684323f,
     0.708353f, 0.733791f, 0.761051f, 0.789863f, 0.819902f, 0.850786f, 0.88207f,  0.913243f, 0.943726f,
     0.972878f, 1});

// A quarter of a cosine: the gain of the channel that the balance has moved away from.
constexpr std::array<float, vyn_mvol_state::balanceCentre + 1> vyn_mvol_balance_table = std::to_array<float>(
    {1.0f, 0.9877f, 0.9511f, 0.891f, 0.809f, 0.7071f, 0.5878f, 0.454f, 0.309f, 0.1564f, 0.0f});

void applyBoostedVolume(vyn_mvol_state& mvol, StereoBlock x) {
  const float volume = vyn_mvol_volume_table[mvol.volumeStep];
  const bool exceeds = volume > 1.0f / mvol.boost;
  mvol.boostExcess = exceeds ? mvol.boost * volume : 1.0f;
  vyn_gain(x, exceeds ? vyn_mvol_volume_table.back() : mvol.boost * volume);
}

void applyBalance(const vyn_mvol_state& mvol, StereoBlock x) {
  const int toTheRight = mvol.balanceIndex - vyn_mvol_state::balanceCentre;
  vyn_gain(toTheRight > 0 ? x.left : x.right, vyn_mvol_balance_table[std::abs(toTheRight)]);
}

enum class Fade { In, Out };

void fade(StereoBlock x, Fade direction) {
  for (size_t i = 0; i < x.size(); ++i) {
    const float progress = static_cast<float>(i) / static_cast<float>(x.size());
    const float gain = direction == Fade::In ? progress : 1.0f - progress;
    x.left[i] *= gain;
    x.right[i] *= gain;
  }
}

void playMuted(vyn_mvol_state& mvol, StereoBlock x) {
  applyBoostedVolume(mvol, x);
  if (mvol.audible)
    fade(x, Fade::Out);
  else
    for (const Block channel : x.channels()) std::fill(channel.begin(), channel.end(), 0.0f);
  mvol.audible = 0;
}

void play(vyn_mvol_state& mvol, StereoBlock x) {
  if (mvol.suiteOn || !mvol.audible)
    applyBoostedVolume(mvol, x);
  else
    vyn_gain(x, vyn_mvol_volume_table[mvol.volumeStep]);
  if (!mvol.audible) fade(x, Fade::In);
  mvol.audible = 1;
  applyBalance(mvol, x);
}

}  // namespace

void vyn_mvol_init(vyn_mvol_state* mvol) { mvol->audible = 0; }

void vyn_mvol_process(vyn_mvol_state* mvol, const vyn_channel_pair* x, uint32_t n) {
  const StereoBlock block = blockOf(*x, static_cast<int>(n));
  if (!mvol->enable)
    vyn_gain(block, mvol->bypassGain);
  else if (mvol->mute)
    playMuted(*mvol, block);
  else
    play(*mvol, block);
}
