// The file layer: turns the virtualiser's file parameters into room models and headphone equalisers.
//
// The current file and the three engine limits are process-wide and unguarded. Every selection, listing and
// dump reads the file again. Whatever it holds, the answer is a code of zor_result.h, and a refusal leaves
// the engine as it was.
#pragma once

#include <cstdint>

#include "zor_neb.h"

// Sets one ZOR_PARAM_NEB_APP_* parameter. Any other answers ZOR_WARN_NOT_APP_PARAM and is the engine's.
//
// `value` points at a text pointer (STR) or at an int32_t (I32), and is not read for a command (NUL); a null
// one is ZOR_ERR_INVALID_ARG. A path is cut to 255 characters and a UUID to 63. A selection goes to the
// engine through `table`, and answers as the engine does, or:
//   ZOR_ERR_FILE_OPEN         the path is no readable regular file, or the dump cannot be written
//   ZOR_ERR_INVALID_FILE      an NQC file of 4 GiB or more, or a .zorcs file above 64 MB or no Zorcs message
//   ZOR_ERR_READ_FAILED       the file gave fewer bytes than its size: it shrank, or a read failed
//   ZOR_ERR_INVALID_ARG       nothing has that index or UUID (headphone equaliser -1 keeps the current one)
//   ZOR_ERR_BUFFER_TOO_SMALL  memory ran out
//   another error             the file is damaged: see nqc_parser.h and zor_neb_app_zorcs.h
extern "C" int32_t zor_neb_app_set_param(ZorNebApiTable* table, uint32_t id, const void* value);

// What a new engine instance should have room for: the current limits, at the standard block size.
ZorNebConfig zor_neb_app_get_config();
