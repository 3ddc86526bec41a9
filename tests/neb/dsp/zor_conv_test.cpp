/*
 * Checks a convolver that works block by block in the frequency domain against direct convolution,
 * pure delays and silence. Each input block becomes a packed spectrum, is multiplied by a filter
 * into an accumulator, and one output call per block turns the accumulated sum into samples. The
 * accumulator and the overlap buffer carry the tail from block to block, so filters must be loaded
 * first, blocks must come in order, and a test that reuses a convolver must mind what the last run
 * left behind.
 */
#include "zor_conv.h"

#include <gtest/gtest.h>

#include <array>

#include "measure.h"
#include "signals.h"
#include "toolkit_support.h"

namespace {

// Adds to sum, so that calling it once per input builds the expected mix. Input before the first
// sample counts as 0, and the tail beyond the end of the input is dropped, as it is in
// Convolver::Run.
void AddConvolution(const Signal& input, const Signal& response, Signal& sum) {
  for (size_t n = 0; n < input.size(); ++n) {
    double y = 0;
    for (size_t k = 0; k <= n && k < response.size(); ++k) y += double{response[k]} * input[n - k];
    sum[n] += y;
  }
}

// One ear, with a filter for each of two inputs.
struct Convolver {
  // The members are initialised in the order of their declaration, so block must stay first: the
  // sizes of the others come from it. The filter memory is copied while still raw, and each copy
  // is initialised in its final place.
  Convolver(uint32_t length, uint32_t blockSize, uint8_t kind)
      : block(blockSize),
        fft(MakeFft(2 * block)),
        filters(2, CallerMemory<ZorConvFilter>(zor_conv_filter_size(length, block, kind))),
        acc(zor_conv_acc_size(length, block)),
        scratch(zor_conv_work_size(block, kind)),
        overlap(block) {
    for (auto& filter : filters) EXPECT_EQ(zor_conv_filter_init(filter, length, block, kind), ZOR_OK);
    EXPECT_EQ(zor_conv_acc_init(acc, length, block), ZOR_OK);
  }

  // Each input must be a whole number of blocks long, as every step reads a full block. The
  // expected result applies to the multiplications alone. Nothing is cleared here, so a second run
  // continues with the tail of the first.
  Signal Run(const std::vector<Signal>& inputs, int32_t expectedResult = ZOR_OK) {
    Signal output(inputs[0].size());
    Signal spectrum(fft->size);
    for (size_t start = 0; start < output.size(); start += block) {
      for (size_t i = 0; i < inputs.size(); ++i) {
        zor_fft_forward_packed(fft, &inputs[i][start], spectrum.data(), scratch);
        EXPECT_EQ(zor_conv_acc_mac(acc, spectrum.data(), filters[i], fft, scratch), expectedResult);
      }
      EXPECT_EQ(zor_conv_acc_output(acc, &output[start], overlap.data(), fft, scratch), ZOR_OK);
    }
    return output;
  }

