// The engine's chain, for one block.
#include <bit>
#include <span>
#include <utility>

#include "zor_channel_mask.h"
#include "zor_convert.h"
#include "zor_neb_engine.h"

namespace {

using Ears = std::span<float* const, kZorEars>;

// Takes one block from loudspeaker channels to two ears. The arguments and filter rates are
// checked first; then the input is fitted and scaled in place and filed by mask bit, so that later
// stages ask for a loudspeaker and not for a channel number. Super stereo may replace those feeds
// by three of its own. Either the downmix or the virtualiser then writes the output, and the
// limiter works on the result. What one block leaves for the next lies in the engine's
// accumulators, overlaps, reverberator and limiter, while the work buffer serves a single call.
constexpr int kMaskBits = 32;
constexpr uint32_t kFrontMask = 1u << kCentreBit | kStereoMask;
constexpr uint32_t kSurroundMask = 1u << kLeftSurroundBit | 1u << kRightSurroundBit;
constexpr uint32_t kSurround71Mask = 1u << kLeftSurround71Bit | 1u << kRightSurround71Bit;
constexpr uint32_t kLfeMask = 1u << kLfeBit | 1u << kSecondLfeBit;

// The square root of one half: a channel sent to both ears at this gain keeps its power, as 0.5 +
// 0.5 = 1.
constexpr float kHalfPower = 0.70710677f;

// Into the left ear and the right, by mask bit. LFE channels and the top two bits are dropped.
constexpr auto kDownmixGains = [] {
  std::array<std::array<float, kZorEars>, kMaskBits> gains{};
  gains[kLeftBit] = {1, 0};
  gains[kRightBit] = {0, 1};
  // The first list goes to both ears, the second to the left only and the third to the right only.
  // Bits in none of them keep their zeros.
  for (const int bit : {0, 6, 14, 19, 22, 25}) gains[bit] = {kHalfPower, kHalfPower};
  for (const int bit : {3, 7, 9, 11, 13, 17, 20, 23, 26, 28}) gains[bit] = {kHalfPower, 0};
  for (const int bit : {4, 8, 10, 12, 15, 18, 21, 24, 27, 29}) gains[bit] = {0, kHalfPower};
  return gains;
}();

// The input of a block, by the loudspeaker it is meant for.
struct Feeds {
  uint32_t channels;  // those beyond the mask included
  uint32_t mask;
  std::array<const float*, kMaskBits> byBit;  // null where the mask has no bit
};

Feeds feedsOf(std::span<float* const> in, uint32_t mask) {
  Feeds feeds{static_cast<uint32_t>(in.size()), mask, {}};
  auto next = in.begin();
  // The lowest bit takes the first channel: mask 22, bits 1, 2 and 4, files in[0], in[1] and in[2]
  // there. The mask must not have more bits than there are channels, or `next` runs past the end.
  for (uint32_t bits = mask; bits != 0; bits &= bits - 1) feeds.byBit[std::countr_zero(bits)] = *next++;
  return feeds;
}

bool equaliserRuns(const ZorNebEngine& engine) {
  return !engine.settings.bypassHeadphoneEq && engine.headphoneEq.record.filterLength > 0;
}

// The room's rate counts even for a downmix.
bool zor_neb_engine_check_rates(const ZorNebEngine& engine) {
  // A room record still at its zeros has rate 0, which no engine rate equals, so without a room
  // only a bypassed convolution gets through.
  return (engine.settings.bypassConvolution || engine.room.record.sampleRate == engine.sampleRate) &&
         (!equaliserRuns(engine) || engine.headphoneEq.record.sampleRate == engine.sampleRate);
}

// Makes centre, left and right out of left and right. The input's own centre and other channels are dropped.
Feeds superStereo(const ZorNebEngine& engine, float* left, float* right, float* centre) {
  // Mode 1 uses factors 0 and 1, mode 2 uses 2 and 3. Mode 0 must not come here, as the index
  // would wrap.
  const size_t firstFactor = 2 * (engine.settings.superStereoMode - 1);
  const float centreFactor = engine.superStereoFactor[firstFactor];
  const float sideFactor = engine.superStereoFactor[firstFactor + 1];
  for (uint32_t i = 0; i < kNebBlockSize; ++i) {
    // Both values are taken before left and right are overwritten. With a side factor of 0.5 the
    // pair (1, 0) has sum 1 and difference 0.5 and comes back as (1, 0); with 0 it becomes (0.5,
    // -0.5).
    const float sum = left[i] + right[i];
    const float difference = (left[i] - right[i]) * 0.5f;
    centre[i] = sum * centreFactor;
    left[i] = difference + sum * sideFactor;
    right[i] = sum * sideFactor - difference;
  }
  return feedsOf(std::array{centre, left, right}, kFrontMask);
}

auto loadedFilters(const ZorNebEngine::Room& room) {
  return std::span(room.filters).first(room.record.channelCount);
}

bool isReady(const ZorNebEngine::Room& room) {
  const auto filters = loadedFilters(room);
  // True for an empty range as well, so a bypassed convolution runs without any room.
  return std::all_of(filters.begin(), filters.end(), [](const auto& pair) {
    return zor_conv_filter_ready(pair[0]) && zor_conv_filter_ready(pair[1]);
  });
}

void zor_neb_engine_transform_budget(ZorNebEngine& engine, const ZorNebWork& work) {
  uint32_t budget = engine.transformBudget;
  for (const auto& pair : loadedFilters(engine.room)) {
    for (ZorConvFilter* filter : pair) {
      // Earlier filters are served first: a budget of 5 with 2 pending in each gives 2, 2 and 1,
      // and the next block goes on from there.
      const uint32_t count = std::min(budget, zor_conv_filter_pending(filter));
      zor_conv_filter_transform_pending(filter, count, engine.room.fft, work.scratch);
      budget -= count;
    }
  }
}

void downmix(const Feeds& feeds, Ears out) {
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    // The ear is cleared before the feeds are read, so an output must not share memory with an
    // input.
    zor_vec_zero(out[ear], kNebBlockSize);
    for (int bit = 0; bit < kMaskBits; ++bit) {
      const float gain = kDownmixGains[bit][ear];
      if (feeds.byBit[bit] && gain != 0) zor_vec_mac(feeds.byBit[bit], out[ear], gain, kNebBlockSize);
    }
  }
}

