#include "debug_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool shown = false;
bool quieted = false;
std::vector<std::string>* captured = nullptr;

bool wanted() { return captured || (shown && !quieted); }

// Some of the library's lines lack their newline, and would run into the next.
void keep(const char* line) {
  if (captured) captured->emplace_back(line);
  if (!shown || quieted) return;
  std::fputs(line, stderr);
  const size_t length = std::strlen(line);
  if (length == 0 || line[length - 1] != '\n') std::fputc('\n', stderr);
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

LibraryOutputDiverted::LibraryOutputDiverted() {
  std::fflush(stdout);
  const int target =
      shown && !quieted ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : open("/dev/null", O_WRONLY | O_CLOEXEC);
  m_Saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (target < 0 || m_Saved < 0 || dup2(target, STDOUT_FILENO) < 0) {
    // Then the library's lines reach standard output, as they would without a host that minds.
    if (m_Saved >= 0) close(m_Saved);
    m_Saved = -1;
  }
  if (target >= 0) close(target);
}

LibraryOutputDiverted::~LibraryOutputDiverted() {
  if (m_Saved < 0) return;
  std::fflush(stdout);
  dup2(m_Saved, STDOUT_FILENO);
  close(m_Saved);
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
