/*
 * Defines the two Windows debug output functions, which append their text to the living
 * DebugCapture through one shared pointer and drop it when there is none.
 */
#include "debug_capture.h"

#include <cwchar>
#include <utility>

namespace {
std::vector<std::string>* sink = nullptr;
}  // namespace

DebugCapture::DebugCapture() { sink = &m_Lines; }
DebugCapture::~DebugCapture() { sink = nullptr; }

std::vector<std::string> DebugCapture::Take() { return std::exchange(m_Lines, {}); }

extern "C" [[gnu::visibility("default")]] void OutputDebugStringA(const char* text) {
  if (sink) sink->emplace_back(text);
}

extern "C" [[gnu::visibility("default")]] void OutputDebugStringW(const wchar_t* text) {
  if (sink) sink->emplace_back(text, text + std::wcslen(text));
}
