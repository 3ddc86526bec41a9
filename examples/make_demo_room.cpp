// Writes a .zorcs file with one 7.1 room, at 44100 and 48000 Hz.
//
// The listener's head is a rigid sphere (Brown and Duda, "A structural model for binaural sound synthesis",
// 1998): a sound reaches the far ear later and duller. Each speaker is heard directly and off a few walls.

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string_view>
#include <vector>

#include "zorcsPB.pb.h"

namespace {

namespace pb = com::zor::pb;

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kHeadSeconds = 0.0875 / 343;  // the time that sound takes for the head's radius

// Azimuths are in degrees, clockwise from straight ahead.
constexpr std::array<double, 2> kEarAzimuths{-90, 90};

struct Speaker {
  int maskBit;
  double azimuth;
};
// In the order of their bits: centre, left, right, low frequency, side pair, rear pair.
constexpr std::array<Speaker, 8> kSpeakers{
    {{0, 0}, {1, -30}, {2, 30}, {5, 0}, {7, -100}, {8, 100}, {9, -145}, {10, 145}}};

// One way from a speaker to the head. A wall mirrors the speaker: the sound comes from offset + sign *
// azimuth.
struct Path {
  double seconds, gain, offset, sign;
};
constexpr std::array<Path, 5> kPaths{{
    {0, 0.5, 0, 1},           // direct
    {0.0031, 0.12, 0, 1},     // floor
    {0.0073, 0.09, 0, -1},    // side wall
    {0.0119, 0.07, 180, -1},  // back wall
    {0.0167, 0.04, 180, 1},   // far corner
}};

constexpr int kResponseLength = 1024;   // as long as the engine plays
constexpr int kExponent = 14;           // a stored sample counts 2^-14, so the responses may reach 2
constexpr int kReverbGain = 65536 / 8;  // 65536 is unity
constexpr int kReverbCutoffHz = 1500;

// From the moment at which the sound would touch an ear that faces it. Past the side it bends round the head.
double earDelaySeconds(double angle) {
  constexpr double kSide = 90 * kDegree;
  return kHeadSeconds * (angle < kSide ? 1 - std::cos(angle) : 1 + angle - kSide);
}

// The gain of the highest frequencies: doubled at an ear that faces the sound, least at 150 degrees from it.
double trebleGain(double angle) { return 1.05 + 0.95 * std::cos(angle * 180 / 150); }

// Adds an impulse that has passed the head's shadow, a first-order shelf made by the bilinear transform.
void addArrival(std::vector<double>& response, size_t start, double gain, double treble, int rate) {
  const double k = rate * kHeadSeconds;
  const double b0 = (1 + treble * k) / (1 + k);
  const double b1 = (1 - treble * k) / (1 + k);
  const double a1 = (1 - k) / (1 + k);
  response[start] += gain * b0;
  double decay = gain * (b1 - a1 * b0);
  for (size_t i = start + 1; i < response.size(); ++i, decay *= -a1) response[i] += decay;
}

std::vector<double> earResponse(double speakerAzimuth, double earAzimuth, int rate) {
  std::vector<double> response(kResponseLength);
  for (const Path& path : kPaths) {
    const double azimuth = path.offset + path.sign * speakerAzimuth;
    const double angle = std::abs(std::remainder(azimuth - earAzimuth, 360)) * kDegree;
    const auto start = static_cast<size_t>(std::lround((path.seconds + earDelaySeconds(angle)) * rate));
    addArrival(response, start, path.gain, trebleGain(angle), rate);
  }
  return response;
}

void fillTable(pb::coef::CoefTable& table, int rate) {
  table.set_samplerate(rate);
  for (size_t i = 0; i < kSpeakers.size() * kEarAzimuths.size(); ++i) table.add_coeff_16(kExponent);
  for (const Speaker& speaker : kSpeakers) {
    for (const double ear : kEarAzimuths) {
      for (const double sample : earResponse(speaker.azimuth, ear, rate)) {
        table.add_coeff_16(static_cast<int>(std::lround(std::ldexp(sample, kExponent))));
      }
    }
  }
}

void fillRoom(pb::model::roomModel& room) {
  room.set_uuid("5d1c7a42-93be-4f06-8a57-c20e6b91d3f8");
  room.set_name("Demo room 7.1");
  room.set_brirlength(kResponseLength);
  room.set_numpairs(kSpeakers.size());
  for (const Speaker& speaker : kSpeakers) room.set_channelmask(room.channelmask() | 1U << speaker.maskBit);
  room.set_reverbgain(kReverbGain);
  room.set_reverbcut(kReverbCutoffHz);
  for (const int rate : {44100, 48000}) fillTable(*room.add_coefftables(), rate);
}

constexpr const char* kUsage = "usage: make_demo_room OUT.zorcs\n";
constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kUsage << "Writes a .zorcs file with one 7.1 room, at 44100 and 48000 Hz.\n";
    return EXIT_SUCCESS;
  }
  // A name that starts with '-' is taken for an option; "./-name" is the file.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    std::cerr << "make_demo_room: unknown option '" << argv[i] << "'\n" << kUsage;
    return kUsageError;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return kUsageError;
  }
  pb::qcm::Zorcs zorcs;
  fillRoom(*zorcs.add_model()->add_rooms());

  std::ofstream file(argv[1], std::ios::binary);
  if (!zorcs.SerializeToOstream(&file) || !file.flush()) {
    std::cerr << "make_demo_room: cannot write '" << argv[1] << "'\n";
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
