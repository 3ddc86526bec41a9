// The one way in for bytes of a model file: little-endian values, read in order and never past the end.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// A read that does not fit gives zeros or an empty span and is remembered, so a run of reads needs one check.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : m_Rest(bytes) {}

  bool overran() const { return m_Overran; }
  bool atEnd() const { return m_Rest.empty(); }

  std::span<const uint8_t> take(uint64_t count) {
    if (count > m_Rest.size()) {
      m_Overran = true;
      m_Rest = {};
      return {};
    }
    const std::span<const uint8_t> taken = m_Rest.first(count);
    m_Rest = m_Rest.subspan(count);
    return taken;
  }

  template <size_t Count>
  std::array<uint8_t, Count> array() {
    std::array<uint8_t, Count> copy{};
    const std::span<const uint8_t> taken = take(Count);
    std::copy(taken.begin(), taken.end(), copy.begin());
    return copy;
  }

  uint16_t u16() { return static_cast<uint16_t>(number(sizeof(uint16_t))); }
  uint32_t u32() { return number(sizeof(uint32_t)); }

  // Seven bits a byte, for as long as the top bit is set, in at most ten bytes.
  uint64_t varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint64_t byte = number(1);
      value |= (byte & 0x7f) << shift;
      if (byte < 0x80) break;
    }
    return value;
  }

 private:
  uint32_t number(size_t width) {
    uint32_t value = 0;
    int shift = 0;
    for (const uint32_t byte : take(width)) {
      value |= byte << shift;
      shift += 8;
    }
    return value;
  }

  std::span<const uint8_t> m_Rest;
  bool m_Overran = false;
};
