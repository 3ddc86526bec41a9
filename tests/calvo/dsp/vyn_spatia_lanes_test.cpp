// The spatialiser runs its four sides in the lanes of one vector, and the headphone path's emphasis in the
// same loop. Here it is held to the plain form.
#include "plain_forms.h"
#include "vyn_spatia.h"

namespace {

enum Input { kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround };
using Six = std::array<Signal, 6>;

struct Ear {
  Input front, surround, farFront, farSurround;
};

// One ear: its own front with the centre through the front pair, its own surround through the surround
// pair, the far side's front and surround delayed and halved, and the LFE.
Signal PlainEar(const vyn_spatia_rate& rate, const Six& in, Ear ear) {
  const size_t frames = in[0].size(), delay = static_cast<size_t>(rate.delay);
  PlainBiquad frontA{rate.front[0]}, frontB{rate.front[1]}, surroundA{rate.surround[0]},
      surroundB{rate.surround[1]};
  const auto delayed = [&](Input input, size_t i) { return i < delay ? 0.0f : in[input][i - delay]; };
  Signal out(frames);
  InUnevenBlocks(frames, [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i) {
      const float own = in[ear.front][i] + in[kCentre][i];
      const float viaA = frontA(own), viaB = frontB(own);
      float y = viaB + viaA;
      y = y + 0.71f * in[kLfe][i] + 0.5f * delayed(ear.farFront, i);
      const float rearA = surroundA(in[ear.surround][i]), rearB = surroundB(in[ear.surround][i]);
      out[i] = y + rearA + rearB + 0.5f * delayed(ear.farSurround, i);
    }
    for (PlainBiquad* section : {&frontA, &frontB, &surroundA, &surroundB}) section->EndBlock();
  });
  return out;
}

// The emphasis as it reads: dialog clarity adds the shelved centre at its level, Definition the high-passed
// ear at four times its level. Each filter's state is flushed at the end of every block.
struct PlainEmphasis {
  float centreLevel, definitionLevel;
  PlainFirstOrder shelf;
  Biquad definition;
  bool rightDefinition = true;  // else the right ear passes as it is heard
};

Signal Emphasised(Signal x, PlainFirstOrder shelf, float level) {
  InUnevenBlocks(x.size(), [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i) x[i] = x[i] + shelf(x[i]) * level;
    shelf.EndBlock();
  });
  return x;
}

Signal Emphasised(Signal x, const Biquad& definition, float level) {
  PlainBiquad section{definition};
  InUnevenBlocks(x.size(), [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i) x[i] = x[i] + section(x[i]) * (4.0f * level);
    section.EndBlock();
  });
  return x;
}

// Runs the spatialiser in blocks of uneven lengths, with or without the emphasis, with each kind of kernel.
void ExpectThePlainForm(const PlainEmphasis* emphasis) {
  constexpr size_t kFrames = 1500;
  Six in;
  for (size_t k = 0; k < in.size(); ++k) in[k] = Noise(kFrames, 0.7, static_cast<uint32_t>(k + 1));
  ForEachLaneKernel([&] {
    for (int (*init)(vyn_spatia_state*) :
         {vyn_spatia_init_32000, vyn_spatia_init_44100, vyn_spatia_init_48000}) {
      vyn_spatia_state spatia;
      init(&spatia);
      const vyn_spatia_rate rate = spatia.rate;
      vyn_shelf_filter centre;
      vyn_definition_filter left, right;
      if (emphasis) {
        centre.init(emphasis->shelf.c);
        centre.level = emphasis->centreLevel;
        for (vyn_definition_filter* ear : {&left, &right}) {
          ear->init(emphasis->definition);
          ear->level = emphasis->definitionLevel;
        }
        right.enable = emphasis->rightDefinition;
      }
      StereoSignal ears{Signal(kFrames), Signal(kFrames)};
      InUnevenBlocks(kFrames, [&](size_t at, size_t n) {
        const vyn_surround_channels six{&in[0][at], &in[1][at], &in[2][at],
                                        &in[3][at], &in[4][at], &in[5][at]};
        vyn_channel_pair out{&ears.left[at], &ears.right[at]};
        if (emphasis)
          vyn_spatia_process(&spatia, &six, &out, static_cast<int>(n), {centre, left, right});
        else
          vyn_spatia_process(&spatia, &six, &out, static_cast<int>(n), nullptr);
      });

      Six plainIn = in;
      if (emphasis) plainIn[kCentre] = Emphasised(in[kCentre], emphasis->shelf, emphasis->centreLevel);
      Signal leftEar = PlainEar(rate, plainIn, {kLeft, kLeftSurround, kRight, kRightSurround});
      Signal rightEar = PlainEar(rate, plainIn, {kRight, kRightSurround, kLeft, kLeftSurround});
      if (emphasis) {
        leftEar = Emphasised(leftEar, emphasis->definition, emphasis->definitionLevel);
        if (emphasis->rightDefinition)
          rightEar = Emphasised(rightEar, emphasis->definition, emphasis->definitionLevel);
      }
      EXPECT_TRUE(BitIdentical(ears.left, leftEar)) << rate.delay;
      EXPECT_TRUE(BitIdentical(ears.right, rightEar)) << rate.delay;
    }
  });
}

TEST(SpatialiserLanes, EqualThePlainFormToTheBitInBlocksOfAnyLength) { ExpectThePlainForm(nullptr); }

TEST(SpatialiserLanes, RunTheEmphasisInTheirLoopAsThePlainFiltersDo) {
  PlainEmphasis emphasis{0.4f, 0.3f, {kEmphasis48000.shelf}, kEmphasis48000.definition};
  ExpectThePlainForm(&emphasis);
  emphasis.rightDefinition = false;
  ExpectThePlainForm(&emphasis);
}

}  // namespace
