/*
 * Builds filters, rooms and equalisers in memory and lays them out as the byte records that the
 * engine takes. Taps gives the same filter as floats, so a test can work out the expected sound
 * from the samples it sent. A record holds the UUID, the header words, the exponents and then the
 * samples.
 */
#include "neb_records.h"

#include <bit>
#include <cmath>

namespace {

void Append(std::vector<uint8_t>& bytes, uint64_t value, int width) {
  // Lowest byte first; a negative value widens to 64 bits and keeps its low bytes.
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
}

void AppendSamples(std::vector<uint8_t>& bytes, const TestFilter& filter) {
  for (const int16_t sample : filter.samples) Append(bytes, sample, 2);
}

}  // namespace

Signal TestFilter::Taps() const {
  Signal taps;
  // The exponent divides: 16384 with exponent 15 is 0.5.
  for (const int16_t sample : samples) taps.push_back(std::ldexp(static_cast<float>(sample), -exponent));
  return taps;
}

TestFilter NoiseFilter(size_t length, uint32_t seed, int16_t exponent) {
  TestFilter filter{{}, exponent};
  for (const float x : Noise(length, 32000, seed)) filter.samples.push_back(static_cast<int16_t>(x));
  return filter;
}

TestFilter HalfImpulseFilter(size_t length, size_t delay) {
  TestFilter filter{std::vector<int16_t>(length), 15};
  // A delay outside the filter throws.
  filter.samples.at(delay) = 16384;
  return filter;
}

std::vector<uint8_t> TestRoom::Record() const {
  std::vector<uint8_t> bytes(uuid.begin(), uuid.end());
  Append(bytes, mask, 4);
  Append(bytes, speakers.size(), 4);
  // The first filter's length stands for all, so the others must match it.
  Append(bytes, speakers.empty() ? 0 : speakers[0][0].samples.size(), 4);
  Append(bytes, rate, 4);
  Append(bytes, reverbGain, 4);
  Append(bytes, reverbCutoff, 4);
  for (const auto& ears : speakers) {
    for (const TestFilter& filter : ears) Append(bytes, filter.exponent, 2);
  }
  for (const auto& ears : speakers) {
    for (const TestFilter& filter : ears) AppendSamples(bytes, filter);
  }
  return bytes;
}

TestRoom NoiseRoom(uint32_t mask, size_t length) {
  TestRoom room;
  room.mask = mask;
  for (int i = 0; i < std::popcount(mask); ++i) {
    // Seeds 100, 101, 102 and so on give each ear its own noise.
    room.speakers.push_back(
        {NoiseFilter(length, 100 + 2 * i, 20 + i % 3), NoiseFilter(length, 101 + 2 * i, 21 + i % 2)});
  }
  return room;
}

std::vector<uint8_t> TestHeadphoneEq::Record() const {
  std::vector<uint8_t> bytes(uuid.begin(), uuid.end());
  Append(bytes, rate, 4);
  // The left ear's length is written for both.
  Append(bytes, left.samples.size(), 4);
  Append(bytes, left.exponent, 2);
  Append(bytes, right.exponent, 2);
  AppendSamples(bytes, left);
  AppendSamples(bytes, right);
  return bytes;
}