  uint32_t block;
  CallerMemory<ZorFft> fft;
  std::vector<CallerMemory<ZorConvFilter>> filters;
  CallerMemory<ZorConvAccumulator> acc;
  CallerMemory<float> scratch;
  Signal overlap;
};

TEST(Convolution, SumsItsInputsAsDirectConvolutionDoesInEveryStorageKind) {
  constexpr int16_t kExponent = 13;
  // Length and block size: two full partitions, less than one, exactly one, four and a single tap
  // (257 = 4 * 64 + 1), one tap alone, and two and a half.
  constexpr std::array<std::array<uint32_t, 2>, 6> kShapes{
      {{1024, 512}, {300, 512}, {128, 128}, {257, 64}, {1, 8}, {20, 8}}};
  for (const auto [length, block] : kShapes) {
    const std::vector<Signal> inputs{Noise(7 * block, 1, 1), Noise(7 * block, 1, 2)};
    std::array<std::vector<int16_t>, 2> words;
    std::array<Signal, 2> responses;
    Signal expected(7 * block);
    for (size_t i = 0; i < 2; ++i) {
      for (const float tap : Noise(length, 32767, 3 + i)) words[i].push_back(static_cast<int16_t>(tap));
      // Made from the truncated words and not from the noise, so that the three kinds hold the
      // same response. With exponent 13 the word 8192 stands for 1.0.
      responses[i] = Scaled(Signal(words[i].begin(), words[i].end()), 1.0f / (1 << kExponent));
      AddConvolution(inputs[i], responses[i], expected);
    }

    for (const uint8_t kind : {ZOR_FILTER_I16, ZOR_FILTER_F32, ZOR_FILTER_SPECTRUM}) {
      Convolver ear(length, block, kind);
      for (const size_t i : {0, 1, 0}) {  // a second load must leave nothing of the first
        // The floats are already scaled but get the same exponent, so they match only if it has no
        // effect on them.
        const void* samples =
            kind == ZOR_FILTER_I16 ? static_cast<void*>(words[i].data()) : responses[i].data();
        ASSERT_EQ(zor_conv_filter_load(ear.filters[i], samples, kExponent, ear.fft, ear.scratch), ZOR_OK);
        EXPECT_TRUE(zor_conv_filter_ready(ear.filters[i]));
      }
      EXPECT_LT(ErrorDb(ear.Run(inputs), expected), -120)
          << length << " taps, block " << block << ", kind " << +kind;
    }
  }
}

TEST(Convolution, ADeferredFilterIsSilentUntilItsLastPartitionIsTransformed) {
  Convolver ear(1500, 512, ZOR_FILTER_SPECTRUM);
  ZorConvFilter* filter = ear.filters[0];
  const Signal input = Noise(2048);
  // Without an FFT the load leaves the transforms for later. All three partitions (1500 / 512,
  // rounded up) are pending, though the impulse lies in the last.
  zor_conv_filter_load(filter, Impulse(1500, 1100).data(), 0, nullptr, nullptr);
  EXPECT_EQ(zor_conv_filter_pending(filter), 3u);

  zor_conv_filter_transform_pending(filter, 2, ear.fft, ear.scratch);
  // An FFT of the wrong size is refused and must not use up the pending partition.
  EXPECT_EQ(zor_conv_filter_transform_pending(filter, 1, MakeFft(8), ear.scratch), ZOR_ERR_UNSUPPORTED);
  EXPECT_EQ(zor_conv_filter_pending(filter), 1u);
  // The multiplications are skipped, so this run leaves no tail and the next one needs no
  // clearing.
  EXPECT_EQ(Peak(ear.Run({input}, ZOR_ERR_UNSUPPORTED)), 0);

  // Asking for more than is pending transforms what is left.
  zor_conv_filter_transform_pending(filter, 20, ear.fft, ear.scratch);
  EXPECT_LT(MaxDifference(ear.Run({input}), Delayed(input, 1100)), 1e-5);
}

// Only the partitions up to the last sample that is not 0 are heard, so each load counts them afresh.
TEST(Convolution, EachLoadIsHeardToItsLastSampleAfterALongerOrShorterOne) {
  const Signal input = Noise(3072);
  for (const uint8_t kind : {ZOR_FILTER_I16, ZOR_FILTER_F32, ZOR_FILTER_SPECTRUM}) {
    Convolver ear(1500, 512, kind);  // three partitions
    const auto load = [&](const Signal& response) {
      const std::vector<int16_t> words(response.begin(), response.end());
      const void* samples = kind == ZOR_FILTER_I16 ? static_cast<const void*>(words.data()) : response.data();
      ASSERT_EQ(zor_conv_filter_load(ear.filters[0], samples, 0, ear.fft, ear.scratch), ZOR_OK);
      // Both hold the tail of the response before, which would otherwise sound in the next run.
      zor_conv_acc_clear(ear.acc);
      std::fill(ear.overlap.begin(), ear.overlap.end(), 0.0f);
    };
    // The last taps fall in partitions 1, 3, 2, 1 and 3, so the count has to grow as well as
    // shrink.
    for (const size_t delay : {100, 1100, 600, 0, 1499}) {
      load(Impulse(1500, delay));
      EXPECT_LT(MaxDifference(ear.Run({input}), Delayed(input, delay)), 1e-5) << delay << ", kind " << +kind;
    }
    load(Signal(1500));
    EXPECT_EQ(Peak(ear.Run({input})), 0) << "kind " << +kind;
  }
}

// Two ears, each through its own filters from one or two spectra, once together and once one product at a
// time. The second input is heard for fewer partitions than the first. A filter that is not ready is
// skipped and reported; the rest is still added.
TEST(Convolution, EarsAddedTogetherComeOutAsOneByOne) {
  Signal shorter = Noise(1500, 1, 9);
  std::fill(shorter.begin() + 700, shorter.end(), 0.0f);  // two partitions of three
  for (const uint8_t kind : {ZOR_FILTER_F32, ZOR_FILTER_SPECTRUM}) {
    for (const size_t inputs : {1, 2}) {
      for (const bool leftReady : {true, false}) {
        std::array<Signal, 2> outputs;
        for (const bool together : {true, false}) {
          std::vector<Convolver> ears;
          for (uint32_t ear = 0; ear < 2; ++ear) {
            ears.emplace_back(1500, 512, kind);  // three partitions, so that one group is not enough
            // Only the left ear's first filter is ever left untransformed, and only in the
            // spectrum kind.
            const bool ready = ear == 1 || leftReady || kind != ZOR_FILTER_SPECTRUM;
            const ZorFft* fft = ears[ear].fft;
            zor_conv_filter_load(ears[ear].filters[0], Noise(1500, 1, 5 + ear).data(), 0,
                                 ready ? fft : nullptr, ears[ear].scratch);
            zor_conv_filter_load(ears[ear].filters[1], Scaled(shorter, 1.0f + ear).data(), 0, fft,
                                 ears[ear].scratch);
          }
          const std::vector<Signal> input{Noise(4 * 512, 1, 1), Noise(4 * 512, 1, 2)};
          std::vector<Signal> spectra(inputs, Signal(1024));
          // Taken once both ears exist, because growing the vector may relocate the first.
          std::array<ZorConvAccumulator*, 2> accumulators{ears[0].acc, ears[1].acc};
          // Ordered by input, then by ear: the filter of input n for an ear is at 2 * n + ear.
          const std::array<const ZorConvFilter*, 4> filters{ears[0].filters[0], ears[1].filters[0],
                                                            ears[0].filters[1], ears[1].filters[1]};
          const int32_t expected = leftReady || kind != ZOR_FILTER_SPECTRUM ? ZOR_OK : ZOR_ERR_UNSUPPORTED;
          Signal& output = outputs[together];
          // The ears' outputs lie one after the other: the second starts at 2048.
          output.assign(2 * input[0].size(), 0);
          for (size_t start = 0; start < input[0].size(); start += 512) {
            std::vector<const float*> spectrumOf;
            for (size_t n = 0; n < inputs; ++n) {
              zor_fft_forward_packed(ears[0].fft, &input[n][start], spectra[n].data(), ears[0].scratch);
              spectrumOf.push_back(spectra[n].data());
            }
            if (together) {
              EXPECT_EQ(zor_conv_acc_mac_each(accumulators.data(), 2, spectrumOf.data(), inputs,
                                              filters.data(), ears[0].fft, ears[0].scratch),
                        expected);
            } else {
              for (size_t n = 0; n < inputs; ++n) {
                for (size_t ear = 0; ear < 2; ++ear) {
                  zor_conv_acc_mac(accumulators[ear], spectrumOf[n], filters[2 * n + ear], ears[0].fft,
                                   ears[0].scratch);
                }
              }
            }
            for (size_t ear = 0; ear < 2; ++ear) {
              zor_conv_acc_output(accumulators[ear], &output[ear * input[0].size() + start],
                                  ears[ear].overlap.data(), ears[ear].fft, ears[ear].scratch);
            }
          }
        }
        EXPECT_EQ(outputs[true], outputs[false])
            << +kind << ", " << inputs << " inputs" << (leftReady ? "" : ", left not ready");
        // Two silent outputs would be equal too. The right ear is ready in every case, so
        // something must be heard.
        EXPECT_GT(Peak(outputs[true]), 1);
      }
    }
  }
}

TEST(Convolution, ClearingDropsTheTail) {
  Convolver ear(1024, 512, ZOR_FILTER_SPECTRUM);
  zor_conv_filter_load(ear.filters[0], Impulse(1024, 600).data(), 0, ear.fft, ear.scratch);
  ear.Run({Noise(512)});
  // The impulse at 600 lies in the second partition, so after one block the whole response still
  // waits in the accumulator and the overlap is silent. Clearing the accumulator is therefore
  // enough.
  zor_conv_acc_clear(ear.acc);
  EXPECT_EQ(Peak(ear.Run({Signal(1536)})), 0);
}

TEST(Convolution, ABlockThatIsNoPowerOfTwoReadsOnlyTheFiltersLength) {
  Convolver ear(1000, 300, ZOR_FILTER_F32);  // four partitions of 512
  zor_conv_filter_load(ear.filters[0], Signal(1000, 1.0f).data(), 0, nullptr, nullptr);
  // 1000 taps in blocks of 300 need four partitions, so 4 * 512 = 2048 floats. The memory began as
  // 0xFF bytes, so the 1048 zeros must have been written.
  const Samples stored(reinterpret_cast<float*>(ear.filters[0]->partitions), 2048);
  EXPECT_EQ(MaxDifference(stored, Joined(Signal(1000, 1.0f), Signal(1048))), 0);
}

TEST(Convolution, RefusesWhatCannotBeLaidOut) {
  Convolver ear(64, 32, ZOR_FILTER_F32);
  EXPECT_EQ(zor_conv_filter_init(nullptr, 64, 32, ZOR_FILTER_F32), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_conv_filter_init(ear.filters[0], 64, 32, 3), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_conv_filter_init(ear.filters[0], 64, 0, ZOR_FILTER_F32), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_conv_acc_init(nullptr, 64, 32), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_conv_acc_init(ear.acc, 0, 32), ZOR_ERR_INVALID_ARG);
  // One float past an address aligned to 8 bytes is aligned to 4 only.
  EXPECT_EQ(zor_conv_acc_init(reinterpret_cast<ZorConvAccumulator*>(&ear.scratch[1]), 64, 32),
            ZOR_ERR_MISALIGNED);
  EXPECT_EQ(zor_conv_filter_release(nullptr), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_conv_acc_release(nullptr), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_conv_filter_release(ear.filters[0]), ZOR_OK);
  EXPECT_EQ(zor_conv_acc_release(ear.acc), ZOR_OK);
}

}  // namespace
