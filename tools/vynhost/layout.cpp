/*
 * Turns the positions of a file's channels into a Routing, which lists for each output channel the
 * file channels that feed it and their gains. Positions come from a libsndfile channel map, a mask
 * or a bare channel count. For the virtualiser, every layout in a fixed table is tried: each
 * position is translated to loudspeakers, and one position without a place rules the layout out.
 * The stereo fold-down uses its own table of sides and gains instead. A layout that does not fit
 * is an empty optional; an exception is thrown only when none fits.
 */
#include "layout.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>

#include "wording.h"

namespace {

// The loudspeakers of the virtualiser's layouts. Its 5.0 and 5.1 have one surround pair, its 7.1 a side pair
// and a rear pair, and its 12 channels add two pairs above: the front one, then the rear one.
enum class Speaker {
  Centre,
  Left,
  Right,
  SurroundLeft,
  SurroundRight,
  LowFrequency,
  SideLeft,
  SideRight,
  RearLeft,
  RearRight,
  TopFrontLeft,
  TopFrontRight,
  TopRearLeft,
  TopRearRight,
};

struct Layout {
  const char* name;
  // The index here becomes the index in Routing::feeds, and it differs between layouts:
  // LowFrequency is channel 5 in 5.1 but channel 3 in 7.1.
  std::vector<Speaker> speakers;  // in the order of the technology's channels
};

using enum Speaker;
// Keep the smallest first and the largest last: routesForVirtualiser returns its routes in this
// order and takes the last entry as the one with the most places.
const std::array<Layout, 5>& layouts() {
  static const std::array<Layout, 5> kLayouts{{
      {"2.0", {Left, Right}},
      {"5.0", {Centre, Left, Right, SurroundLeft, SurroundRight}},
      {"5.1", {Centre, Left, Right, SurroundLeft, SurroundRight, LowFrequency}},
      {"7.1", {Centre, Left, Right, LowFrequency, SideLeft, SideRight, RearLeft, RearRight}},
      {"7.1.4",
       {Centre, Left, Right, LowFrequency, SideLeft, SideRight, RearLeft, RearRight, TopFrontLeft,
        TopFrontRight, TopRearLeft, TopRearRight}},
  }};
  return kLayouts;
}

// Half the power on each of two loudspeakers puts the sound between them.
constexpr float kBetweenTwo = 0.70710677f;

bool has(const Layout& layout, Speaker speaker) {
  return std::ranges::find(layout.speakers, speaker) != layout.speakers.end();
}

// Where a position plays in the layout, or nothing if the layout has no place for it. A single surround pair
// of the file, at the sides or at the back, plays on the layout's first pair around the listener.
std::optional<std::vector<Speaker>> place(Position position, const Layout& layout, bool twoSurroundPairs) {
  // True for 5.0 and 5.1 alone. For 2.0 the code below can still name a side or rear loudspeaker
  // that the layout lacks; routeInto finds that out and refuses.
  const bool surround = has(layout, SurroundLeft);
  const auto aside = [&](Speaker surroundSpeaker, Speaker side, Speaker rear,
                         bool atBack) -> std::optional<std::vector<Speaker>> {
    // A layout with one surround pair cannot keep two pairs of the file apart, so it is refused.
    // Otherwise a lone back pair goes to the sides in 7.1, and moves to the rear only when the
    // file has a side pair as well.
    if (surround) return twoSurroundPairs ? std::nullopt : std::optional(std::vector{surroundSpeaker});
    return std::vector{atBack && twoSurroundPairs ? rear : side};
  };
  using enum Position;
  // Names shared by both enums, such as SideLeft, mean the Position here, since the inner using
  // declaration hides the outer one. The loudspeaker of the same name has to be written with
  // Speaker:: in front.
  switch (position) {
    case FrontLeft:
      return std::vector{Left};
    case FrontRight:
      return std::vector{Right};
    case FrontCentre:
      return std::vector{Centre};
    case LowFrequency:
      return std::vector{Speaker::LowFrequency};
    case FrontLeftOfCentre:
      return std::vector{Left, Centre};
    case FrontRightOfCentre:
      return std::vector{Right, Centre};
    case SideLeft:
      return aside(SurroundLeft, Speaker::SideLeft, RearLeft, false);
    case SideRight:
      return aside(SurroundRight, Speaker::SideRight, RearRight, false);
    case BackLeft:
      return aside(SurroundLeft, Speaker::SideLeft, RearLeft, true);
    case BackRight:
      return aside(SurroundRight, Speaker::SideRight, RearRight, true);
    case BackCentre:
      // The rear pair is used even if the file has no other surround channel, unlike a lone back
      // pair, which goes to the sides.
      return surround ? std::vector{SurroundLeft, SurroundRight} : std::vector{RearLeft, RearRight};
    case TopFrontLeft:
      return std::vector{Speaker::TopFrontLeft};
    case TopFrontRight:
      return std::vector{Speaker::TopFrontRight};
    case TopBackLeft:
      return std::vector{TopRearLeft};
    case TopBackRight:
      return std::vector{TopRearRight};
    case TopCentre:
    case TopFrontCentre:
    case TopBackCentre:
    case Unknown:
      // No layout has these places, so a single such channel rules out all of them.
      return std::nullopt;
  }
  return std::nullopt;
}

// Builds the routing for one layout, or nothing as soon as one channel has no loudspeaker in it.
// An empty list of positions fits every layout and gives silence throughout.
std::optional<Routing> routeInto(const Layout& layout, std::span<const Position> positions) {
  const auto holds = [&](std::initializer_list<Position> any) {
    return std::ranges::any_of(positions, [&](Position p) { return std::ranges::find(any, p) != any.end(); });
  };
  using enum Position;
  // One channel of a pair is enough to count as that pair.
  const bool twoSurroundPairs = holds({SideLeft, SideRight}) && holds({BackLeft, BackRight});

  // Sized by the layout, not by the file, so that a loudspeaker without a source keeps an empty
  // list.
  Routing routing{layout.name, std::vector<std::vector<Feed>>(layout.speakers.size()), ""};
  for (uint32_t channel = 0; channel < positions.size(); ++channel) {
    const auto speakers = place(positions[channel], layout, twoSurroundPairs);
    if (!speakers) return std::nullopt;
    for (const Speaker speaker : *speakers) {
      const auto at = std::ranges::find(layout.speakers, speaker);
      // Catches a loudspeaker that place named without looking, such as Centre for 2.0.
      if (at == layout.speakers.end()) return std::nullopt;
      // Feeds add up: front left and front left of centre can both reach Left. In 5.1, front left
      // is file channel 0 but lands in feeds[1], because Centre comes first in the layout.
      routing.feeds[at - layout.speakers.begin()].push_back(
          {channel, speakers->size() > 1 ? kBetweenTwo : 1});
    }
  }
  return routing;
}

// The names follow the order of Position, so a change there must be made here too. Unknown has the
// value 18, just past the 18 names, and gives an empty string.
const char* nameOf(Position position) {
  constexpr std::array kNames{
      "front left",    "front right",          "front centre",          "low frequency",    "back left",
      "back right",    "front left of centre", "front right of centre", "back centre",      "side left",
      "side right",    "top centre",           "top front left",        "top front centre", "top front right",
      "top back left", "top back centre",      "top back right"};
  const auto index = static_cast<size_t>(position);
  return index < kNames.size() ? kNames[index] : "";
}

}  // namespace

