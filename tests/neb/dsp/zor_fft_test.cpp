/*
 * Checks the real FFT against direct sums in double precision. The forward transform takes half a
 * block and treats the rest as zeros; the inverse adds an old tail to its first half and keeps the
 * second half as the new tail. WithEveryInstructionSet repeats a check with each kernel set that
 * the processor and the size allow. The packed format is held to the paired one exactly, and the
 * last tests cover refusals.
 */
#include "zor_fft.h"

#include <gtest/gtest.h>

#include <numbers>

#include "measure.h"
#include "signals.h"
#include "toolkit_support.h"

namespace {

constexpr double kMaxErrorDb = -125;

// The N-th roots of unity, anticlockwise.
std::vector<std::complex<double>> Roots(size_t size) {
  std::vector<std::complex<double>> roots;
  for (size_t i = 0; i < size; ++i) roots.push_back(std::polar(1.0, 2 * std::numbers::pi * i / size));
  return roots;
}

// Bins are pairs of floats throughout.
Signal DirectForward(const Signal& half) {
  // The transform is twice as long as the input: 8 samples give a size of 16 and 9 bins. The
  // missing half is zero and adds nothing to the sums.
  const auto roots = Roots(2 * half.size());
  Signal bins;
  for (size_t k = 0; k <= half.size(); ++k) {
    std::complex<double> sum;
    // Roots repeat after a full turn, so the index wraps: for size 16, k = 3 and n = 7, 21 becomes
    // 5. The conjugate gives the forward direction.
    for (size_t n = 0; n < half.size(); ++n) sum += double{half[n]} * std::conj(roots[k * n % roots.size()]);
    bins.push_back(sum.real());
    bins.push_back(sum.imag());
  }
  return bins;
}

// Unscaled. The imaginary parts of the first and the last bin have no effect.
Signal DirectInverse(const Signal& bins) {
  const size_t size = bins.size() - 2;
  const auto roots = Roots(size);
  Signal samples;
  for (size_t n = 0; n < size; ++n) {
    double sum = 0;
    for (size_t k = 0; k <= size / 2; ++k) {
      // A bin in between also stands for its conjugate in the half of the spectrum that is not
      // stored; the first and the last have no such twin.
      const double weight = k == 0 || k == size / 2 ? 1 : 2;
      sum +=
          weight * (bins[2 * k] * roots[k * n % size].real() - bins[2 * k + 1] * roots[k * n % size].imag());
    }
    samples.push_back(sum);
  }
  return samples;
}

ZorComplex* AsBins(Signal& pairs) { return reinterpret_cast<ZorComplex*>(pairs.data()); }

// Runs check(fft, scratch) with the kernels that initialisation chose, and then with each set that fits.
template <class Check>
void WithEveryInstructionSet(uint32_t size, Check check) {
  auto fft = MakeFft(size);
  CallerMemory<float> scratch(zor_fft_scratch_size(size));
  check(fft, scratch);
  for (const auto& [name, kernels] : RunnableKernels()) {
    // The kernels work on size / 2 points, and a set may need more than a small transform has.
    if (size / 2 < kernels->minPoints) continue;
    SCOPED_TRACE(name);
    // Only the kernels are exchanged. The tables made by zor_fft_init stay and must suit every
    // set.
    fft->kernels = kernels;
    check(fft, scratch);
  }
}

class FftOfSize : public testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(, FftOfSize, testing::Values(16, 32, 64, 128, 256, 512, 1024, 2048, 4096));

TEST_P(FftOfSize, ForwardMatchesADirectTransformEvenInPlace) {
  const uint32_t size = GetParam();
  const Signal input = Noise(size / 2);
  const Signal expected = DirectForward(input);
  WithEveryInstructionSet(size, [&](ZorFft* fft, float* scratch) {
    Signal bins(size + 2, 9.0f);
    ASSERT_EQ(zor_fft_forward(fft, input.data(), AsBins(bins), scratch), ZOR_OK);
    EXPECT_LT(ErrorDb(bins, expected), kMaxErrorDb);

    // The buffer must hold the size + 2 floats of the result, although the input fills just the
    // first size / 2.
    Signal inPlace = Joined(input, Signal(size / 2 + 2, 9.0f));
    zor_fft_forward(fft, inPlace.data(), AsBins(inPlace), scratch);
    EXPECT_EQ(inPlace, bins);
  });
}

// The real parts, then the imaginary parts, with the last bin's real part in place of the first's
// imaginary part, which is 0.
Signal Packed(const Signal& pairs) {
  // For a size of 16, 18 floats give 8 points and 16 packed floats, and packed[8] receives
  // pairs[16].
  const size_t points = pairs.size() / 2 - 1;
  Signal packed(2 * points);
  for (size_t k = 0; k < points; ++k) {
    packed[k] = pairs[2 * k];
    packed[points + k] = pairs[2 * k + 1];
  }
  packed[points] = pairs[2 * points];
  return packed;
}

TEST_P(FftOfSize, PackedSpectraHoldTheSameBins) {
  const uint32_t size = GetParam();
  const Signal input = Noise(size / 2);
  Signal bins = Noise(size + 2);
  // The packed format has no room for these two, so both inverses can agree only on what it can
  // hold.
  bins[1] = bins[size + 1] = 0;
  WithEveryInstructionSet(size, [&](ZorFft* fft, float* scratch) {
    Signal pairs(size + 2), packed(size);
    zor_fft_forward(fft, input.data(), AsBins(pairs), scratch);
    ASSERT_EQ(zor_fft_forward_packed(fft, input.data(), packed.data(), scratch), ZOR_OK);
    EXPECT_EQ(packed, Packed(pairs));

    Signal out(size / 2), overlap(size / 2, 1.0f), packedOut(size / 2), packedOverlap(size / 2, 1.0f);
    zor_fft_inverse_overlap_add(fft, AsBins(bins), out.data(), overlap.data(), scratch);
    ASSERT_EQ(zor_fft_inverse_packed_overlap_add(fft, Packed(bins).data(), packedOut.data(),
                                                 packedOverlap.data(), scratch),
              ZOR_OK);
    EXPECT_EQ(packedOut, out);
    EXPECT_EQ(packedOverlap, overlap);
  });
}

TEST_P(FftOfSize, InverseAddsTheOldTailAndKeepsTheNewOne) {
  const uint32_t size = GetParam();
  Signal bins = Noise(size + 2);
  const Signal oldTail = Noise(size / 2, 10, 2);
  Signal head = DirectInverse(bins);
  const Signal newTail(head.begin() + size / 2, head.end());
  head.resize(size / 2);
  // The division covers the old tail too. Tails are therefore kept unscaled, and newTail above is
  // not divided.
  for (size_t n = 0; n < size / 2; ++n) head[n] = (head[n] + oldTail[n]) / size;

  WithEveryInstructionSet(size, [&](ZorFft* fft, float* scratch) {
    // A fresh copy for each kernel set, since the call replaces the tail.
    Signal out(size / 2), overlap = oldTail;
    ASSERT_EQ(zor_fft_inverse_overlap_add(fft, AsBins(bins), out.data(), overlap.data(), scratch), ZOR_OK);
    EXPECT_LT(ErrorDb(out, head), kMaxErrorDb);
    EXPECT_LT(ErrorDb(overlap, newTail), kMaxErrorDb);
  });
}

TEST(Fft, OtherSizesInitialiseButTransformNothing) {
  for (const uint32_t size : {8, 24, 1000}) {
    CallerMemory<ZorFft> fft(zor_fft_object_size(size));
    ASSERT_EQ(zor_fft_init(fft, size), ZOR_OK);
    // One buffer serves as input, output, overlap and scratch, so a write to any of them would
    // show.
    const Signal before = Noise(2 * size + 2);
    Signal all = before;
    EXPECT_EQ(zor_fft_forward(fft, all.data(), AsBins(all), all.data()), ZOR_ERR_UNSUPPORTED);
    EXPECT_EQ(zor_fft_inverse_overlap_add(fft, AsBins(all), all.data(), all.data(), all.data()),
              ZOR_ERR_UNSUPPORTED);
    EXPECT_EQ(all, before);
  }
}

TEST(Fft, RefusesBadMemoryTinySizesAndUseAfterRelease) {
  auto fft = MakeFft(16);
  EXPECT_EQ(zor_fft_init(nullptr, 16), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_fft_init(reinterpret_cast<ZorFft*>(reinterpret_cast<uintptr_t>(&fft->size) + 4), 16),
            ZOR_ERR_MISALIGNED);
  EXPECT_EQ(zor_fft_init(fft, 7), ZOR_ERR_UNSUPPORTED);
  EXPECT_EQ(zor_fft_release(nullptr), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_fft_release(fft), ZOR_OK);
  // After a release the call must be refused before it touches its pointers, which are null here.
  EXPECT_EQ(zor_fft_forward(fft, nullptr, nullptr, nullptr), ZOR_ERR_UNSUPPORTED);
}

}  // namespace
