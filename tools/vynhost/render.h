// Streams a sound file through a technology, in constant memory.
#pragma once

#include <vyntech/vyntech.h>

#include <string>
#include <vector>

struct RenderJob {
  std::string input;
  std::string output;                 // may be the input
  std::vector<std::string> settings;  // "NAME=VALUE", applied in order after Init
};

// The output is a two-channel float WAV file, longer than the input by the silence that flushes the
// technology. After a failure there is no output, and a file that was in its place is as it was.
void render(IVYNDSP& technology, const RenderJob& job);
