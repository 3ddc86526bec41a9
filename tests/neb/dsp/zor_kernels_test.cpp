// The AVX-512 build of the kernels against the AVX2 build, which it must follow to the bit.
#include "zor_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "signals.h"
#include "toolkit_support.h"

namespace {

std::vector<uint32_t> Bits(const Signal& x) {
  std::vector<uint32_t> bits;
  for (const float v : x) bits.push_back(std::bit_cast<uint32_t>(v));
  return bits;
}

// Noise with zeros of both signs, and numbers near the ends of the range, among it.
Signal Awkward(size_t frames, uint32_t seed) {
  Signal x = Noise(frames, 1, seed);
  const float odd[] = {0.0f, -0.0f, 1e-30f, -3e30f, 0.0f, -0.0f, NAN, INFINITY};
  for (size_t i = 0; i < frames; i += 7) x[i] = odd[(i / 7) % 8];
  return x;
}

class Avx512Kernels : public testing::Test {
  void SetUp() override {
    if (!cpuHasAvx512Vl()) GTEST_SKIP() << "the processor or the system lacks AVX-512 (F and VL)";
  }

 protected:
  // Runs the same call with both sets and compares everything that it wrote.
  template <class Call>
  static void expectSame(std::vector<Signal> buffers, const Call& call, const std::string& what) {
    std::vector<Signal> avx2 = buffers;
    call(kZorAvx2Kernels, avx2);
    call(kZorAvx512Kernels, buffers);
    for (size_t b = 0; b < buffers.size(); ++b)
      EXPECT_EQ(Bits(buffers[b]), Bits(avx2[b])) << what << ", " << b;
  }
};

TEST_F(Avx512Kernels, TransformAsTheAvx2Ones) {
  for (const uint32_t size : {128, 256, 512, 1024, 2048, 4096, 8192}) {
    auto fft = MakeFft(size);
    const size_t points = size / 2;
    const Signal samples = Noise(points, 1, size), spectrum = Noise(size, 1000, size + 1);
    const Signal zeros = Signal(points, -0.0f);
    for (const Signal* input : {&samples, &zeros}) {
      // input, spectrum, scratch
      expectSame(
          {*input, Signal(size, 9), Signal(2 * size + 16, 9)},
          [&](const ZorKernels& kernels, std::vector<Signal>& b) {
            kernels.forward(fft->twiddles, points, b[0].data(), b[1].data(), b[2].data());
          },
          "forward of " + std::to_string(size));
    }
    // spectrum, out, overlap, scratch
    expectSame(
        {spectrum, Signal(points, 9), Noise(points, 1, 3), Signal(2 * size + 16, 9)},
        [&](const ZorKernels& kernels, std::vector<Signal>& b) {
          kernels.inverse(fft->twiddles, points, b[0].data(), b[1].data(), b[2].data(), b[3].data());
        },
        "inverse of " + std::to_string(size));
  }
}

TEST_F(Avx512Kernels, AccumulateAsTheAvx2Ones) {
  for (const size_t points : {64, 512}) {
    std::vector<Signal> buffers;  // kZorMacInputs spectra, their filters, then the accumulators
    for (uint32_t n = 0; n < kZorMacInputs * (1 + kZorMacGroup) + kZorMacGroup; ++n)
      buffers.push_back(Awkward(2 * points, 1 + n));
    expectSame(
        buffers,
        [&](const ZorKernels& kernels, std::vector<Signal>& b) {
          kernels.multiplyAccumulate(b[0].data(), b[1].data(), b.back().data(), points);
        },
        "one product");
    for (size_t inputs = 1; inputs <= kZorMacInputs; ++inputs) {
      for (size_t count = 1; count <= kZorMacGroup; ++count) {
        expectSame(
            buffers,
            [&](const ZorKernels& kernels, std::vector<Signal>& b) {
              std::vector<const float*> x, h;
              std::vector<float*> acc;
              for (size_t n = 0; n < inputs; ++n) x.push_back(b[n].data());
              for (size_t f = 0; f < inputs * count; ++f) h.push_back(b[kZorMacInputs + f].data());
              for (size_t j = 0; j < count; ++j) acc.push_back(b[b.size() - 1 - j].data());
              kernels.multiplyAccumulateGroup(x.data(), inputs, h.data(), acc.data(), count, points);
            },
            std::to_string(inputs) + " x " + std::to_string(count));
      }
    }
  }
}

// Every count from none to past two whole vectors, so that each remainder is met, in buffers that go on
// for a vector more, which must be left as they are.
TEST_F(Avx512Kernels, ClampAndPassAllAsTheAvx2Ones) {
  constexpr size_t kBeyond = 8;
  for (size_t count = 0; count <= 20; ++count) {
    expectSame(
        {Awkward(count + kBeyond, 1), Signal(count + kBeyond, 9)},
        [&](const ZorKernels& kernels, std::vector<Signal>& b) {
          kernels.clampFinite(b[0].data(), b[1].data(), count, 1e9f);
        },
        "clamp of " + std::to_string(count));
    expectSame(
        {Noise(count + kBeyond, 1, 2), Noise(count + kBeyond, 1, 3)},
        [&](const ZorKernels& kernels, std::vector<Signal>& b) {
          kernels.allpass(b[0].data(), b[1].data(), count, 0.4f, 0.84f);
        },
        "all-pass of " + std::to_string(count));
  }
}

}  // namespace
