#include "debug_lines.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool shown = false;
bool quieted = false;
std::vector<std::string>* captured = nullptr;

bool wanted() { return captured || (shown && !quieted); }

void keep(const char* line) {
  if (captured) captured->emplace_back(line);
  if (shown && !quieted) std::fputs(line, stderr);
}

}  // namespace

void showDebugLines() { shown = true; }

DebugCapture::DebugCapture(bool quiet) {
  captured = &m_Lines;
  quieted = quiet;
}

DebugCapture::~DebugCapture() {
  captured = nullptr;
  quieted = false;
}

std::optional<int> DebugCapture::refusalCode() const {
  constexpr std::string_view kRefused = " set NOT to ";
  for (size_t i = m_Lines.size(); i-- > 0;) {
    const std::string& line = m_Lines[i];
    const size_t at = line.find(kRefused);
    const size_t comma = line.find(", ", at);
    if (at == std::string::npos || comma == std::string::npos) continue;
    return std::atoi(line.c_str() + comma + 2);
  }
  return std::nullopt;
}

extern "C" [[gnu::visibility("default")]] void OutputDebugStringA(const char* text) {
  if (wanted()) keep(text);
}

extern "C" [[gnu::visibility("default")]] void OutputDebugStringW(const wchar_t* text) {
  if (!wanted()) return;
  // Character by character, since "%ls" gives up on a whole line for one that the locale lacks.
  std::string narrow;
  for (; *text; ++text) narrow += *text > 0 && *text < 0x80 ? static_cast<char>(*text) : '?';
  keep(narrow.c_str());
}