// Written out by hand for the error message, so it has to be kept in step with layouts().
const char* const kPlayedLayouts = "2.0, 5.0, 5.1, 7.1 and 7.1.4";

Position positionOfChannelMap(int entry) {
  using enum Position;
  switch (entry) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
      return FrontLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
      return FrontRight;
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
      return FrontCentre;
    case SF_CHANNEL_MAP_LFE:
      return LowFrequency;
    case SF_CHANNEL_MAP_REAR_LEFT:
      return BackLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT:
      return BackRight;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
      return FrontLeftOfCentre;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
      return FrontRightOfCentre;
    case SF_CHANNEL_MAP_REAR_CENTER:
      return BackCentre;
    case SF_CHANNEL_MAP_SIDE_LEFT:
      return SideLeft;
    case SF_CHANNEL_MAP_SIDE_RIGHT:
      return SideRight;
    case SF_CHANNEL_MAP_TOP_CENTER:
      return TopCentre;
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
      return TopFrontLeft;
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
      return TopFrontCentre;
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
      return TopFrontRight;
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
      return TopBackLeft;
    case SF_CHANNEL_MAP_TOP_REAR_CENTER:
      return TopBackCentre;
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
      return TopBackRight;
    default:
      // Other entries, libsndfile's mono one among them, end up as a position that neither the
      // virtualiser's layouts nor the fold-down accept.
      return Unknown;
  }
}

std::vector<Position> positionsOfMask(uint32_t mask) {
  std::vector<Position> positions;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    // A bit above 17 has no named position but still stands for a channel. Dropping it would shift
    // the channels after it to the wrong place.
    positions.push_back(bit <= static_cast<uint32_t>(Position::TopBackRight) ? static_cast<Position>(bit)
                                                                             : Position::Unknown);
  }
  return positions;
}

