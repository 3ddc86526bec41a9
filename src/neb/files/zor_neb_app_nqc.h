// Lists, dumps and selects the models of an NQC file.
#pragma once

#include <cstdint>

#include "model_file.h"
#include "zor_neb.h"

// Runs one load mode, with filters shortened to suit `limits`. A selection goes by `uuidText` (8-4-4-4-12
// hexadecimal digits of either case) or, if that is null, by `index`; the first match wins, and *recordOut is
// written only then. Errors are those of readModelFile and of the parser, or
//   ZOR_ERR_INVALID_ARG       no match, a malformed UUID, or a file without any entry
//   ZOR_ERR_FILE_OPEN         the dump cannot be written
//   ZOR_ERR_BUFFER_TOO_SMALL  memory ran out
int32_t zor_neb_app_load_nqc(const char* path, uint32_t mode, const char* uuidText, uint32_t index,
                             ModelRecord* recordOut, const ZorNebConfig& limits);
