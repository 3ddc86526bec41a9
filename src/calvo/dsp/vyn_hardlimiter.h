// The lookahead limiter at the end of the chain. One gain serves both channels: it creeps up to win back
// loudness, at most to `boost`, and comes down ahead of every sample that would break the ceiling.
// The signal comes out delayLength samples late, whether the module is enabled or not.
#pragma once

#include "vyn_biquad.h"
#include "vyn_gains.h"

inline constexpr int kLimiterMinDelay = 60;
inline constexpr int kLimiterMaxDelay = 240;
inline constexpr int kLimiterDefaultDelay = 150;
// The output gain as the host is offered it, and the linear gain that is accepted: +12 dB, rounded up.
inline constexpr float kLimiterMaxOutputDb = 12.0f;
inline constexpr float kLimiterMostOutputGain = 4.0f;
inline constexpr int kLimiterMinBlock = 48;
inline constexpr int kLimiterMaxBlock = 1024;

// The mean of one value a block, over as many blocks as fit into kFrames.
template <int kFrames>
struct LimiterAverage {
  std::array<float, kFrames / kLimiterMinBlock> values{};
  int next = 0;
};

// The samples of the lookahead window that may yet decide the gain. A slot holds a sample's time stamp;
// `order` lists the slots of the running maxima, from the largest (front) to the newest (back).
struct vyn_hardlimiter_queue {
  using Slots = std::array<int, kLimiterMaxDelay>;
  static constexpr Slots ascending() {
    Slots slots{};
    for (int i = 0; i < kLimiterMaxDelay; ++i) slots[i] = i;
    return slots;
  }

  Slots times = ascending(), order = ascending();
  int oldestSlot = 0, tailSlot = kLimiterMaxDelay - 1;
  int frontPos = 0, backPos = kLimiterMaxDelay - 1;
  int clock = 0;

  // Where the last search ended, and for how many more samples the next may resume there.
  int searchPos = 0, searchSlot = 0, searchValid = 0;
};

// The straight line along which the gain has moved since its last reduction.
struct vyn_hardlimiter_ramp {
  float base = 0.0f, step = 0.0f;
  int count = 0;
};

struct vyn_hardlimiter_core {
  std::array<std::array<float, kLimiterMaxDelay>, 2> delay{};
  float gain = 1.0f;
  float smoothedGain = 0.0f;  // the one applied

  LimiterAverage<12800> peaks;
  float averagePeak = 1.0f;
  LimiterAverage<7680> meanSquares;
  BiquadState bassState;
  std::array<float, 3> bassRatio{};

  vyn_hardlimiter_queue queue;
  int foundDistance = 0;  // of the sample that the gain is coming down for; the delay length if none
  vyn_hardlimiter_ramp ramp;
};

struct vyn_hardlimiter_state {
  vyn_module_header header;
  int delayLength = kLimiterDefaultDelay;  // kLimiterMinDelay..kLimiterMaxDelay
  float boost = 1.0f;                      // 1..32
  uint32_t anticlipEnable = 0;             // a soft clipper in place of the hard one
  float anticlipLevel = 0.2f;              // 0..1, how hard recent peaks drive it
  Biquad bassFilter{};
  vyn_hardlimiter_core core;
};

inline constexpr size_t vyn_hardlimiter_bytes = pieceBytes<vyn_hardlimiter_state>();

int vyn_hardlimiter_create(vyn_hardlimiter_state** out, void* buffer, VYNAllocFn alloc, void* context);

// Forgets the signal so far. The settings stay.
void vyn_hardlimiter_reset(vyn_hardlimiter_state* limiter);

// Load the rate's bass filter, and nothing else.
int vyn_hardlimiter_init_32000(vyn_hardlimiter_state* limiter);
int vyn_hardlimiter_init_44100(vyn_hardlimiter_state* limiter);
int vyn_hardlimiter_init_48000(vyn_hardlimiter_state* limiter);

// The envelope over the block and the lookahead, and the gain curve.
inline constexpr ScratchNeed kLimiterScratch{.blocks = 2, .floats = kLimiterMaxDelay};

// Whether each block that the limiter processes comes out within +-1, as its hard clip and a unity output
// gain leave it.
bool vyn_hardlimiter_clips(const vyn_hardlimiter_state* limiter);

// Borrows kLimiterScratch of the workspace. A block outside kLimiterMinBlock..kLimiterMaxBlock gives
// VYN_ERR_RANGE with the output untouched.
int vyn_hardlimiter_process(vyn_hardlimiter_state* limiter, const vyn_channel_pair* in,
                            const vyn_channel_pair* out, int n, void* workspace);
