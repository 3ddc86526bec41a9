#include "VYNDebugTrace.h"

#include <array>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>

#include "debug_output.h"

namespace {

constexpr size_t kLineCapacity = 16384;  // the terminator included
// Room on the stack for the lines that the library writes, which are short. Audio threads may have small
// stacks; only a longer line takes its room, of kLineCapacity, from the heap.
constexpr size_t kStackLineCapacity = 512;

int formatInto(char* to, size_t room, const char* format, va_list arguments) {
  return std::vsnprintf(to, room, format, arguments);
}

int formatInto(wchar_t* to, size_t room, const wchar_t* format, va_list arguments) {
  return std::vswprintf(to, room, format, arguments);
}

template <class Char>
bool received() {
  return std::is_same_v<Char, char> ? narrowDebugOutputReceived() : wideDebugOutputReceived();
}

// The prefix and then the message, or the prefix alone if the message does not fit. Answers whether it did.
template <class Char>
bool formatLine(std::span<Char> line, const VYNDebugTrace& site, const Char* format, va_list arguments) {
  std::array<char, sizeof "(-2147483648): "> lineNumber;
  std::snprintf(lineNumber.data(), lineNumber.size(), "(%d): ", site.line);

  // The prefix is widened here because the C library may allocate when it converts a text. A prefix that is
  // cut leaves no room for a message: the line has not fitted, even with an empty one.
  size_t prefixLength = 0;
  bool prefixWhole = true;
  for (const char* piece : std::array<const char*, 4>{site.file, lineNumber.data(), site.function, " "}) {
    const std::string_view text(piece);
    const std::string_view kept = text.substr(0, line.size() - 1 - prefixLength);
    prefixWhole = prefixWhole && kept.size() == text.size();
    for (const char c : kept) line[prefixLength++] = static_cast<Char>(static_cast<unsigned char>(c));
  }

  const size_t room = line.size() - prefixLength;
  const int length = formatInto(&line[prefixLength], room, format, arguments);
  const bool fits = prefixWhole && length >= 0 && static_cast<size_t>(length) < room;
  if (!fits) line[prefixLength] = 0;
  return fits;
}

template <class Char>
void printLine(const VYNDebugTrace& site, const Char* format, va_list arguments) {
  if (!received<Char>()) return;

  std::array<Char, kStackLineCapacity> shortLine;
  va_list firstTry;
  va_copy(firstTry, arguments);
  const bool fits = formatLine<Char>(shortLine, site, format, firstTry);
  va_end(firstTry);
  if (fits) {
    writeDebugOutput(shortLine.data());
    return;
  }

  // Without the memory for a long line, its message is dropped as if it had not fitted.
  const std::unique_ptr<Char[]> longLine(new (std::nothrow) Char[kLineCapacity]);
  if (longLine != nullptr) formatLine<Char>({longLine.get(), kLineCapacity}, site, format, arguments);
  writeDebugOutput(longLine != nullptr ? longLine.get() : shortLine.data());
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
