// The limiter's lookahead queue: the running maxima of the window, oldest and largest first.
//
// Each sample of the window is pushed once, as the window's newest; the clock then moves on by one. An entry
// stays while no later sample is larger. The front is therefore the window's largest sample, and the entries
// behind it the largest of what comes after it, down to the newest sample at the back.
#pragma once

#include <algorithm>
#include <array>
#include <limits>

#include "simd.h"
#include "vyn_hardlimiter.h"

// Works on the queue for one block. Its ends and the place of its last search are held here, where they can
// stay in registers, and go back to the queue at the end of the block; the rings stay in the queue. So do
// the entries' values, read from the window once, which spares the bisection two loads in every round.
class LimiterQueue {
 public:
  // For a block whose first window is given. A queue that was built for another window length shrinks to its
  // newest entry.
  LimiterQueue(vyn_hardlimiter_queue& queue, ConstBlock window)
      : m_Queue(queue),
        m_OldestSlot(queue.oldestSlot),
        m_TailSlot(queue.tailSlot),
        m_FrontPos(queue.frontPos),
        m_BackPos(queue.backPos),
        m_Clock(queue.clock),
        m_SearchPos(queue.searchPos),
        m_SearchSlot(queue.searchSlot),
        m_SearchValid(queue.searchValid) {
    const int length = static_cast<int>(window.size());
    if (distanceOf(m_TailSlot) != length - 2) {
      m_Queue.times[m_TailSlot] = (m_Clock + length - 2) & kClockMask;
      m_OldestSlot = m_SearchSlot = m_Queue.order[m_BackPos] = m_TailSlot;
      m_FrontPos = m_SearchPos = m_BackPos;
      m_SearchValid = 0;
    }
    m_OldestTime = m_Queue.times[m_OldestSlot];
    // Read afresh, since the window may have moved on without the queue while the limiter was off. Its
    // entries are then out of order, and for this block only the bisection drops what it always dropped.
    float ahead = std::numeric_limits<float>::infinity();
    for (int position = m_FrontPos;; position = ringAfter(position)) {
      const int distance = distanceOf(m_Queue.order[position]);
      if (distance < length) {
        setValue(position, window[distance]);
        m_Falling = m_Falling && m_Values[position] <= ahead;
        ahead = m_Values[position];
      } else if (position != m_FrontPos || distance != kClockMask) {
        m_Falling = false;  // an entry that does not leave at the first push
      }
      if (position == m_BackPos) break;
    }
  }

  ~LimiterQueue() {
    m_Queue.oldestSlot = m_OldestSlot;
    m_Queue.tailSlot = m_TailSlot;
    m_Queue.frontPos = m_FrontPos;
    m_Queue.backPos = m_BackPos;
    m_Queue.clock = m_Clock;
    m_Queue.searchPos = m_SearchPos;
    m_Queue.searchSlot = m_SearchSlot;
    m_Queue.searchValid = m_SearchValid;
  }
  LimiterQueue(const LimiterQueue&) = delete;
  LimiterQueue& operator=(const LimiterQueue&) = delete;

  // Drops the sample that has left the window and enters the window's last. A sample larger than the one
  // before drops every entry that it matches or exceeds; the back entry is the one before, so at least that
  // one goes. Else it joins behind them all.
  void push(ConstBlock window) {
    if (((m_OldestTime - m_Clock) & kClockMask) == kClockMask) {
      if (m_OldestSlot == m_Queue.order[m_FrontPos]) m_FrontPos = ringAfter(m_FrontPos);
      m_OldestSlot = ringAfter(m_OldestSlot);
      m_OldestTime = m_Queue.times[m_OldestSlot];
    }
    if (m_SearchValid > 0) --m_SearchValid;

    const int newest = static_cast<int>(window.size()) - 1;
    const float value = window[newest];
    if (value > window[newest - 1]) {
      const int entries = ringSteps(m_FrontPos, m_BackPos) + 1;
      m_BackPos =
          entries <= kCountedEntries && m_Falling
              ? ringAfter(m_FrontPos, entriesAbove(entries, value))
              : bisectRing(m_FrontPos, m_BackPos, [&](int position) { return m_Values[position] <= value; });
      m_TailSlot = ringAfter(m_Queue.order[m_BackPos]);
      if (m_SearchValid > 0 && ringSteps(m_FrontPos, m_SearchPos) > ringSteps(m_FrontPos, m_BackPos)) {
        m_SearchPos = m_BackPos;
        m_SearchSlot = m_TailSlot;
        m_SearchValid = newest;
      }
    } else {
      m_BackPos = ringAfter(m_BackPos);
      m_TailSlot = ringAfter(m_TailSlot);
    }
    m_Queue.order[m_BackPos] = m_TailSlot;
    m_Queue.times[m_TailSlot] = (m_Clock + newest) & kClockMask;
    setValue(m_BackPos, value);
  }

