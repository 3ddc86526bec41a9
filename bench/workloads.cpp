/*
 * Builds the steps that the benchmark times. Each factory does its slow setup once, making
 * signals, buffers and filters, and returns a closure that keeps them alive and carries its state
 * from call to call. A timed call therefore covers little beyond one block of processing. The
 * technologies play a looped programme or silence, and the yardsticks are fed from the same
 * programme.
 */
#include "workloads.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <cmath>
#include <memory>

namespace {

constexpr size_t kRoomTaps = 1024;
// 24576 frames, a whole number of blocks of either 256 or 512, so a player with such blocks wraps
// exactly at the end and never reads past it.
constexpr size_t kLoopFrames = 48 * kVirtualiserBlock;

// A bass note, a melody note and dull noise, struck twice a loop and peaking near -3 dB.
Signal programme(uint32_t channel) {
  // In the loop's 0.512 s, 62.5 Hz completes 32 cycles and 375 Hz 192, so both strikes begin at
  // the same phase.
  const Signal bass = Sine(62.5, kRate, kLoopFrames, 0.25);
  const Signal melody = Sine(375.0 + 125 * channel, kRate, kLoopFrames, 0.15);
  Signal signal = Noise(kLoopFrames, 0.5, channel + 1);
  float dull = 0;
  for (size_t i = 0; i < kLoopFrames; ++i) {
    dull += 0.2f * (signal[i] - dull);
    const float sinceStrike = static_cast<float>(i % (kLoopFrames / 2)) / kRate;
    signal[i] = (bass[i] + melody[i] + dull) * std::exp(-5 * sinceStrike);
  }
  return signal;
}

}  // namespace

Step playing(Technology technology, uint32_t channels, Input input) {
  struct Player {
    Technology technology;
    std::vector<Signal> input{}, output{};
    std::vector<VYNChannelNode> in{}, out{};
    size_t at = 0;
  };
  const uint32_t frames = technology->GetBlockSize();
  auto player = std::make_shared<Player>(Player{std::move(technology)});
  for (uint32_t c = 0; c < channels; ++c)
    player->input.push_back(input == Input::kMusic ? programme(c) : Signal(kLoopFrames));
  player->output.assign(channels, Signal(frames));
  // The nodes point into the sample buffers, so the lists are built only once those have their
  // final size.
  player->in = ChannelList(player->input);
  player->out = ChannelList(player->output);
  return [player, frames] {
    for (VYNChannelNode& node : player->in) node.data = &player->input[node.channel][player->at];
    if (!player->technology->Process(player->in.data(), player->out.data(), frames))
      Require(false, "a block");
    player->at = (player->at + frames) % kLoopFrames;
  };
}

Step plainBiquad() {
  return [x = programme(0), y = Signal(kSuiteBlock), state = std::array<float, 2>{}]() mutable {
    constexpr float b0 = 0.2f, b1 = 0.4f, b2 = 0.21f, a1 = 0.37f, a2 = -0.19f;
    auto [s1, s2] = state;
    for (size_t i = 0; i < kSuiteBlock; ++i) {
      const float out = b0 * x[i] + s1;
      s1 = b1 * x[i] + s2 + a1 * out;
      s2 = b2 * x[i] + a2 * out;
      y[i] = out;
    }
    state = {s1, s2};
    benchmark::ClobberMemory();
  };
}

Step referenceConvolver(uint32_t channels) {
  constexpr uint32_t kBlock = kVirtualiserBlock;
  auto convolver = std::make_shared<Convproc>();
  convolver->set_options(Convproc::OPT_FFTW_MEASURE | Convproc::OPT_VECTOR_MODE);
  Require(convolver->configure(channels, 2, kRoomTaps, kBlock, kBlock, kBlock, 1.0f) == 0,
          "the convolver's shape");
  // Each input gets one filter to each of the two outputs: filter 5 leads from input 2 to output
  // 1.
  for (uint32_t filter = 0; filter < 2 * channels; ++filter)
    convolver->impdata_create(filter / 2, filter % 2, 1, Noise(kRoomTaps, 0.01, filter).data(), 0, kRoomTaps);
  convolver->start_process(0, SCHED_OTHER);
  // Its input ring is filled once, so that the time is the convolution's alone.
  for (int block = 0; block < 8; ++block) {
    for (uint32_t c = 0; c < channels; ++c) std::copy_n(programme(c).begin(), kBlock, convolver->inpdata(c));
    convolver->process(true);
  }
  return [convolver] { convolver->process(true); };
}
