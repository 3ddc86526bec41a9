/*
 * Writes a block longer than the ring, then reads as many samples back: the newest kRingLength
 * return, oldest first, and then repeat.
 */
#include "vyn_ring.h"

#include <gmock/gmock.h>

#include "module_driver.h"

namespace {

TEST(Ring, WrapsAndKeepsTheNewestOfALongBlock) {
  const Signal x = Noise(300);
  Ring ring{};
  const int position = vyn_ring_write(x, ring, 200);
  EXPECT_EQ(position, 500 % kRingLength);
  Signal y(300);
  EXPECT_EQ(vyn_ring_read(ring, position, y), 800 % kRingLength);
  for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], x[300 - kRingLength + i % kRingLength]) << i;
}

}  // namespace
