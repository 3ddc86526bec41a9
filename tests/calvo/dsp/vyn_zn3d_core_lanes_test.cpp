// The 3D core's upmix runs four frames at a time, its sections side by side in the lanes of two vectors, with
// the Space HPF in the same loop; and the Definition and focus filters at its end run in lanes too. Here they
// are held to the plain form: the passive upmix, the front and surround stages, the Space HPF and the filters
// that add to each channel, one sample at a time.
#include "owned_module.h"
#include "plain_forms.h"
#include "vyn_zn3d_core.h"

namespace {

struct Setting {
  uint32_t networkOn, dialogClarity;
  float frontDivisor, coreGain, ambiraLevel;
  uint32_t spaceHpf, cutoff;  // the Space HPF on, or bypassed
  float spaceHpfGain;         // its input gain, or its bypass gain
};

constexpr Setting kSettings[] = {{1, 1, 1.0f, 1.0f, 0.6f, 1, 0, 1.0f},
                                 {1, 0, 0.25f, 2.3f, 1.0f, 1, 8, 0.7f},
                                 {0, 1, 0.1f, 1.7f, 0.35f, 0, 0, 0.5f},
                                 {0, 0, 1.0f, 2.5f, 0.0f, 1, 4, 1.3f}};

// L + R passes, and L - R through the high-pass, each half of the channels after the gains.
struct PlainSpaceHpf {
  explicit PlainSpaceHpf(const vyn_zn3d_spacehpf& hpf)
      : header(hpf.header),
        section({{hpf.iir->coefs[0], hpf.iir->coefs[1], hpf.iir->coefs[2], hpf.iir->coefs[3],
                  hpf.iir->coefs[4]}}),
        finalGain(hpf.iir->coefs[kSectionFloats]) {}

  void operator()(float& left, float& right) {
    if (!header.enable) {
      left = left * header.bypassGain;
      right = right * header.bypassGain;
      return;
    }
    const float l = left * header.inputGain * 0.5f, r = right * header.inputGain * 0.5f;
    const float sum = l + r, side = section(l - r) * finalGain;
    left = (sum + side) * header.outputGain;
    right = (sum - side) * header.outputGain;
  }

  vyn_module_header header;
  PlainBiquad section;
  float finalGain;
};

StereoSignal PlainUpmix(const vyn_zn3d_core& core, const StereoSignal& in) {
  const vyn_zn3d_mix& mix = core.mix;
  const vyn_zn3d_network<FirstOrder>& network = core.network;
  PlainFirstOrder frontHighPass{network.frontHighPass}, frontLowPass{network.frontLowPass},
      frontHighBand{network.frontHighBand}, surroundHighPass{network.surroundHighPass},
      surroundLowPass{network.surroundLowPass}, surroundBand{network.surroundBand},
      shelf{core.dialogClarity.coefs};
  const float k = std::min(0.125f / core.frontDivisor, 1.0f);
  PlainSpaceHpf spaceHpf(*core.spaceHpf);
  StereoSignal out = in;
  InUnevenBlocks(in.left.size(), [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i) {
      const float left = in.left[i], right = in.right[i];
      const float sum = left + right, diff = left - right;
      const float surroundLeft = diff, surroundRight = -diff;

      float front = diff * mix.frontDiffGain;
      if (core.networkOn) {
        front = frontHighPass(front);
        float highBand = front;
        front = frontLowPass(front);
        front = highBand * mix.frontMixDirect + front * mix.frontMixLow;
        highBand = frontHighBand(highBand);
        front = front + highBand;
      } else {
        front = front * 0.56f;
      }
      front = front * core.coreGain;
      front = front * core.frontDivisor;
      float centre = sum * mix.centreGain;
      if (core.dialogClarity.enable) centre = centre + shelf(centre) * core.dialogClarity.level;
      float outLeft = k * left + front + centre, outRight = k * right - front + centre;

      float surround = surroundLeft - surroundRight;
      if (core.networkOn) {
        const float high = surroundLowPass(surroundHighPass(surround)), low = surroundBand(surround);
        surround = 0.34f * low + 0.665f * high;
      } else {
        surround = surround * 0.56f;
      }
      surround = surround * mix.surroundGain;
      surround = surround * core.coreGain;
      const float sl = 0.25f * surroundLeft + surround, sr = 0.25f * surroundRight - surround;
      out.left[i] = outLeft + (sl * core.ambiraLevel + sl);
      out.right[i] = outRight + (sr * core.ambiraLevel + sr);
      spaceHpf(out.left[i], out.right[i]);
    }
    for (PlainFirstOrder* section : {&frontHighPass, &frontLowPass, &frontHighBand, &surroundHighPass,
                                     &surroundLowPass, &surroundBand, &shelf})
      section->EndBlock();
    if (spaceHpf.header.enable) spaceHpf.section.EndBlock();
  });
  return out;
}

