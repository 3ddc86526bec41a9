// A host in a few lines. CreateTechnology goes through the exports, so a test that calls it links vyntech.
#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "signals.h"
#include "vyntech/vyntech.h"

struct TechnologyDeleter {
  void operator()(IVYNDSP* object) const { VYNTechDestroyProcess(object); }
};
using Technology = std::unique_ptr<IVYNDSP, TechnologyDeleter>;

// Throws if the library makes none.
inline Technology CreateTechnology(const char* name) {
  IVYNDSP* object = nullptr;
  if (!VYNTechCreateProcess(name, &object)) throw std::runtime_error(std::string("cannot create ") + name);
  return Technology(object);
}

// A channel list over the signals, numbered from 0 and starting at one frame; its head is data().
inline std::vector<VYNChannelNode> ChannelList(std::vector<Signal>& channels, size_t firstFrame = 0) {
  std::vector<VYNChannelNode> nodes(channels.size());
  for (uint32_t c = 0; c < nodes.size(); ++c)
    nodes[c] = {channels[c].data() + firstFrame, c, c + 1 < nodes.size() ? &nodes[c + 1] : nullptr};
  return nodes;
}

// Runs two or more channels of one length through, block by block, and gives output channels 0 and 1.
// Blocks have the technology's own size unless one is given; the last may be short. Throws if one is refused.
inline StereoSignal Render(IVYNDSP& technology, std::vector<Signal> input, size_t blockFrames = 0) {
  if (blockFrames == 0) blockFrames = technology.GetBlockSize();
  const size_t frames = input.at(0).size();
  std::vector<Signal> output(input.size(), Signal(frames));
  for (size_t at = 0; at < frames; at += blockFrames) {
    const auto count = static_cast<uint32_t>(std::min(blockFrames, frames - at));
    if (!technology.Process(ChannelList(input, at).data(), ChannelList(output, at).data(), count))
      throw std::runtime_error("block refused at frame " + std::to_string(at));
  }
  return {std::move(output.at(0)), std::move(output.at(1))};
}
