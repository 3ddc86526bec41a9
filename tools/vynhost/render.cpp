#include "render.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <span>
#include <stdexcept>

#include "debug_lines.h"
#include "layout.h"
#include "parameters.h"
#include "sound_file.h"
#include "virtualiser_checks.h"
#include "wording.h"

namespace {

// A technology does not tell its delay. This outlasts the longest, with a room's response and its reverb.
constexpr size_t kFlushFrames = 8192;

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

  void deinterleave(std::span<const float> block, uint32_t fileChannels, const Routing& routing) {
    for (const VYNChannelNode& node : m_Nodes) {
      const std::vector<Feed>& feeds = routing.feeds[node.channel];
      for (size_t frame = 0; frame < m_Frames; ++frame) {
        const float* const fileFrame = &block[frame * fileChannels];
        if (feeds.size() == 1 && feeds[0].gain == 1) {
          node.data[frame] = fileFrame[feeds[0].fileChannel];
          continue;
        }
        float sum = 0;
        for (const Feed& feed : feeds) sum += feed.gain * fileFrame[feed.fileChannel];
        node.data[frame] = sum;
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

// The positions that the file's channel mask or layout states, or else the usual ones of its count; nothing
// when it states none and its count has no usual layout.
std::optional<std::vector<Position>> positionsOf(const SoundReader& reader, const std::string& fileName) {
  const std::vector<int> map = reader.channelMap();
  if (map.empty()) {
    std::vector<Position> usual = usualPositions(reader.channels());
    if (usual.empty()) return std::nullopt;
    return usual;
  }
  std::vector<Position> positions;
  for (const int entry : map) {
    if (entry == SF_CHANNEL_MAP_INVALID) {
      throw std::runtime_error(quoted(fileName) + " has " + counted(reader.channels(), "channel") +
                               ", more than its channel mask places");
    }
    positions.push_back(positionOfChannelMap(entry));
  }
  return positions;
}

// The ways in which the technology can take the file's channels, the first preferred.
std::vector<Routing> routesFor(const std::string& technology, const SoundReader& reader,
                               const std::string& fileName) {
  const uint32_t count = reader.channels();
  if (technology == "ZOR NEB") {
    // One channel is the centre, whatever the header says: a mono file may well state front left.
    if (count == 1) return routesForVirtualiser(std::array{Position::FrontCentre}, fileName);
    const auto positions = positionsOf(reader, fileName);
    if (!positions) {
      throw std::runtime_error(quoted(fileName) + " has " + counted(count, "channel") +
                               " and no channel mask; 'ZOR NEB' plays " + kPlayedLayouts +
                               ", which need 2, 5, 6, 8 or 12 channels without a mask");
    }
    return routesForVirtualiser(*positions, fileName);
  }
  // The speaker suite is a stereo effect, and with one channel it would pass the sound through untouched.
  if (technology != "VYN Calvo" || count == 2) return {routeUnchanged(count)};
  if (count == 1) return {routeMonoToBothSides()};
  const auto positions = positionsOf(reader, fileName);
  if (!positions) {
    throw std::runtime_error(
        quoted(fileName) + " has " + counted(count, "channel") +
        " and no channel mask; 'VYN Calvo' takes 1 or 2 channels, and folds more down to "
        "stereo by their mask, or without one in the layouts of 5, 6, 8 and 12 channels "
        "(5.0, 5.1, 7.1 and 7.1.4)");
  }
  const auto folded = routeFoldedToStereo(*positions);
  if (!folded) {
    throw std::runtime_error(quoted(fileName) +
                             " has a channel that its mask places nowhere, so it cannot be folded down to "
                             "stereo for 'VYN Calvo'");
  }
  return {*folded};
}

// Frames in the output, whose blocks run on until the flush is complete.
std::optional<uint64_t> outputFrames(std::optional<uint64_t> inputFrames, uint32_t blockFrames) {
  if (!inputFrames) return std::nullopt;
  const uint64_t blocks = (*inputFrames + kFlushFrames + blockFrames - 1) / blockFrames;
  return blocks * blockFrames;
}

void stream(IVYNDSP& technology, const Routing& routing, SoundReader& reader, StereoWriter& writer) {
  const std::string name = technology.GetName();
  const uint32_t frames = technology.GetBlockSize();
  const auto channels = static_cast<uint32_t>(routing.feeds.size());

  std::vector<float> fileBlock(size_t{frames} * reader.channels());
  std::vector<float> stereoBlock(size_t{frames} * StereoWriter::kChannels);
  // Only two outputs are written, but the virtualiser asks for a node for every channel.
  ChannelList in(channels, frames), out(channels, frames);

  size_t silence = 0;
  for (uint64_t position = 0; silence < kFlushFrames; position += frames) {
    silence += frames - reader.read(fileBlock);
    in.deinterleave(fileBlock, reader.channels(), routing);
    if (!technology.Process(in.head(), out.head(), frames)) {
      throw std::runtime_error(quoted(name) + " refused the block at frame " + std::to_string(position));
    }
    out.interleaveStereo(stereoBlock);
    writer.write(stereoBlock);
  }
}

}  // namespace

void render(const Library& library, const RenderJob& job) {
  checkOutputPath(job.output);
  SoundReader reader(job.input);
  if (const auto claimed = reader.claimedFrames()) {
    std::cerr << "vynhost: warning: " << quoted(job.input) << " holds " << reader.frames().value_or(0)
              << " frames, though its header claims " << *claimed << "; rendering the "
              << reader.frames().value_or(0) << '\n';
  }
  const std::vector<Routing> routes = routesFor(job.technology, reader, job.input);
  const auto channelsOf = [](const Routing& route) { return static_cast<uint32_t>(route.feeds.size()); };

  Library::Technology technology = library.create(job.technology);
  if (technology->GetBlockSize() == 0)
    throw std::runtime_error(quoted(job.technology) + " has no block size");
  const Session session{library,       job.technology,        channelsOf(routes.front()),
                        reader.rate(), routes.front().layout, job.input};
  if (!technology->Init(session.channels, reader.rate())) throw std::runtime_error(session.whyInitRefused());

  std::vector<Setting> settings;
  for (const std::string& text : job.settings) {
    const Setting setting = parseSetting(text);
    const VYNParamDesc& parameter = findParameter(*technology, setting.name);
    const DebugCapture capture;
    if (!trySetting(*technology, parameter, setting.value, true)) {
      throw std::runtime_error(session.whySettingRefused(*technology, parameter, setting, settings, capture));
    }
    settings.push_back(setting);
  }
  // A room may lack loudspeakers of the smallest layout and have them in a larger one: an 11.1 room has no
  // surround pair for 5.1, but has the side pair of its 7.1.
  const auto route = std::ranges::find_if(routes, [&](const Routing& candidate) {
    return session.playsSilence(settings, channelsOf(candidate));
  });
  if (route == routes.end()) throw std::runtime_error(session.whySilenceRefused(settings));
  const Routing& routing = *route;
  if (route != routes.begin()) {
    const DebugCapture quiet(true);
    technology = library.create(job.technology);
    bool taken = technology->Init(channelsOf(routing), reader.rate());
    for (const Setting& setting : settings)
      taken =
          taken && trySetting(*technology, findParameter(*technology, setting.name), setting.value, false);
    if (!taken) throw std::runtime_error(session.whySilenceRefused(settings));
  }

  if (const std::string& from = routing.foldedFrom; !from.empty()) {
    const bool lowFrequency = from[from.find('.') + 1] != '0';  // a mask has one low-frequency bit
    std::cerr << "vynhost: folding the " << from << " of " << quoted(job.input) << " down to stereo for "
              << quoted(job.technology) << (lowFrequency ? ", without its low-frequency channel" : "")
              << '\n';
  }
  StereoWriter writer(job.output, reader.rate(), outputFrames(reader.frames(), technology->GetBlockSize()));
  stream(*technology, routing, reader, writer);
  writer.commit();
  if (const uint64_t clipped = writer.clippedSamples(); clipped > 0) {
    std::cerr << "vynhost: warning: " << counted(clipped, "sample") << " beyond full scale"
              << " had to be held at full scale in " << quoted(job.output)
              << ", whose samples are whole numbers; a .wav output keeps them\n";
  }
}
