// Which loudspeaker of the virtualiser plays each channel of a sound file.
//
// "ZOR NEB" takes 2, 5, 6, 8 or 12 channels, each count with one layout, and a channel's place in the block
// names its loudspeaker. A file says where its channels belong by a channel mask, or by its count alone.
#pragma once

#include <cstdint>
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
};

// The layouts that "ZOR NEB" plays, smallest first, as a user reads them.
extern const char* const kPlayedLayouts;

// Each layout that has a place for every position, smallest first, and how the file's channels reach it.
// A position between two loudspeakers of the layout plays on both, 3 dB down. Throws, naming the layouts,
// if there is no such layout.
std::vector<Routing> routesForVirtualiser(std::span<const Position> positions, const std::string& fileName);

// Each file channel to the technology's channel of the same index.
Routing routeUnchanged(uint32_t channels);
