// The debug log: printf-style lines, each behind "file(line): function " of the place that wrote it.
#pragma once

#include <cstdarg>
#include <cstdint>

// The printers add no newline and keep no state, so any thread may call them. A line has room for 16383
// characters; a message that does not fit is dropped and leaves the prefix alone. A line of up to 511
// characters is formatted in 512 on the stack and allocates nothing; only a longer one takes its room from
// the heap. Where a receiver may be missing (see debug_output.h), a line that no one receives is not
// formatted.
struct VYNDebugTrace {
  [[gnu::format(printf, 2, 3)]] static void Print(const VYNDebugTrace* site, const char* format, ...);
  static void PrintV(const VYNDebugTrace* site, const char* format, va_list arguments);
  static void PrintWide(const VYNDebugTrace* site, const wchar_t* format, ...);
  static void PrintWideV(const VYNDebugTrace* site, const wchar_t* format, va_list arguments);

  const char* file;  // the unit's bare name: no folder, no extension
  int32_t line;
  const char* function;  // "Class::Method"
};
