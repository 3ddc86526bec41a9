// The records in which room models, headphone equalisers and whole settings reach the engine.
//
// They are little-endian and have no gaps. A stored sample s of a filter with exponent e stands for
// s * 2^-e. The engine copies what it keeps, and reads a record at any alignment.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little);

using ZorUuid = std::array<uint8_t, 16>;

// A record with an exponent beyond plus or minus this is refused.
inline constexpr int kMaxFilterExponent = 30;

// Followed by int16_t exponents[channelCount][2] and int16_t samples[channelCount][2][filterLength]:
// loudspeakers in the order of their mask bits, the left ear before the right.
struct ZorNebRoomModelRecord {
  ZorUuid uuid;
  uint32_t channelMask;
  uint32_t channelCount;
  int32_t filterLength;
  uint32_t sampleRate;
  int32_t reverbGain;     // 65536 is 1.0
  uint32_t reverbCutoff;  // Hz
};
static_assert(sizeof(ZorNebRoomModelRecord) == 40);

// Followed by int16_t samples[2][filterLength], left before right. A length of 0 means no equaliser.
struct ZorNebHeadphoneEqRecord {
  ZorUuid uuid;
  uint32_t sampleRate;
  uint32_t filterLength;
  int16_t exponentLeft;
  int16_t exponentRight;
};
static_assert(sizeof(ZorNebHeadphoneEqRecord) == 28);

// Bytes of a whole record. UINT64_MAX where even 64 bits cannot count them.
constexpr uint64_t roomModelRecordSize(uint32_t channelCount, uint32_t filterLength) {
  constexpr uint64_t kPairBytes = 2 * sizeof(int16_t);
  const uint64_t pairs = channelCount * (uint64_t{filterLength} + 1);
  if (pairs > (UINT64_MAX - sizeof(ZorNebRoomModelRecord)) / kPairBytes) return UINT64_MAX;
  return sizeof(ZorNebRoomModelRecord) + kPairBytes * pairs;
}

constexpr uint64_t headphoneEqRecordSize(uint32_t filterLength) {
  return sizeof(ZorNebHeadphoneEqRecord) + 2 * sizeof(int16_t) * uint64_t{filterLength};
}

// The value of ZOR_PARAM_NEB_CONFIG_BIN, with the defaults. Switches are 0 or 1.
struct ZorNebEngineConfig {
  uint32_t downmixMode = 0;
  uint32_t superStereoMode = 0;  // 0 off, 1 front, 2 wide
  int32_t gain = 0;              // kZorNebLeastGain..kZorNebMostGain thousandths of a dB
  uint32_t bypassReverb = 0;
  uint32_t bypassConvolution = 0;
  uint32_t bypassHeadphoneEq = 1;
  uint32_t limiter = 1;
  // Centre and side of the front mode, then of the wide one, each 0..10000.
  std::array<uint32_t, 4> superStereoCoef{3000, 9540, 5000, 5000};

  bool operator==(const ZorNebEngineConfig&) const = default;
};
static_assert(sizeof(ZorNebEngineConfig) == 44);