// With each kind of kernel that the processor can run.
TEST(Zn3dCoreLanes, UpmixEqualsThePlainFormToTheBitInBlocksOfAnyLength) {
  const StereoSignal input = StereoNoise(2000);
  ForEachLaneKernel([&] {
    for (int (*init)(vyn_zn3d_core*) :
         {vyn_zn3d_core_init_32000, vyn_zn3d_core_init_44100, vyn_zn3d_core_init_48000})
      for (const Setting& setting : kSettings) {
        // The upmix and the Space HPF alone: everything after them switched off.
        OwnedModule<vyn_zn3d_core, vyn_zn3d_core_create, vyn_zn3d_core_bytes, 4> core(init);
        core->header.inputGain = 1;
        core->threeDOn = 1;
        core->bass->header.enable = 0;
        core->spaceHpf->header = {.enable = setting.spaceHpf,
                                  .inputGain = setting.spaceHpfGain,
                                  .outputGain = 1.5f,
                                  .bypassGain = setting.spaceHpfGain};
        ASSERT_EQ(vyn_zn3d_spacehpf_set_cutoff(core->spaceHpf, setting.cutoff), VYN_OK);
        core->definitionL.enable = core->definitionR.enable = core->focusL.enable = core->focusR.enable = 0;
        core->networkOn = setting.networkOn;
        core->dialogClarity.enable = setting.dialogClarity;
        core->frontDivisor = setting.frontDivisor;
        core->coreGain = setting.coreGain;
        core->ambiraLevel = setting.ambiraLevel;
        const StereoSignal expected = PlainUpmix(*core.Get(), input);

        StereoSignal x = input;
        InUnevenBlocks(x.left.size(), [&](size_t at, size_t n) {
          vyn_channel_pair pair{&x.left[at], &x.right[at]};
          vyn_zn3d_core_process(core.Get(), &pair, &pair, static_cast<int>(n), core.Scratch());
        });
        SCOPED_TRACE(testing::Message()
                     << "network " << setting.networkOn << ", dialog " << setting.dialogClarity
                     << ", divisor " << setting.frontDivisor << ", Space HPF " << setting.spaceHpf);
        EXPECT_TRUE(BitIdentical(x.left, expected.left));
        EXPECT_TRUE(BitIdentical(x.right, expected.right));
      }
  });
}

// Which of the four filters are on, and at what levels: left and right alike, or not.
struct Emphasis {
  uint32_t definitionL, definitionR, focusL, focusR;
  float definitionLevelL, definitionLevelR, focusLevelL, focusLevelR;
};

constexpr Emphasis kEmphases[] = {{1, 1, 0, 0, 0.6f, 0.6f, 0.4f, 0.4f},
                                  {1, 1, 1, 1, 0.1f, 0.9f, 0.7f, 0.2f},
                                  {0, 0, 1, 1, 0.6f, 0.6f, 1.0f, 0.3f},
                                  {1, 0, 0, 1, 0.5f, 0.6f, 0.4f, 0.8f},
                                  {0, 0, 0, 0, 0.6f, 0.6f, 0.4f, 0.4f}};

// The Definition and focus filters alone, as `e` switches them: everything before them off.
void KeepOnlyTheFilters(vyn_zn3d_core& core, uint32_t path, const Emphasis& e) {
  core.header.inputGain = 1;
  core.path = path;
  core.threeDOn = 0;
  core.bass->header.enable = core.spaceHpf->header.enable = 0;
  core.definitionL.enable = e.definitionL;
  core.definitionR.enable = e.definitionR;
  core.focusL.enable = e.focusL;
  core.focusR.enable = e.focusR;
}

// x + 4 level definition(x), then + level focus(x), for a channel whose filters are on.
Signal PlainEmphasis(const vyn_zn3d_core& core, const Signal& in, bool left) {
  const vyn_definition_filter& definition = left ? core.definitionL : core.definitionR;
  const vyn_shelf_filter& focus = left ? core.focusL : core.focusR;
  PlainBiquad definitionFilter{definition.coefs};
  PlainFirstOrder focusFilter{focus.coefs};
  Signal out = in;
  InUnevenBlocks(in.size(), [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i) {
      if (definition.enable) out[i] = out[i] + definitionFilter(in[i]) * (4.0f * definition.level);
      if (focus.enable) out[i] = out[i] + focusFilter(in[i]) * focus.level;
    }
    definitionFilter.EndBlock();
    focusFilter.EndBlock();
  });
  return out;
}