// The order of the mask's bits is taken as the order of the file's channels.
std::vector<Position> usualPositions(uint32_t channels) {
  switch (channels) {
    case 2:
      return positionsOfMask(0x3);
    case 5:
      return positionsOfMask(0x37);  // 5.0
    case 6:
      return positionsOfMask(0x3F);  // 5.1
    case 8:
      return positionsOfMask(0x63F);  // 7.1
    case 12:
      // Bits 0 to 5, 9 and 10 as in 7.1, then 12, 14, 15 and 17 for the four corners above.
      return positionsOfMask(0x2D63F);  // 7.1.4
    default:
      return {};
  }
}

std::vector<Routing> routesForVirtualiser(std::span<const Position> positions, const std::string& fileName) {
  std::vector<Routing> routes;
  for (const Layout& layout : layouts()) {
    // A 5.1 file gets three routes: 5.1, 7.1 and 7.1.4. It has no place in 2.0, which lacks a
    // centre, nor in 5.0, which lacks the low-frequency channel.
    if (auto routing = routeInto(layout, positions)) routes.push_back(*std::move(routing));
  }
  if (!routes.empty()) return routes;
  const Layout& largest = layouts().back();
  // The first position that even the largest layout cannot play is the one to name. That layout
  // has no single surround pair, so the last argument makes no difference to it.
  const auto homeless =
      std::ranges::find_if(positions, [&](Position position) { return !place(position, largest, false); });
  const std::string what = homeless == positions.end() || *homeless == Position::Unknown
                               ? "a channel that its mask places nowhere"
                               : std::string("a channel at the ") + nameOf(*homeless);
  throw std::runtime_error(
      quoted(fileName) + " has " + what +
      ", and none of the layouts that 'ZOR NEB' plays has a place for it: " + kPlayedLayouts);
}

Routing routeUnchanged(uint32_t channels) {
  Routing routing{"", std::vector<std::vector<Feed>>(channels), ""};
  for (uint32_t channel = 0; channel < channels; ++channel) routing.feeds[channel] = {{channel, 1}};
  return routing;
}

// File channel 0 at full level in both lists.
Routing routeMonoToBothSides() { return {"", {{{0, 1}}, {{0, 1}}}, ""}; }

std::optional<Routing> routeFoldedToStereo(std::span<const Position> positions) {
  enum Side { kLeft, kRight, kBoth, kNeither };
  struct Fold {
    Side side;
    float gain;
  };
  const auto foldOf = [](Position position) -> std::optional<Fold> {
    using enum Position;
    switch (position) {
      case FrontLeft:
      case FrontLeftOfCentre:
        return Fold{kLeft, 1};
      case FrontRight:
      case FrontRightOfCentre:
        return Fold{kRight, 1};
      case BackLeft:
      case SideLeft:
      case TopFrontLeft:
      case TopBackLeft:
        return Fold{kLeft, kBetweenTwo};
      case BackRight:
      case SideRight:
      case TopFrontRight:
      case TopBackRight:
        return Fold{kRight, kBetweenTwo};
      case FrontCentre:
      case BackCentre:
      case TopCentre:
      case TopFrontCentre:
      case TopBackCentre:
        return Fold{kBoth, kBetweenTwo};
      case Position::LowFrequency:
        // A known position that is left out, unlike Unknown below, which makes the whole fold-down
        // fail.
        return Fold{kNeither, 0};
      case Unknown:
        return std::nullopt;
    }
    return std::nullopt;
  };

  // For a 5.1 file in mask order, feeds[0] gets channels 0, 2 and 4 at gains 1, 0.7071 and 0.7071,
  // which can add up to about 2.41 times full scale.
  Routing routing{"", std::vector<std::vector<Feed>>(2), layoutName(positions)};
  for (uint32_t channel = 0; channel < positions.size(); ++channel) {
    const auto fold = foldOf(positions[channel]);
    if (!fold) return std::nullopt;
    if (fold->side == kLeft || fold->side == kBoth) routing.feeds[0].push_back({channel, fold->gain});
    if (fold->side == kRight || fold->side == kBoth) routing.feeds[1].push_back({channel, fold->gain});
  }
  return routing;
}

std::string layoutName(std::span<const Position> positions) {
  using enum Position;
  const auto count = [&](std::initializer_list<Position> any) {
    return std::ranges::count_if(positions,
                                 [&](Position p) { return std::ranges::find(any, p) != any.end(); });
  };
  const auto low = count({Position::LowFrequency});
  const auto above = count(
      {TopCentre, TopFrontLeft, TopFrontCentre, TopFrontRight, TopBackLeft, TopBackCentre, TopBackRight});
  // Whatever is neither low-frequency nor above counts as around, Unknown included. Twelve
  // channels with one low and four above leave seven, hence "7.1.4".
  const auto around = std::ssize(positions) - low - above;
  std::string name = std::to_string(around);
  name += '.';
  name += std::to_string(low);
  if (above > 0) {
    name += '.';
    name += std::to_string(above);
  }
  return name;
}