  // Moves the window on by one sample.
  void tick() { m_Clock = (m_Clock + 1) & kClockMask; }

  // The distance of a sample that is `over`, or `none`. It tries the maxima in growing strides and bisects
  // the slots before the first that is over: a near offender, though not always the nearest. It resumes
  // where the last search ended while that still holds.
  template <class Over>
  int find(int none, Over over) {
    const auto slotIsOver = [&](int slot) { return over(distanceOf(slot)); };
    int firstSlot = m_SearchSlot;
    if (m_SearchValid == 0) {
      m_SearchPos = m_FrontPos;
      firstSlot = m_OldestSlot;
    }
    while (!slotIsOver(m_Queue.order[m_SearchPos])) {
      m_SearchValid = 0;
      if (m_SearchPos == m_BackPos) return none;
      firstSlot = ringAfter(m_Queue.order[m_SearchPos]);
      const int next = std::max(1, 3 * ringSteps(m_FrontPos, m_SearchPos));
      m_SearchPos = ringAfter(m_FrontPos, std::min(next, ringSteps(m_FrontPos, m_BackPos)));
    }
    m_SearchSlot = bisectRing(firstSlot, m_Queue.order[m_SearchPos], slotIsOver);
    const int distance = distanceOf(m_SearchSlot);
    m_SearchValid = distance + 1;
    return distance;
  }
  void forgetSearch() { m_SearchValid = 0; }

  // The entries from the front: how many there are, and how far into the window each lies.
  int entries() const { return ringSteps(m_FrontPos, m_BackPos) + 1; }
  int distanceOfEntry(int k) const { return distanceOf(m_Queue.order[ringAfter(m_FrontPos, k)]); }

  // The distance of the window's largest sample.
  int peak() const { return distanceOfEntry(0); }

 private:
  static constexpr int kClockMask = 32767;

  // The queue's slots and positions both lie on rings.
  static int wrapped(int index) { return index < kLimiterMaxDelay ? index : index - kLimiterMaxDelay; }
  static int ringAfter(int index, int steps = 1) { return wrapped(index + steps); }
  static int ringSteps(int from, int to) { return to >= from ? to - from : to - from + kLimiterMaxDelay; }

  // Bisects first..last for the first index that passes the test; `last` is known to.
  template <class Test>
  static int bisectRing(int first, int last, Test passes) {
    int low = first, high = first + ringSteps(first, last);  // not wrapped, which shortens every round
    while (low != high) {
      const int middle = (low + high) >> 1;
      if (passes(wrapped(middle)))
        high = middle;
      else
        low = middle + 1;
    }
    return wrapped(low);
  }

  // Where the values fall from the front to the back, those above a new sample are the entries ahead of the
  // first that it matches or exceeds: counting them, four at a time and with no jump that depends on the
  // values, finds the same entry as the bisection. Most pushes drop one or two entries of a short queue,
  // where the bisection's jumps would go either way. The back entry, the sample before, is below a rising
  // sample and is left out: its value was stored one push ago, and a wide load over that narrow store would
  // wait for it to reach the cache. The loads run back from the entry before it, in the ring's second copy
  // where that keeps them in the array.
  static constexpr int kCountedEntries = 32;
  int entriesAbove(int entries, float value) const {
    using simd::Float4, simd::Int4;
    const Float4 level = simd::broadcast<Float4>(value);
    const int ahead = entries - 1;
    int back = m_FrontPos + ahead;
    back += back < kLimiterMaxDelay ? kLimiterMaxDelay : 0;
    Int4 above{}, stepsBack{4, 3, 2, 1};
    for (int k = 0; k < ahead; k += 4, stepsBack += 4) {
      const Float4 values = simd::load<Float4>(&m_Values[back - 4 - k]);
      above += (values > level) & (stepsBack <= ahead);  // -1 for each entry above
    }
    return -(above[0] + above[1] + above[2] + above[3]);
  }

  // Each value is kept twice, a ring's length apart, so that any run of entries lies in one piece.
  void setValue(int position, float value) {
    m_Values[position] = m_Values[position + kLimiterMaxDelay] = value;
  }

  int distanceOf(int slot) const { return (m_Queue.times[slot] - m_Clock) & kClockMask; }

  vyn_hardlimiter_queue& m_Queue;
  int m_OldestSlot, m_TailSlot, m_FrontPos, m_BackPos, m_Clock;
  // The oldest slot's time stamp. No push writes that slot, since the window never fills the ring, so the
  // check of every push reads it here and need not wait to learn whether the last push's store was to it.
  int m_OldestTime;
  int m_SearchPos, m_SearchSlot, m_SearchValid;
  std::array<float, 2 * kLimiterMaxDelay> m_Values{};  // of the entries, by their positions
  bool m_Falling = true;  // the values never rise from the front to the back, so counting may stand in
};
