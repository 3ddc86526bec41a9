// Cascades run their sections side by side in the lanes of vectors, each a sample behind the one before, and
// skip the bands that are switched off. Here the equalisers, the high-pass and the tone controls are held
// to the plain form: each section in turn, one sample of one channel at a time.
#include "plain_forms.h"
#include "vyn_basstreble.h"
#include "vyn_cascade.h"
#include "vyn_design.h"

namespace {

// Sections of a designed cascade, with their states, and the final gain.
class PlainCascade {
 public:
  PlainCascade(const float* coefs, size_t sections) : m_Coefs(coefs), m_Sections(sections) {}

  // The coefficients are read again for every block, as a new design is heard from the next one.
  void Run(Block x) {
    for (size_t k = 0; k < m_Sections.size(); ++k) {
      const float* c = m_Coefs + k * kSectionFloats;
      m_Sections[k].c = {c[0], c[1], c[2], c[3], c[4]};
    }
    for (float& sample : x) {
      for (PlainBiquad& section : m_Sections) sample = section(sample);
      sample = sample * m_Coefs[m_Sections.size() * kSectionFloats];
    }
    for (PlainBiquad& section : m_Sections) section.EndBlock();
  }

 private:
  const float* m_Coefs;
  std::vector<PlainBiquad> m_Sections;
};

// A parametric equaliser as the suite's designer makes it: one section a band, a pass-through for a band
// that is off or that could not be stable.
Signal Equaliser(size_t bands, int32_t rate, uint32_t seed, float finalGain) {
  constexpr uint32_t kTypes[] = {VYN_PEQ_TYPE_TRADITIONAL, VYN_PEQ_TYPE_PEAKING, VYN_PEQ_TYPE_LOW_SHELF,
                                 VYN_PEQ_TYPE_HIGH_SHELF, VYN_PEQ_TYPE_NOTCH};
  const Signal r = Noise(3 * bands, 1.0, seed);
  Signal coefs(bands * kSectionFloats + 1);
  for (size_t k = 0; k < bands; ++k) {
    float* section = &coefs[k * kSectionFloats];
    if (k % 4 == 3) {
      vyn_design_pass_through(section);
      continue;
    }
    const uint32_t type = kTypes[k % std::size(kTypes)];
    const bool shelf = type == VYN_PEQ_TYPE_LOW_SHELF || type == VYN_PEQ_TYPE_HIGH_SHELF;
    const VYNPeqBand band{
        .type = type,
        .frequencyHz = 40.0f * std::pow(2.0f, 4.0f * (1.0f + r[3 * k])),
        .q = shelf ? 0.65f + 0.35f * r[3 * k + 1] : std::pow(2.0f, 0.5f + 2.5f * r[3 * k + 1]),
        .gainDb = 12.0f * r[3 * k + 2]};
    vyn_design_peq_band(&band, rate, section);
  }
  vyn_design_bypass_unstable(coefs.data(), static_cast<int32_t>(bands));
  coefs.back() = finalGain;
  return coefs;
}

Signal HighPass(int order, int32_t rate) {
  Signal coefs(sectionsOf(order) * kSectionFloats + 1);
  EXPECT_EQ(vyn_design_butterworth_hpf(120.0f, order, rate, coefs.data()), VYN_OK);
  return coefs;
}

struct Case {
  const char* name;
  Signal left, right;  // one cascade on each channel; none on the right runs the left alone
  size_t offAfterBlock = 0, bandSwitchedOff = 0;  // after that many blocks, if any
};

const Case kCases[] = {
    {"12-band equaliser", Equaliser(12, 48000, 1, 0.8f), {}, 5, 4},
    {"equalisers on both channels", Equaliser(12, 44100, 2, 1.0f), Equaliser(12, 44100, 3, 0.5f), 7, 9},
    {"13 bands, beyond one group", Equaliser(13, 32000, 4, 1.0f), Equaliser(13, 32000, 5, 1.25f), 3, 12},
    {"one band", Equaliser(1, 48000, 6, 1.0f), {}},
    {"three bands on both channels", Equaliser(3, 48000, 7, 1.0f), Equaliser(3, 48000, 8, 1.0f), 4, 0},
    {"8th-order high-pass on both channels", HighPass(8, 48000), HighPass(8, 48000)},
    {"5th-order high-pass, its first section of first order", HighPass(5, 44100), {}},
};

TEST(CascadeLanes, EqualTheSectionsInTurnToTheBitInBlocksOfAnyLength) {
  // A signal, then silence long enough for the states of the higher bands to flush.
  const Signal input = Joined(Noise(3000, 0.5, 1), Signal(3000)),
               other = Joined(Noise(3000, 0.5, 2), Signal(3000));
  ForEachLaneKernel([&] {
    for (Case c : kCases) {
      const bool stereo = !c.right.empty();
      const size_t sections = (c.left.size() - 1) / kSectionFloats;
      std::vector<BiquadState> leftStates(sections), rightStates(sections);
      PlainCascade plainLeft(c.left.data(), sections), plainRight(c.right.data(), sections);
      StereoSignal x{input, other}, expected{input, other};
      size_t block = 0;
      InUnevenBlocks(input.size(), [&](size_t at, size_t n) {
        const StereoBlock here{Block(x.left).subspan(at, n), Block(x.right).subspan(at, n)};
        if (stereo)
          vyn_iir_cascade(here, c.left.data(), leftStates.data(), c.right.data(), rightStates.data(),
                          static_cast<int>(sections));
        else
          vyn_iir_cascade(here.left, c.left.data(), leftStates);
        plainLeft.Run(Block(expected.left).subspan(at, n));
        if (stereo) plainRight.Run(Block(expected.right).subspan(at, n));
        // A band switched off plays out what it holds, and then costs nothing.
        if (++block == c.offAfterBlock)
          for (Signal* coefs : {&c.left, &c.right})
            if (!coefs->empty()) vyn_design_pass_through(&(*coefs)[c.bandSwitchedOff * kSectionFloats]);
      });
      EXPECT_LT(std::max(Peak(x.left), Peak(x.right)), 20) << c.name;  // the designs are sound
      EXPECT_TRUE(BitIdentical(x.left, expected.left)) << c.name;
      EXPECT_TRUE(BitIdentical(x.right, expected.right)) << c.name;
    }
  });
}

TEST(ToneLanes, EqualTheTwoShelvesInTurnToTheBitInBlocksOfAnyLength) {
  const StereoSignal input{Noise(2000, 0.5, 1), Noise(2000, 0.5, 2)};
  for (const auto& [bass, treble] : {std::pair{9, -4}, {-12, 12}, {3, 0}}) {
    vyn_basstreble_state tone;
    tone.bassIndex = bass;
    tone.trebleIndex = treble;
    vyn_basstreble_init_32000(&tone);
    const Biquad shelves[] = {tone.bassTable[bass + kToneRangeDb], tone.trebleTable[treble + kToneRangeDb]};
    std::array<PlainBiquad, 4> plain{{{shelves[0]}, {shelves[1]}, {shelves[0]}, {shelves[1]}}};
    StereoSignal x = input, expected = input;
    InUnevenBlocks(input.left.size(), [&](size_t at, size_t n) {
      const vyn_channel_pair pair{&x.left[at], &x.right[at]};
      vyn_basstreble_process(&tone, &pair, static_cast<uint32_t>(n));
      for (size_t i = at; i < at + n; ++i) {
        expected.left[i] = plain[1](plain[0](expected.left[i]));
        expected.right[i] = plain[3](plain[2](expected.right[i]));
      }
      for (PlainBiquad& section : plain) section.EndBlock();
    });
    EXPECT_TRUE(BitIdentical(x.left, expected.left)) << bass << " and " << treble << " dB";
    EXPECT_TRUE(BitIdentical(x.right, expected.right)) << bass << " and " << treble << " dB";
  }
}

}  // namespace
