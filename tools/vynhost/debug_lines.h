// The host's end of the library's debug output: it exports OutputDebugStringA and OutputDebugStringW.
// The lines are how a host learns the library's result codes and versions.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Sends the lines to standard error, each ending its own line. Until this is called they are dropped.
void showDebugLines();

// Keeps the lines that arrive while it lives; with `quiet`, they are not shown either. One at a time.
class DebugCapture {
 public:
  explicit DebugCapture(bool quiet = false);
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::vector<std::string>& lines() const { return m_Lines; }

  // The code at the end of the last line that reports a refused setting ("... set NOT to VALUE, CODE").
  std::optional<int> refusalCode() const;

 private:
  std::vector<std::string> m_Lines;
};

// While it lives, what the library prints to standard output itself (as it does when it cannot load a room
// file) goes where its debug lines go, so that the host's standard output holds only what the host prints.
class LibraryOutputDiverted {
 public:
  LibraryOutputDiverted();
  ~LibraryOutputDiverted();
  LibraryOutputDiverted(const LibraryOutputDiverted&) = delete;
  LibraryOutputDiverted& operator=(const LibraryOutputDiverted&) = delete;

 private:
  int m_Saved = -1;  // the host's standard output
};
