// Result codes and the allocation callback: all that signal-processing modules need of the framework.
#pragma once

#include <cstdint>

inline constexpr int32_t VYN_OK = 0;
inline constexpr int32_t VYN_ERR_NO_MEMORY = -997;  // also: an output record is too small
inline constexpr int32_t VYN_ERR_NOT_FOUND = -998;  // no coefficient table for the sample rate
inline constexpr int32_t VYN_ERR_INVALID = -999;    // an unsupported rate, format, mode or block
inline constexpr int32_t VYN_ERR_RANGE = -1000;     // a value or an index out of range
inline constexpr int32_t VYN_ERR_NO_BANDS = -1001;  // a parametric design without bands

// Gives `size` bytes of no particular alignment, or null. They are never freed on their own: they live as
// long as the owner of `context`. `reserved` is 0.
using VYNAllocFn = void* (*)(uint32_t size, uint64_t reserved, void* context);
