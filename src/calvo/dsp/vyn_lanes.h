// Four independent filter sections in the lanes of a vector, for the price of one. Each lane does exactly the
// arithmetic of tick() in vyn_biquad.h.
//
// They live for one block: a module fills them from its stored sections and takes the states back at the end.
#pragma once

#include "simd.h"
#include "vyn_biquad.h"

template <class T>
using PerLane = std::array<T, 4>;

template <class T>
VYN_SIMD_INLINE simd::Float4 lanesOf(const PerLane<T>& items, float T::*member) {
  return simd::Float4{items[0].*member, items[1].*member, items[2].*member, items[3].*member};
}

// Four samples of each of four signals become four frames, and the other way round.
VYN_SIMD_INLINE PerLane<simd::Float4> transposed(const PerLane<simd::Float4>& table) {
  std::array<float, 16> rows;
  simd::storeColumns(rows.data(), 4, table[0], table[1], table[2], table[3]);
  const auto row = [&](size_t k) { return simd::load<simd::Float4>(&rows[4 * k]); };
  return {row(0), row(1), row(2), row(3)};
}

class FirstOrder4 {
 public:
  FirstOrder4(const PerLane<FirstOrder>& c, const PerLane<FirstOrderState>& states)
      : m_B0(lanesOf(c, &FirstOrder::b0)),
        m_B1(lanesOf(c, &FirstOrder::b1)),
        m_A1(lanesOf(c, &FirstOrder::a1)),
        m_S(lanesOf(states, &FirstOrderState::s)) {}

  simd::Float4 tick(simd::Float4 x) {
    const simd::Float4 y = m_B0 * x + m_S;
    m_S = m_A1 * y + m_B1 * x;
    return y;
  }

  FirstOrderState flushedState(size_t lane) const { return {flushed(m_S[lane])}; }

 private:
  simd::Float4 m_B0, m_B1, m_A1, m_S;
};

// Biquad4 has four lanes; BiquadLanes<simd::Float8> has eight, for code that is compiled for AVX2.
template <class Vector>
class BiquadLanes {
 public:
  // Every lane passes through, at rest.
  BiquadLanes() = default;
  BiquadLanes(const PerLane<Biquad>& c, const PerLane<BiquadState>& states)
      : state{lanesOf(states, &BiquadState::s1), lanesOf(states, &BiquadState::s2)},
        m_B0(lanesOf(c, &Biquad::b0)),
        m_B1(lanesOf(c, &Biquad::b1)),
        m_B2(lanesOf(c, &Biquad::b2)),
        m_A1(lanesOf(c, &Biquad::a1)),
        m_A2(lanesOf(c, &Biquad::a2)) {}

  VYN_SIMD_INLINE void setLane(size_t lane, const Biquad& c, const BiquadState& s) {
    m_B0[lane] = c.b0;
    m_B1[lane] = c.b1;
    m_B2[lane] = c.b2;
    m_A1[lane] = c.a1;
    m_A2[lane] = c.a2;
    state[0][lane] = s.s1;
    state[1][lane] = s.s2;
  }

  VYN_SIMD_INLINE Vector tick(Vector x) {
    Vector y;
    step(x, y);
    return y;
  }

  VYN_SIMD_INLINE BiquadState flushedState(size_t lane) const {
    return flushed(BiquadState{state[0][lane], state[1][lane]});
  }

  // As a stage of a Pipeline (vyn_pipeline.h): one section in each lane, fed by the stage before.
  // The only tick of code that is compiled for AVX2, which returns no eight-lane vector by value (see
  // simd.h).
  VYN_SIMD_INLINE void tick(const std::array<Vector, 1>& in) { step(in[0], out[0]); }
  std::array<Vector, 2> state{};  // s1, s2
  std::array<Vector, 1> out{};

 private:
  VYN_SIMD_INLINE void step(const Vector& x, Vector& y) {
    const Vector output = m_B0 * x + state[0];
    state = {m_B1 * x + state[1] + m_A1 * output, m_B2 * x + m_A2 * output};
    y = output;
  }

  Vector m_B0 = Vector{} + 1.0f, m_B1{}, m_B2{}, m_A1{}, m_A2{};
};

using Biquad4 = BiquadLanes<simd::Float4>;

// Up to four neighbouring frames of a block. The arithmetic round the filters goes fastest with these in the
// lanes; the filters themselves need the table turned on its side.
class FourFrames {
 public:
  FourFrames(size_t first, size_t count) : m_First(first), m_Count(count) {}

  size_t count() const { return m_Count; }

  simd::Float4 load(ConstBlock x) const {
    simd::Float4 samples{};
    std::memcpy(&samples, &x[m_First], m_Count * sizeof(float));
    return samples;
  }
  void store(Block x, simd::Float4 samples) const {
    std::memcpy(&x[m_First], &samples, m_Count * sizeof(float));
  }

  // Each signal through the section of its place.
  VYN_SIMD_INLINE PerLane<simd::Float4> filter(FirstOrder4& sections,
                                               const PerLane<simd::Float4>& signals) const {
    PerLane<simd::Float4> frames = transposed(signals);
    for (size_t i = 0; i < m_Count; ++i) frames[i] = sections.tick(frames[i]);
    return transposed(frames);
  }

 private:
  size_t m_First, m_Count;
};

// The step is compiled twice, so that whole groups need not ask for their length.
template <class Step>
VYN_SIMD_FLATTEN void forEachFour(size_t n, Step step) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) step(FourFrames(i, 4));
  if (i < n) step(FourFrames(i, n % 4));
}

// For a step too long for the processor to see past its end. Each group is started before the one ahead of it
// is finished, so the two halves run at the same time. `finish` gets what `start` returned.
template <class Start, class Finish>
VYN_SIMD_FLATTEN void forEachFour(size_t n, Start start, Finish finish) {
  const size_t whole = n - n % 4;
  if (whole > 0) {
    auto started = start(FourFrames(0, 4));
    for (size_t i = 4; i < whole; i += 4) {
      const auto next = start(FourFrames(i, 4));
      finish(FourFrames(i - 4, 4), started);
      started = next;
    }
    finish(FourFrames(whole - 4, 4), started);
  }
  if (whole < n) finish(FourFrames(whole, n % 4), start(FourFrames(whole, n % 4)));
}

// The same in three parts: a group's last part runs beside the middle part of the group after it and the
// first part of the one after that. `middle` gets what `start` returned, and `finish` what `middle` did.
template <class Start, class Middle, class Finish>
VYN_SIMD_FLATTEN void forEachFour(size_t n, Start start, Middle middle, Finish finish) {
  const size_t whole = n - n % 4;
  if (whole == 4) finish(FourFrames(0, 4), middle(FourFrames(0, 4), start(FourFrames(0, 4))));
  if (whole > 4) {
    auto started = start(FourFrames(0, 4));
    auto next = start(FourFrames(4, 4));
    auto middled = middle(FourFrames(0, 4), started);
    started = next;
    for (size_t i = 8; i < whole; i += 4) {
      next = start(FourFrames(i, 4));
      const auto nextMiddled = middle(FourFrames(i - 4, 4), started);
      finish(FourFrames(i - 8, 4), middled);
      started = next;
      middled = nextMiddled;
    }
    const auto lastMiddled = middle(FourFrames(whole - 4, 4), started);
    finish(FourFrames(whole - 8, 4), middled);
    finish(FourFrames(whole - 4, 4), lastMiddled);
  }
  if (whole < n) {
    const FourFrames tail(whole, n % 4);
    finish(tail, middle(tail, start(tail)));
  }
}
