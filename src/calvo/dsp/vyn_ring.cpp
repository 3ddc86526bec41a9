#include "vyn_ring.h"

#include <algorithm>

namespace {

// Cuts a block where it meets the end of the ring. Returns the position after it.
template <class Span, class Copy>
int inRunsOfRing(Span x, int position, Copy copy) {
  while (!x.empty()) {
    const int count = std::min(static_cast<int>(x.size()), kRingLength - position);
    copy(x.first(count), position);
    x = x.subspan(count);
    position = (position + count) % kRingLength;
  }
  return position;
}

}  // namespace

int vyn_ring_read(const Ring& ring, int position, Block to) {
  return inRunsOfRing(to, position,
                      [&](Block run, int at) { std::copy_n(&ring[at], run.size(), run.begin()); });
}

int vyn_ring_write(ConstBlock from, Ring& ring, int position) {
  return inRunsOfRing(from, position,
                      [&](ConstBlock run, int at) { std::copy(run.begin(), run.end(), &ring[at]); });
}
