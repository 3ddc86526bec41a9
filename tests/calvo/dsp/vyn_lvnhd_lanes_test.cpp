// The leveller runs its four loudness filters in the lanes of a vector. Here they are held to the plain
// filters, one sample of one channel at a time.
#include "plain_forms.h"
#include "vyn_lvnhd.h"

namespace {

// Every remainder by four, each at least as long as the leveller's delay; 583 frames a round.
constexpr std::array<size_t, 7> kLevellerBlocks{40, 41, 256, 42, 43, 97, 64};

// The loudness of each block as the K-weighting's two sections give it. With a target above the working
// loudness the output is the signal that was measured. The first block is the silence of the delay, which
// counts as nothing measured.
TEST(LevellerLanes, MeasureTheLoudnessOfEachBlockAsThePlainFiltersDo) {
  constexpr size_t kFrames = 60 * 583;
  StereoSignal signal{Joined(Noise(15000, 0.02, 5), Noise(kFrames - 15000, 0.5, 6)), Noise(kFrames, 0.1, 7)};
  for (int (*init)(vyn_lvnhd_state*) : {vyn_lvnhd_init_32000, vyn_lvnhd_init_44100, vyn_lvnhd_init_48000}) {
    vyn_lvnhd_state lvnhd;
    lvnhd.target = 0.8f;
    init(&lvnhd);
    std::array<PlainBiquad, 2> shelf{{{lvnhd.kFilter1}, {lvnhd.kFilter1}}};
    std::array<PlainBiquad, 2> highPass{{{lvnhd.kFilter2}, {lvnhd.kFilter2}}};
    Signal workspace(2 * kBlock + 20);
    for (size_t at = 0, k = 0; at < kFrames; k = (k + 1) % kLevellerBlocks.size()) {
      const size_t n = kLevellerBlocks[k];
      const std::array<float*, 2> channels{&signal.left[at], &signal.right[at]};
      const vyn_channel_pair x{channels[0], channels[1]};
      ASSERT_EQ(vyn_lvnhd_process(&lvnhd, &x, &x, static_cast<int>(n), workspace.data()), VYN_OK);

      std::array<float, 2> energy{};
      for (size_t c = 0; c < channels.size(); ++c) {
        for (size_t i = 0; i < n; ++i) {
          const float weighted = highPass[c](shelf[c](channels[c][i]));
          energy[c] += weighted * weighted;
        }
        shelf[c].EndBlock();
        highPass[c].EndBlock();
      }
      const float perSample = 1.0f / static_cast<float>(n);
      const float power = perSample * energy[0] + perSample * energy[1];
      const float loudness =
          power == 0.0f ? 1.0f : std::pow(0.92352784f * std::sqrt(power), lvnhd.intensity * 0.36f + 0.1f);
      ASSERT_EQ(std::bit_cast<uint32_t>(lvnhd.core.loudness), std::bit_cast<uint32_t>(loudness))
          << "at " << at << ": " << lvnhd.core.loudness << " where the plain filters give " << loudness;
      at += n;
    }
  }
}

}  // namespace
