/*
 * Designs a bass and a treble shelf for every whole decibel from -12 to 12 when the rate is set,
 * so that a block only picks two table entries and runs both on both channels in one pass. The
 * tables start as zeros, so an initialisation must come before the first block.
 */
#include "vyn_basstreble.h"

#include <numbers>

namespace {

struct Shelf {
  double hz;
  double side;  // 1 acts below the frequency, -1 above
};
constexpr Shelf kBass{300.0, 1.0};
constexpr Shelf kTreble{3000.0, -1.0};
constexpr double kSlope = 0.5;  // 1 is the steepest that does not overshoot

// The usual bilinear shelf. A high shelf is the low one mirrored about a quarter of the rate.
Biquad design(Shelf shelf, double rate, int db) {
  // This is the square root of the gain, since the shelf reaches a * a. For 12 dB, a is about 2.0
  // and the full boost about 3.98.
  const double a = std::pow(10.0, db / 40.0);
  const double omega = 2.0 * std::numbers::pi * shelf.hz / rate;
  const double alpha = std::sin(omega) / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / kSlope - 1.0) + 2.0);
  const double damping = 2.0 * std::sqrt(a) * alpha;
  const double cosine = shelf.side * std::cos(omega);
  const double zeros = (a + 1.0) - (a - 1.0) * cosine;
  const double poles = (a + 1.0) + (a - 1.0) * cosine;
  // Dividing by a0 saves storing it. The signs of a1 and a2 are opposite to the usual form because
  // a section adds its feedback.
  const auto normalised = [a0 = poles + damping](double value) { return static_cast<float>(value / a0); };
  return {.b0 = normalised(a * (zeros + damping)),
          .b1 = normalised(shelf.side * 2.0 * a * ((a - 1.0) - (a + 1.0) * cosine)),
          .b2 = normalised(a * (zeros - damping)),
          .a1 = normalised(shelf.side * 2.0 * ((a - 1.0) + (a + 1.0) * cosine)),
          .a2 = normalised(damping - poles)};
}

int init(vyn_basstreble_state& tone, double rate) {
  // -12 dB lands at index 0, 0 dB at 12 and 12 dB at 24. At 0 dB the feedback terms cancel the
  // others and the signal passes unchanged.
  for (int db = -kToneRangeDb; db <= kToneRangeDb; ++db) {
    tone.bassTable[db + kToneRangeDb] = design(kBass, rate, db);
    tone.trebleTable[db + kToneRangeDb] = design(kTreble, rate, db);
  }
  tone.bassState = tone.trebleState = {};
  return VYN_OK;
}

}  // namespace

int vyn_basstreble_init_32000(vyn_basstreble_state* tone) { return init(*tone, 32000); }
int vyn_basstreble_init_44100(vyn_basstreble_state* tone) { return init(*tone, 44100); }
int vyn_basstreble_init_48000(vyn_basstreble_state* tone) { return init(*tone, 48000); }

int vyn_basstreble_process(vyn_basstreble_state* tone, const vyn_channel_pair* x, uint32_t n) {
  const StereoBlock block = blockOf(*x, static_cast<int>(n));
  runModule(tone->header, block, [&] {
    vyn_biquad_pair(block, tone->bassTable[tone->bassIndex + kToneRangeDb], tone->bassState,
                    tone->trebleTable[tone->trebleIndex + kToneRangeDb], tone->trebleState);
  });
  return VYN_OK;
}
