// Lists, dumps and selects the models of a .zorcs file, which is one serialised Zorcs message.
#pragma once

#include <cstdint>

#include "model_file.h"

// Runs one load mode on the tables for `sampleRate`. Rooms and equalisers are each numbered across all
// listening models. A selection goes by `uuidText`, compared exactly, or, if that is null, by `index`; the
// last match wins. No match for a room answers ZOR_OK and leaves *recordOut alone.
//   ZOR_ERR_FILE_OPEN         the file cannot be opened, or the dump cannot be written
//   ZOR_ERR_INVALID_FILE      it is no Zorcs message, or is larger than 64 MB
//   ZOR_ERR_WRONG_STATE       an entry to be built has no table for the rate, or one that is too short
//   ZOR_ERR_INVALID_ARG       no equaliser matches, and the index is not kNoHeadphoneEq
//   ZOR_ERR_BUFFER_TOO_SMALL  memory ran out
int32_t zor_neb_app_load_zorcs(const char* path, uint32_t mode, const char* uuidText, uint32_t index,
                               ModelRecord* recordOut, uint32_t sampleRate);
