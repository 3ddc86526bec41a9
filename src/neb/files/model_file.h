// What the readers of NQC and .zorcs files have in common.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// What a load does with the file.
inline constexpr uint32_t ZOR_NEB_APP_MODE_SHOW = 0;          // list it on standard output
inline constexpr uint32_t ZOR_NEB_APP_MODE_DUMP = 1;          // write its records as C source
inline constexpr uint32_t ZOR_NEB_APP_MODE_ROOM = 2;          // build one room's record
inline constexpr uint32_t ZOR_NEB_APP_MODE_HEADPHONE_EQ = 3;  // build one equaliser's record

// The index that selects no equaliser, and succeeds.
inline constexpr uint32_t kNoHeadphoneEq = UINT32_MAX;

// A whole record of zor_neb_records.h, header included, as 16-bit words. Empty if there is none.
using ModelRecord = std::vector<uint16_t>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads a whole file. ZOR_ERR_FILE_OPEN for what is not a readable regular file, ZOR_ERR_INVALID_FILE for one
// above `maxBytes`, ZOR_ERR_READ_FAILED if it ends early. Throws std::bad_alloc.
int32_t readModelFile(const char* path, uint64_t maxBytes, std::vector<uint8_t>& contents);