void passLeftAndRight(const Feeds& feeds, Ears out) {
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    // Relies on the right bit following the left one directly.
    if (const float* feed = feeds.byBit[kLeftBit + ear]) {
      zor_vec_copy(feed, out[ear], kNebBlockSize);
    } else {
      zor_vec_zero(out[ear], kNebBlockSize);
    }
  }
}

// Gives the surround pair of 5.0 or 5.1 to that of a 7.1 room. False if the room cannot play the feeds.
bool fitToRoom(Feeds& feeds, const ZorNebRoomModelRecord& room) {
  if (room.channelMask == kSevenOneMask && feeds.mask <= kFiveOneMask &&
      (feeds.mask & kSurroundMask) == kSurroundMask) {
    std::swap(feeds.byBit[kLeftSurroundBit], feeds.byBit[kLeftSurround71Bit]);
    std::swap(feeds.byBit[kRightSurroundBit], feeds.byBit[kRightSurround71Bit]);
    // Clears the 5.1 surround bits and sets the 7.1 ones, in step with the swapped pointers.
    feeds.mask ^= kSurroundMask | kSurround71Mask;
  }
  // Only an LFE may lack a loudspeaker, and it then goes unheard. The last test keeps the walk
  // over the room's mask in convolve within the loaded filters.
  return feeds.channels <= room.channelCount && (feeds.mask & ~room.channelMask & ~kLfeMask) == 0 &&
         std::cmp_less_equal(std::popcount(room.channelMask), room.channelCount);
}

// One transform serves both ears, and two channels share each pass over the slots that they add to.
void convolve(ZorNebEngine::Room& room, const Feeds& feeds, Ears out, const ZorNebWork& work) {
  float* const spectra[] = {work.spectrum, work.spectrum + 2 * kNebBlockSize};  // two blocks apart
  const ZorConvFilter* filters[2 * kZorEars];
  size_t waiting = 0;  // transformed channels
  const auto accumulate = [&] {
    if (waiting > 0) {
      zor_conv_acc_mac_each(room.accumulators.data(), kZorEars, spectra, waiting, filters, room.fft,
                            work.scratch);
    }
    waiting = 0;
  };

  // A loudspeaker without a feed costs nothing: its earlier blocks are already in the accumulators.
  size_t channel = 0;
  // `channel` counts the room's loudspeakers in mask order and advances on `continue` too.
  // Otherwise a missing feed would shift every later loudspeaker onto the wrong filters.
  for (uint32_t bits = room.record.channelMask; bits != 0; bits &= bits - 1, ++channel) {
    const float* feed = feeds.byBit[std::countr_zero(bits)];
    if (!feed) continue;
    zor_fft_forward_packed(room.fft, feed, spectra[waiting], work.scratch);
    std::copy_n(room.filters[channel].begin(), kZorEars, filters + waiting * kZorEars);
    // Five feeds make passes of two, two and one, the last of them after the loop.
    if (++waiting == std::size(spectra)) accumulate();
  }
  accumulate();
  // Needed even when there was no feed, since earlier blocks may still be sounding.
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    zor_conv_acc_output(room.accumulators[ear], out[ear], room.overlap[ear], room.fft, work.scratch);
  }
}

