/*
 * Formats each message once into a fixed stack buffer, so both outputs get the same, always
 * terminated text.
 */
#include "nqc_log.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "debug_output.h"

int32_t nqc_log(const char* format, ...) {
  std::array<char, 4096> text{};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  std::fputs(text.data(), stdout);
  writeDebugOutput(text.data());
  return 0;
}
