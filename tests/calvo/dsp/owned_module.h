// A module together with its buffer and a workspace, each of exactly the size that the module asks for.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "module_driver.h"

template <class State, int (*kCreate)(State**, void*, VYNAllocFn, void*), size_t kBytes,
          size_t kScratchBlocks>
class OwnedModule {
 public:
  explicit OwnedModule(int (*init)(State*)) {
    EXPECT_EQ(kCreate(&m_State, m_Buffer.data() + 1, nullptr, nullptr), VYN_OK);
    EXPECT_EQ(init(m_State), VYN_OK);
  }
  OwnedModule(const OwnedModule&) = delete;

  State* operator->() const { return m_State; }
  State* Get() const { return m_State; }
  float* Scratch() { return m_Scratch.data(); }

  // Creation through a callback that runs dry after each number of pieces in turn.
  static void ExpectFailureForEachMissingPiece() {
    struct Pool {
      size_t limit;
      std::vector<std::vector<std::byte>> pieces;
    };
    const VYNAllocFn take = [](uint32_t size, uint64_t, void* context) -> void* {
      Pool& pool = *static_cast<Pool*>(context);
      return pool.pieces.size() < pool.limit ? pool.pieces.emplace_back(size).data() : nullptr;
    };
    Pool ample{SIZE_MAX, {}};
    State* created = nullptr;
    ASSERT_EQ(kCreate(&created, nullptr, take, &ample), VYN_OK);
    for (size_t limit = 0; limit < ample.pieces.size(); ++limit) {
      Pool scarce{limit, {}};
      State* state = created;
      EXPECT_EQ(kCreate(&state, nullptr, take, &scarce), VYN_ERR_NO_MEMORY) << limit;
      EXPECT_EQ(state, nullptr) << limit;
    }
  }

 private:
  std::vector<std::byte> m_Buffer = std::vector<std::byte>(kBytes + 1);  // used from an odd address
  Signal m_Scratch = Signal(kScratchBlocks * kBlock);
  State* m_State = nullptr;
};

// a + weight * b.
inline Signal Mixed(Signal a, const Signal& b, float weight = 1.0f) {
  for (size_t i = 0; i < a.size(); ++i) a[i] += weight * b[i];
  return a;
}

inline StereoSignal InAntiPhase(const Signal& signal) { return {signal, Scaled(signal, -1.0f)}; }
inline StereoSignal OnTheLeft(const Signal& signal) { return {signal, Signal(signal.size())}; }
inline StereoSignal OnTheRight(const Signal& signal) { return {Signal(signal.size()), signal}; }

// The channels are unrelated.
inline StereoSignal StereoNoise(size_t frames) { return {Noise(frames, 0.5, 1), Noise(frames, 0.5, 2)}; }
