// Where diagnostics go: OutputDebugStringA and OutputDebugStringW.
//
// On Windows these are the system's. Elsewhere a host may define and export two C functions of those
// names; if it does not, the lines go nowhere, as they do on Windows with no debugger attached.
#pragma once

void writeDebugOutput(const char* text);
void writeDebugOutput(const wchar_t* text);

// Whether a line of that width reaches anyone: on Windows always, elsewhere only if the host defined its
// receiver. A line that reaches no one need not be formatted.
bool narrowDebugOutputReceived();
bool wideDebugOutputReceived();
