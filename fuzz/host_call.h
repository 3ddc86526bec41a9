// The input of the host-call fuzzer: one byte whose lowest bit chooses the technology, then calls.
#pragma once

#include <cstdint>

// The kinds that bring their arguments into range let random bytes reach past the library's checks.
enum class CallKind : uint16_t {
  SetInteger,     // parameter `a` to `b`
  SetInRange,     // parameter `a` to its `b`th published value
  SetText,        // parameter `a` to the payload
  SetRoomFile,    // the virtualiser's file to a valid one
  Get,            // parameter `a`, as an integer and as a symbol
  Init,           // `a` channels at `b` Hz
  InitUsual,      // the `a`th usual count at the `b`th usual rate
  Process,        // `a` frames; `b` chooses the channels and whether in place
  ProcessBlocks,  // 1 + `a` blocks of the technology's own size; `b` likewise
  Count
};

// Followed by its payload: a text, or the bits of samples that are played in a loop (noise if there are
// none).
struct HostCall {
  uint16_t kind;
  uint16_t payloadBytes;
  uint32_t a;
  uint32_t b;
};
