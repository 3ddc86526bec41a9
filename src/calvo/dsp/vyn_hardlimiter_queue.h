// The limiter's lookahead queue: the running maxima of the window, oldest and largest first.
//
// Each sample of the window is pushed once, as the window's newest; the clock then moves on by one. An entry
// stays while no later sample is larger. The front is therefore the window's largest sample, and the entries
// behind it the largest of what comes after it, down to the newest sample at the back.
#pragma once

#include <algorithm>

#include "vyn_hardlimiter.h"

namespace limiter_queue {

inline constexpr int kClockMask = 32767;

// The queue's slots and positions both lie on rings.
inline int wrapped(int index) { return index < kLimiterMaxDelay ? index : index - kLimiterMaxDelay; }
inline int ringAfter(int index, int steps = 1) { return wrapped(index + steps); }
inline int ringSteps(int from, int to) { return to >= from ? to - from : to - from + kLimiterMaxDelay; }

// Bisects first..last for the first index that passes the test; `last` is known to.
template <class Test>
int bisectRing(int first, int last, Test passes) {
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

}  // namespace limiter_queue

// How far into the window the sample of a slot lies.
inline int vyn_hardlimiter_queue_distance(const vyn_hardlimiter_queue& queue, int slot) {
  return (queue.times[slot] - queue.clock) & limiter_queue::kClockMask;
}

// The distance of the window's largest sample.
inline int vyn_hardlimiter_queue_peak(const vyn_hardlimiter_queue& queue) {
  return vyn_hardlimiter_queue_distance(queue, queue.order[queue.frontPos]);
}

// A queue that was built for another window length shrinks to its newest entry.
inline void vyn_hardlimiter_sync_queue(vyn_hardlimiter_queue& queue, int length) {
  if (vyn_hardlimiter_queue_distance(queue, queue.tailSlot) == length - 2) return;
  queue.times[queue.tailSlot] = (queue.clock + length - 2) & limiter_queue::kClockMask;
  queue.oldestSlot = queue.searchSlot = queue.order[queue.backPos] = queue.tailSlot;
  queue.frontPos = queue.searchPos = queue.backPos;
  queue.searchValid = 0;
}

// Drops the sample that has left the window and enters the window's last.
inline void vyn_hardlimiter_queue_push(vyn_hardlimiter_queue& queue, ConstBlock window) {
  using namespace limiter_queue;
  if (vyn_hardlimiter_queue_distance(queue, queue.oldestSlot) == kClockMask) {
    if (queue.oldestSlot == queue.order[queue.frontPos]) queue.frontPos = ringAfter(queue.frontPos);
    queue.oldestSlot = ringAfter(queue.oldestSlot);
  }
  if (queue.searchValid > 0) --queue.searchValid;

  const int newest = static_cast<int>(window.size()) - 1;
  if (window[newest] > window[newest - 1]) {
    queue.backPos = bisectRing(queue.frontPos, queue.backPos, [&](int position) {
      return window[vyn_hardlimiter_queue_distance(queue, queue.order[position])] <= window[newest];
    });
    queue.tailSlot = ringAfter(queue.order[queue.backPos]);
    if (queue.searchValid > 0 &&
        ringSteps(queue.frontPos, queue.searchPos) > ringSteps(queue.frontPos, queue.backPos)) {
      queue.searchPos = queue.backPos;
      queue.searchSlot = queue.tailSlot;
      queue.searchValid = newest;
    }
  } else {
    queue.backPos = ringAfter(queue.backPos);
    queue.tailSlot = ringAfter(queue.tailSlot);
  }
  queue.order[queue.backPos] = queue.tailSlot;
  queue.times[queue.tailSlot] = (queue.clock + newest) & kClockMask;
}

// Moves the window on by one sample.
inline void vyn_hardlimiter_queue_tick(vyn_hardlimiter_queue& queue) {
  queue.clock = (queue.clock + 1) & limiter_queue::kClockMask;
}

// The distance of a sample that is `over`, or `none`. It tries the maxima in growing strides and bisects the
// slots before the first that is over: a near offender, though not always the nearest.
template <class Over>
int vyn_hardlimiter_queue_find(vyn_hardlimiter_queue& queue, int none, Over over) {
  using namespace limiter_queue;
  const auto slotIsOver = [&](int slot) { return over(vyn_hardlimiter_queue_distance(queue, slot)); };
  int firstSlot = queue.searchSlot;
  if (queue.searchValid == 0) {
    queue.searchPos = queue.frontPos;
    firstSlot = queue.oldestSlot;
  }
  while (!slotIsOver(queue.order[queue.searchPos])) {
    queue.searchValid = 0;
    if (queue.searchPos == queue.backPos) return none;
    firstSlot = ringAfter(queue.order[queue.searchPos]);
    const int next = std::max(1, 3 * ringSteps(queue.frontPos, queue.searchPos));
    queue.searchPos = ringAfter(queue.frontPos, std::min(next, ringSteps(queue.frontPos, queue.backPos)));
  }
  queue.searchSlot = bisectRing(firstSlot, queue.order[queue.searchPos], slotIsOver);
  const int distance = vyn_hardlimiter_queue_distance(queue, queue.searchSlot);
  queue.searchValid = distance + 1;
  return distance;
}
