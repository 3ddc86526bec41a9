// The host's end of the library's debug output: it exports OutputDebugStringA and OutputDebugStringW.
#pragma once

// Sends the lines to standard error. Until this is called they are dropped.
void showDebugLines();
