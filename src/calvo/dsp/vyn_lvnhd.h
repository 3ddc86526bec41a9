// Loudness levelling: two gain stages in series, each with a short lookahead. The first follows the peaks
// of the last seconds and lifts quiet material; the second steers by the K-weighted loudness of the output.
// The signal comes out 40 samples late, whether the module is enabled or not.
#pragma once

#include "vyn_biquad.h"
#include "vyn_gains.h"

inline constexpr int kLevellerLookahead = 20;  // samples, in each stage
inline constexpr int kLevellerDelay = 2 * kLevellerLookahead;

// One value from each of the last N blocks.
template <class T, size_t N>
struct RecentBlocks {
  std::array<T, N> values{};
  size_t next = 0;

  void push(T value) {
    values[next] = value;
    next = (next + 1) % N;
  }
  T sum() const {
    T total = 0;
    for (const T value : values) total += value;
    return total;
  }
  T mean() const { return sum() / static_cast<T>(N); }
};

struct vyn_lvnhd_stage {
  float gainTarget = 1.0f;
  float gain = 1.0f;  // at the end of the last block
  float holdPeak = 0.0f;
  int holdCount = 0;  // samples until the held peak reaches the stage's output
  std::array<std::array<float, kLevellerLookahead>, 2> delay{};
};

struct vyn_lvnhd_core {
  vyn_lvnhd_stage stage1{.gainTarget = 8.0f};
  std::array<int, 2> silentBlocks{};
  RecentBlocks<uint32_t, 40> peakCounts;
  RecentBlocks<float, 20> stage1Peaks;
  std::array<RecentBlocks<float, 10>, 2> channelPeaks;
  float peakSmoothed = 0.0f;
  std::array<float, 300> decayHistory{};  // of peakSmoothed, newest first

  vyn_lvnhd_stage stage2;
  RecentBlocks<float, 50> stage2Peaks;
  float exponent = 1.0f;  // how much of the wanted correction is made

  std::array<BiquadState, 2> kState1, kState2;
  float loudness = 1.0f;  // exactly 1 stands for "nothing measured"
  float loudnessSmoothed = 1.0f;
};

struct vyn_lvnhd_state {
  vyn_module_header header;
  float intensity = 0.25f;            // 0..1
  float peakThreshold = 0.25118864f;  // -12 dB; many peaks above it mark material that is loud already
  float target = 0.15848932f;         // linear, 0.001..1
  Biquad kFilter1{}, kFilter2{};      // the K-weighting of ITU-R BS.1770
  vyn_lvnhd_core core;
};

inline constexpr size_t vyn_lvnhd_bytes = pieceBytes<vyn_lvnhd_state>();

int vyn_lvnhd_create(vyn_lvnhd_state** out, void* buffer, VYNAllocFn alloc, void* context);

// Forgets the signal so far, as if it had been at the target level. The settings stay.
void vyn_lvnhd_init(vyn_lvnhd_state* lvnhd);

// The rate's weighting filters, then vyn_lvnhd_init.
int vyn_lvnhd_init_32000(vyn_lvnhd_state* lvnhd);
int vyn_lvnhd_init_44100(vyn_lvnhd_state* lvnhd);
int vyn_lvnhd_init_48000(vyn_lvnhd_state* lvnhd);

// The envelope over the block and the lookahead, and the gain curve.
inline constexpr ScratchNeed kLvnhdScratch{.blocks = 2, .floats = kLevellerLookahead};

// Borrows kLvnhdScratch of the workspace. An empty block is accepted; any other that is shorter than
// kLevellerDelay gives VYN_ERR_RANGE.
int vyn_lvnhd_process(vyn_lvnhd_state* lvnhd, const vyn_channel_pair* in, const vyn_channel_pair* out, int n,
                      void* workspace);
