/*
 * Hands diagnostic text to the system on Windows, and elsewhere to functions that the host may
 * have defined.
 */
#include "debug_output.h"

#ifdef _WIN32

#include <windows.h>

void writeDebugOutput(const char* text) { OutputDebugStringA(text); }
void writeDebugOutput(const wchar_t* text) { OutputDebugStringW(text); }

bool narrowDebugOutputReceived() { return true; }
bool wideDebugOutputReceived() { return true; }

#else

extern "C" {
// Weak, so the library links without a definition; the address is then null, which is why both
// writers test it before the call.
[[gnu::weak, gnu::visibility("default")]] void OutputDebugStringA(const char* text);
[[gnu::weak, gnu::visibility("default")]] void OutputDebugStringW(const wchar_t* text);
}

void writeDebugOutput(const char* text) {
  if (OutputDebugStringA) OutputDebugStringA(text);
}

void writeDebugOutput(const wchar_t* text) {
  if (OutputDebugStringW) OutputDebugStringW(text);
}

bool narrowDebugOutputReceived() { return OutputDebugStringA != nullptr; }
bool wideDebugOutputReceived() { return OutputDebugStringW != nullptr; }

#endif