TEST(Zn3dCoreLanes, DefinitionAndFocusEqualThePlainFormToTheBitOnBothPaths) {
  const StereoSignal input = StereoNoise(2000);
  for (const uint32_t path : {kZn3dPathAmhd, kZn3dPathVexahd})
    for (const Emphasis& e : kEmphases) {
      OwnedModule<vyn_zn3d_core, vyn_zn3d_core_create, vyn_zn3d_core_bytes, 4> core(vyn_zn3d_core_init_44100);
      KeepOnlyTheFilters(*core.Get(), path, e);
      core->definitionL.level = e.definitionLevelL;
      core->definitionR.level = e.definitionLevelR;
      core->focusL.level = e.focusLevelL;
      core->focusR.level = e.focusLevelR;
      const StereoSignal expected{PlainEmphasis(*core.Get(), input.left, true),
                                  PlainEmphasis(*core.Get(), input.right, false)};

      StereoSignal x = input;
      InUnevenBlocks(x.left.size(), [&](size_t at, size_t n) {
        vyn_channel_pair pair{&x.left[at], &x.right[at]};
        vyn_zn3d_core_process(core.Get(), &pair, &pair, static_cast<int>(n), core.Scratch());
      });
      SCOPED_TRACE(testing::Message() << "path " << path << ", Definition " << e.definitionL << e.definitionR
                                      << ", focus " << e.focusL << e.focusR);
      EXPECT_TRUE(BitIdentical(x.left, expected.left));
      EXPECT_TRUE(BitIdentical(x.right, expected.right));
    }
}

// The suite's high-pass runs in the loop of the Definition and focus filters where its cascade would run one
// section on each channel; it must give what the cascade gives after them, zeros signed alike and the final
// gains included. Where the filters cannot run in lanes, the section is left to the cascade.
TEST(Zn3dCoreLanes, AFollowingSectionGivesWhatItsCascadeGivesAfterTheFilters) {
  StereoSignal input = StereoNoise(2000);
  // Silence as -0, which a section with these signs passes on as -0 once it has come to rest; negative
  // samples before it, after which the cascade leaves a section's -0 as it is.
  for (size_t i = 997; i < 1000; ++i) input.left[i] = input.right[i] = -0.5f;
  for (size_t i = 1000; i < 1500; ++i) input.left[i] = input.right[i] = -0.0f;
  // A first pair that passes through, left out by the cascade; then a low-pass and a high-pass, or a section
  // that halves, which passes on a -0 at once.
  const Signal halving{1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.0f};
  const std::array<Signal, 2> sectionPairs[] = {
      {Signal{1, 0, 0, 0, 0, 0.2f, 0.3f, 0.1f, -0.2f, -0.1f, 1.0f},
       Signal{1, 0, 0, 0, 0, 0.9f, -1.8f, 0.9f, 1.79f, -0.81f, 1.0f}},
      {halving, halving}};
  ForEachLaneKernel([&] {
    for (const std::array<Signal, 2>& coefs : sectionPairs)
      for (const auto& [path, rightGain] : {std::pair{kZn3dPathAmhd, 1.0f},
                                            {kZn3dPathAmhd, 1.25f},
                                            {kZn3dPathVexahd, 1.0f},
                                            {kZn3dPathVexahd, 1.25f}})
        for (const Emphasis& e : {kEmphases[0], kEmphases[1], kEmphases[3], kEmphases[4]}) {
          std::array<Signal, 2> cascades = coefs;
          cascades[1].back() = rightGain;
          OwnedModule<vyn_zn3d_core, vyn_zn3d_core_create, vyn_zn3d_core_bytes, 4> core(
              vyn_zn3d_core_init_48000);
          KeepOnlyTheFilters(*core.Get(), path, e);
          StereoSignal expected{PlainEmphasis(*core.Get(), input.left, true),
                                PlainEmphasis(*core.Get(), input.right, false)};
          std::array<BiquadState, 2> expectedStates[2], states[2];
          InUnevenBlocks(input.left.size(), [&](size_t at, size_t n) {
            vyn_iir_cascade({Block(expected.left).subspan(at, n), Block(expected.right).subspan(at, n)},
                            cascades[0].data(), expectedStates[0].data(), cascades[1].data(),
                            expectedStates[1].data(), 2);
          });

          StereoSignal x = input;
          bool alwaysDone = true;
          InUnevenBlocks(x.left.size(), [&](size_t at, size_t n) {
            vyn_channel_pair pair{&x.left[at], &x.right[at]};
            auto section = vyn_iir_cascade_single(cascades[0].data(), states[0].data(), cascades[1].data(),
                                                  states[1].data(), 2);
            ASSERT_TRUE(section.has_value());
            vyn_zn3d_core_process(core.Get(), &pair, &pair, static_cast<int>(n), core.Scratch(), &*section);
            alwaysDone = alwaysDone && section->done;
            if (!section->done)
              vyn_iir_cascade({Block(x.left).subspan(at, n), Block(x.right).subspan(at, n)},
                              cascades[0].data(), states[0].data(), cascades[1].data(), states[1].data(), 2);
          });
          SCOPED_TRACE(testing::Message() << "sections " << coefs[0][5] << ", path " << path
                                          << ", Definition " << e.definitionL << e.definitionR << ", focus "
                                          << e.focusL << e.focusR << ", right gain " << rightGain);
          EXPECT_EQ(alwaysDone, e.definitionL == e.definitionR && e.focusL == e.focusR);
          EXPECT_TRUE(BitIdentical(x.left, expected.left));
          EXPECT_TRUE(BitIdentical(x.right, expected.right));
        }
  });
}

}  // namespace
