#include "render.h"

#include <cstdint>
#include <numeric>
#include <span>
#include <stdexcept>

#include "parameters.h"
#include "sound_file.h"

namespace {

// A technology does not tell its delay. This outlasts the longest, with a room's response and its reverb.
constexpr size_t kFlushFrames = 8192;

// For each channel index of the technology, the channel of the file that feeds it.
std::vector<uint32_t> fileChannelsFor(const std::string& technology, uint32_t channels) {
  // WAV order is left, right, centre, low frequency, rear pair, side pair; the virtualiser wants the centre
  // first.
  if (technology == "ZOR NEB") {
    if (channels == 5) return {2, 0, 1, 3, 4};           // C L R Ls Rs
    if (channels == 6) return {2, 0, 1, 4, 5, 3};        // C L R Ls Rs LFE
    if (channels == 8) return {2, 0, 1, 3, 6, 7, 4, 5};  // C L R LFE, side pair, rear pair
  }
  std::vector<uint32_t> unchanged(channels);
  std::iota(unchanged.begin(), unchanged.end(), 0);
  return unchanged;
}

// One block of planar samples, with the list of nodes by which a technology reaches them.
class ChannelList {
 public:
  ChannelList(uint32_t channels, size_t frames)
      : m_Frames(frames), m_Samples(channels * frames), m_Nodes(channels) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
      m_Nodes[channel] = {&m_Samples[channel * frames], channel,
                          channel + 1 < channels ? &m_Nodes[channel + 1] : nullptr};
    }
  }
  ChannelList(const ChannelList&) = delete;
  ChannelList& operator=(const ChannelList&) = delete;

  VYNChannelNode* head() { return m_Nodes.data(); }

  void deinterleave(std::span<const float> block, std::span<const uint32_t> fileChannels) {
    for (const VYNChannelNode& node : m_Nodes) {
      for (size_t frame = 0; frame < m_Frames; ++frame) {
        node.data[frame] = block[frame * m_Nodes.size() + fileChannels[node.channel]];
      }
    }
  }

  // A single channel goes to both sides.
  void interleaveStereo(std::span<float> block) const {
    const float* const left = m_Nodes[0].data;
    const float* const right = m_Nodes.size() > 1 ? m_Nodes[1].data : left;
    for (size_t frame = 0; frame < m_Frames; ++frame) {
      block[2 * frame] = left[frame];
      block[2 * frame + 1] = right[frame];
    }
  }

 private:
  size_t m_Frames;
  std::vector<float> m_Samples;
  std::vector<VYNChannelNode> m_Nodes;
};

void stream(IVYNDSP& technology, SoundReader& reader, StereoWriter& writer) {
  const std::string name = technology.GetName();
  const uint32_t frames = technology.GetBlockSize();
  if (frames == 0) throw std::runtime_error("'" + name + "' has no block size");

  const std::vector<uint32_t> fileChannels = fileChannelsFor(name, reader.channels());
  std::vector<float> fileBlock(size_t{frames} * reader.channels());
  std::vector<float> stereoBlock(size_t{frames} * StereoWriter::kChannels);
  // Only two outputs are written, but the virtualiser asks for a node for every channel.
  ChannelList in(reader.channels(), frames), out(reader.channels(), frames);

  size_t silence = 0;
  for (uint64_t position = 0; silence < kFlushFrames; position += frames) {
    silence += frames - reader.read(fileBlock);
    in.deinterleave(fileBlock, fileChannels);
    if (!technology.Process(in.head(), out.head(), frames)) {
      throw std::runtime_error("'" + name + "' refused the block at frame " + std::to_string(position));
    }
    out.interleaveStereo(stereoBlock);
    writer.write(stereoBlock);
  }
}

}  // namespace

void render(IVYNDSP& technology, const RenderJob& job) {
  SoundReader reader(job.input);
  if (!technology.Init(reader.channels(), reader.rate())) {
    throw std::runtime_error("'" + std::string(technology.GetName()) + "' refused " +
                             std::to_string(reader.channels()) + " channels at a sample rate of " +
                             std::to_string(reader.rate()) + " Hz");
  }
  for (const std::string& setting : job.settings) applySetting(technology, setting);

  StereoWriter writer(job.output, reader.rate());
  stream(technology, reader, writer);
  writer.commit();
}
