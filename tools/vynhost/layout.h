// Which loudspeaker of the virtualiser plays each channel of a sound file, and how a surround file becomes
// stereo for the speaker suite.
//
// "ZOR NEB" takes 2, 5, 6, 8 or 12 channels, each count with one layout, and a channel's place in the block
// names its loudspeaker. A file says where its channels belong by a channel mask, or by its count alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Where a file puts a channel: the positions of a WAV channel mask, in the order of its bits.
enum class Position {
  FrontLeft,
  FrontRight,
  FrontCentre,
  LowFrequency,
  BackLeft,
  BackRight,
  FrontLeftOfCentre,
  FrontRightOfCentre,
  BackCentre,
  SideLeft,
  SideRight,
  TopCentre,
  TopFrontLeft,
  TopFrontCentre,
  TopFrontRight,
  TopBackLeft,
  TopBackCentre,
  TopBackRight,
  Unknown,  // a position that no mask bit stands for, such as an ambisonic component
};

// From a libsndfile channel map entry.
Position positionOfChannelMap(int entry);

// A WAV channel mask: one position for each set bit, lowest first.
std::vector<Position> positionsOfMask(uint32_t mask);

// The usual positions of a file of that many channels that states none; empty where there is no usual
// layout.
std::vector<Position> usualPositions(uint32_t channels);

struct Feed {
  uint32_t fileChannel;
  float gain;
};

struct Routing {
  std::string layout;  // "5.1" and the like
  // For each channel that the technology gets, the file's channels that feed it; none for silence.
  std::vector<std::vector<Feed>> feeds;
  std::string foldedFrom;  // the file's layout, where it was folded down to fewer channels
};

// The layouts that "ZOR NEB" plays, smallest first, as a user reads them.
extern const char* const kPlayedLayouts;

// Each layout that has a place for every position, smallest first, and how the file's channels reach it.
// A position between two loudspeakers of the layout plays on both, 3 dB down. Throws, naming the layouts,
// if there is no such layout.
std::vector<Routing> routesForVirtualiser(std::span<const Position> positions, const std::string& fileName);

// Each file channel to the technology's channel of the same index.
Routing routeUnchanged(uint32_t channels);

// One file channel to both sides, as a stereo player plays mono.
Routing routeMonoToBothSides();

// The usual fold-down of a surround file to a left and a right channel: the front pair, and front left and
// right of centre, at full level on their own side; the centre, back centre and top centre positions to both
// sides and every other position to its own, 3 dB down; the low-frequency channel left out. Nothing is
// scaled down to make room, so a loud surround file can come out beyond full scale. Nothing for a file
// with a position that no mask bit stands for.
std::optional<Routing> routeFoldedToStereo(std::span<const Position> positions);

// The customary name of a layout: the channels around the listener, the low-frequency ones and those above,
// such as "5.1" or "7.1.4".
std::string layoutName(std::span<const Position> positions);
