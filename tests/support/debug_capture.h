// Stands in for a debugger. Link vyn_debug_capture to use it.
#pragma once

#include <string>
#include <vector>

// Collects the debug output written while it lives: one entry a call, wide lines narrowed.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // The lines since the last call.
  std::vector<std::string> Take();

 private:
  std::vector<std::string> m_Lines;
};