void equalise(ZorNebEngine& engine, Ears out, const ZorNebWork& work) {
  const ZorNebEngine::HeadphoneEq& eq = engine.headphoneEq;
  // An equaliser of 128 takes four steps through a block of 512, each transformed before its
  // output overwrites it.
  for (uint32_t start = 0; start < kNebBlockSize; start += headphoneEqLength(engine.config)) {
    for (size_t ear = 0; ear < kZorEars; ++ear) {
      zor_fft_forward_packed(eq.fft, out[ear] + start, work.spectrum, work.scratch);
      zor_conv_acc_mac(eq.accumulator, work.spectrum, eq.filters[ear], eq.fft, work.scratch);
      // Empties the shared accumulator, so one ear must be finished before the other begins.
      zor_conv_acc_output(eq.accumulator, out[ear] + start, eq.overlap[ear], eq.fft, work.scratch);
    }
  }
}

int32_t virtualise(ZorNebEngine& engine, Feeds& feeds, Ears out, const ZorNebWork& work) {
  if (engine.settings.bypassConvolution) {
    passLeftAndRight(feeds, out);
  } else {
    // The only failure in this function, and it comes before any output is written.
    if (!fitToRoom(feeds, engine.room.record)) return ZOR_ERR_INVALID_ARG;
    convolve(engine.room, feeds, out, work);
  }
  if (equaliserRuns(engine)) equalise(engine, out, work);
  if (!engine.settings.bypassReverb)
    zor_reverb_process(engine.reverb, out.data(), kNebBlockSize, work.scratch);
  return ZOR_OK;
}

bool isValidBlock(float* const in[], float* const out[], uint32_t channels, uint32_t mask, uint32_t frames) {
  // Pointers are tested for all channels, even those beyond the mask, because fitting and scaling
  // write to every one.
  return in && out && out[0] && out[1] && frames == kNebBlockSize && channels >= 2 &&
         channels <= ZOR_NEB_MAX_INPUT_CHANNELS && std::cmp_less_equal(std::popcount(mask), channels) &&
         std::count(in, in + channels, nullptr) == 0;
}

int32_t processBlock(ZorNebEngine* engine, float* const in[], float* const out[kZorEars], uint32_t channels,
                     uint32_t mask, uint32_t frames, void* work, bool inputIsFit) {
  if (!isUsable(engine) || !work || !isValidBlock(in, out, channels, mask, frames))
    return ZOR_ERR_INVALID_ARG;
  if (!zor_neb_engine_check_rates(*engine)) return ZOR_ERR_INVALID_ARG;
  const ZorNebWork slices(engine->config, work);
  const std::span inputs(in, channels);
  const Ears ears(out, kZorEars);

  // A sample that is not finite would stay in the reverberator for ever.
  if (!inputIsFit) {
    for (float* input : inputs) zor_fit_input_samples(input, kNebBlockSize);
  }
  // A gain setting of 0 derives exactly 1 and skips this pass. Later refusals leave the input
  // already scaled, so the same buffer cannot simply be sent again.
  if (engine->linearGain != 1) {
    for (float* input : inputs) zor_vec_scale(input, engine->linearGain, kNebBlockSize);
  }

  Feeds feeds = feedsOf(inputs, mask);
  if (engine->settings.superStereoMode != 0 && (mask & kStereoMask) != 0) {
    const bool hasCentre = feeds.byBit[kCentreBit] != nullptr;
    // A centre beside only one of left and right leaves no pair: with two channels, pair[1] would
    // lie past the end.
    if (hasCentre && (mask & kStereoMask) != kStereoMask) return ZOR_ERR_INVALID_ARG;
    const auto pair = inputs.subspan(hasCentre ? 1 : 0);
    feeds = superStereo(*engine, pair[0], pair[1], slices.samples);
  }

  // A room that is still being transformed is stood in for by the downmix.
  const bool roomReady = isReady(engine->room);
  // roomReady was read before this work, so the block that finishes the last partition still gets
  // the downmix.
  if (!roomReady) zor_neb_engine_transform_budget(*engine, slices);
  if (engine->settings.downmixMode || !roomReady) {
    downmix(feeds, ears);
  } else if (const int32_t error = virtualise(*engine, feeds, ears, slices)) {
    return error;
  }

  // Comes last because sums can pass full scale: left and centre both at 1 give the left ear about
  // 1.707 in the downmix.
  if (engine->settings.limiter) zor_limiter_process(out, kZorEars, frames, &engine->limiter);
  return ZOR_OK;
}

}  // namespace

int32_t zor_neb_engine_process(ZorNebEngine* engine, float* const in[], float* const out[kZorEars],
                               uint32_t channels, uint32_t mask, uint32_t frames, void* work) {
  return processBlock(engine, in, out, channels, mask, frames, work, false);
}

int32_t zor_neb_engine_process_fit_input(ZorNebEngine* engine, float* const in[], float* const out[kZorEars],
                                         uint32_t channels, uint32_t mask, uint32_t frames, void* work) {
  // Skips only the fitting; gain and super stereo may still write to the input.
  return processBlock(engine, in, out, channels, mask, frames, work, true);
}
