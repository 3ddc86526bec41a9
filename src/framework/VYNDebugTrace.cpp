#include "VYNDebugTrace.h"

#include <array>
#include <cstdio>
#include <cwchar>
#include <string_view>

#include "debug_output.h"

namespace {

constexpr size_t kLineCapacity = 16384;  // the terminator included

int formatInto(char* to, size_t room, const char* format, va_list arguments) {
  return std::vsnprintf(to, room, format, arguments);
}

int formatInto(wchar_t* to, size_t room, const wchar_t* format, va_list arguments) {
  return std::vswprintf(to, room, format, arguments);
}

template <class Char>
void printLine(const VYNDebugTrace& site, const Char* format, va_list arguments) {
  std::array<char, sizeof "(-2147483648): "> lineNumber{};
  std::snprintf(lineNumber.data(), lineNumber.size(), "(%d): ", site.line);

  // The prefix is widened here because the C library may allocate when it converts a text.
  std::array<Char, kLineCapacity> line{};
  size_t prefixLength = 0;
  for (const char* piece : std::array<const char*, 4>{site.file, lineNumber.data(), site.function, " "})
    for (const char c : std::string_view(piece).substr(0, line.size() - 1 - prefixLength))
      line[prefixLength++] = static_cast<Char>(static_cast<unsigned char>(c));

  const size_t room = line.size() - prefixLength;
  const int length = formatInto(&line[prefixLength], room, format, arguments);
  if (length < 0 || static_cast<size_t>(length) >= room) line[prefixLength] = 0;
  writeDebugOutput(line.data());
}

}  // namespace

void VYNDebugTrace::Print(const VYNDebugTrace* site, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintV(site, format, arguments);
  va_end(arguments);
}

void VYNDebugTrace::PrintV(const VYNDebugTrace* site, const char* format, va_list arguments) {
  printLine(*site, format, arguments);
}

void VYNDebugTrace::PrintWide(const VYNDebugTrace* site, const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintWideV(site, format, arguments);
  va_end(arguments);
}

void VYNDebugTrace::PrintWideV(const VYNDebugTrace* site, const wchar_t* format, va_list arguments) {
  printLine(*site, format, arguments);
}
