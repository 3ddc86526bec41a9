#include "debug_lines.h"

#include <cstdio>

namespace {
bool shown = false;
}  // namespace

void showDebugLines() { shown = true; }

extern "C" [[gnu::visibility("default")]] void OutputDebugStringA(const char* text) {
  if (shown) std::fputs(text, stderr);
}

extern "C" [[gnu::visibility("default")]] void OutputDebugStringW(const wchar_t* text) {
  if (!shown) return;
  // Character by character, since "%ls" gives up on a whole line for one that the locale lacks.
  for (; *text; ++text) std::fputc(*text > 0 && *text < 0x80 ? static_cast<int>(*text) : '?', stderr);
}
