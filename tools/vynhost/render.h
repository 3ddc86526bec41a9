// Streams a sound file through a technology, in constant memory.
#pragma once

#include <string>
#include <vector>

#include "library.h"

struct RenderJob {
  std::string technology;
  std::string input;
  std::string output;                 // may be the input
  std::vector<std::string> settings;  // "NAME=VALUE", applied in order after Init
};

// The output is a two-channel file in the format that its extension names, longer than the input by the
// silence that flushes the technology. What can be checked is checked before the input is read or the
// first block is processed. After a failure there is no output, and a file that was in its place is as it
// was. "ZOR NEB" gets the file's channels in the order of its loudspeakers, "VYN Calvo" mono on both sides
// and more than two channels folded down to stereo.
void render(const Library& library, const RenderJob& job);
