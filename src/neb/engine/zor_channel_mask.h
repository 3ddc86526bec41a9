// The engine's channel masks. Channels and room filters come in the order of their bits, lowest first.
#pragma once

#include <cstdint>

inline constexpr int kCentreBit = 0;
inline constexpr int kLeftBit = 1;
inline constexpr int kRightBit = 2;
inline constexpr int kLeftSurroundBit = 3;  // of 5.0 and 5.1
inline constexpr int kRightSurroundBit = 4;
inline constexpr int kLfeBit = 5;
inline constexpr int kLeftSurround71Bit = 7;  // where 7.1 has that pair
inline constexpr int kRightSurround71Bit = 8;
inline constexpr int kSecondLfeBit = 16;

inline constexpr uint32_t kStereoMask = 0x6;
inline constexpr uint32_t kFiveZeroMask = 0x1F;
inline constexpr uint32_t kFiveOneMask = 0x3F;
inline constexpr uint32_t kSevenOneMask = 0x7A7;
inline constexpr uint32_t kElevenOneMask = 0x180A7A7;
