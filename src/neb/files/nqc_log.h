// The NQC reader's messages, which go to standard output and then to the debugger.
#pragma once

#include <cstdint>

// Formats as printf does, cut to 4095 characters. Answers 0.
int32_t nqc_log(const char* format, ...);
