// Ring delays of a fixed length.
#pragma once

#include <array>

#include "vyn_module.h"

// Positions lie in 0..kRingLength - 1; both functions return the position after the block.
inline constexpr int kRingLength = 224;
using Ring = std::array<float, kRingLength>;

int vyn_ring_read(const Ring& ring, int position, Block to);
int vyn_ring_write(ConstBlock from, Ring& ring, int position);
