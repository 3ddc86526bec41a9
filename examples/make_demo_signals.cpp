// Writes the demo's two inputs: a few bars of stereo music, and a 5.1 signal that visits each speaker in
// turn.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <random>
#include <sndfile.hh>
#include <string_view>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kPi = std::numbers::pi;

size_t framesIn(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

using Sound = std::vector<double>;

// Fades in over 2 ms, so as not to click, and dies away by 60 dB.
Sound struck(Sound sound) {
  const auto attack = static_cast<double>(framesIn(0.002));
  const auto length = static_cast<double>(sound.size());
  for (size_t i = 0; i < sound.size(); ++i) {
    const auto frame = static_cast<double>(i);
    sound[i] *= std::min(frame / attack, 1.0) * std::pow(0.001, frame / length);
  }
  return sound;
}

Sound note(int midiKey, double seconds, int harmonics) {
  const double radiansPerFrame = 2 * kPi * 440 * std::exp2((midiKey - 69) / 12.0) / kRate;
  Sound sound(framesIn(seconds));
  for (size_t i = 0; i < sound.size(); ++i) {
    for (int h = 1; h <= harmonics; ++h)
      sound[i] += std::sin(h * radiansPerFrame * static_cast<double>(i)) / h;
  }
  return struck(sound);
}

Sound noiseBurst(double seconds) {
  std::minstd_rand random;
  Sound sound(framesIn(seconds));
  for (double& sample : sound) sample = 2.0 * static_cast<double>(random()) / std::minstd_rand::max() - 1;
  return struck(sound);
}

class Mix {
 public:
  Mix(int channels, double seconds) : m_Channels(channels), m_Samples(channels * framesIn(seconds)) {}

  void add(const Sound& sound, double startSeconds, int channel, double gain) {
    const size_t start = framesIn(startSeconds);
    for (size_t i = 0; i < sound.size(); ++i)
      m_Samples[(start + i) * m_Channels + channel] += gain * sound[i];
  }

  // Position 0 is left and 1 is right.
  void addPanned(const Sound& sound, double startSeconds, double position, double gain) {
    add(sound, startSeconds, 0, gain * std::cos(position * kPi / 2));
    add(sound, startSeconds, 1, gain * std::sin(position * kPi / 2));
  }

  bool write(const char* path) const {
    SndfileHandle file(path, SFM_WRITE, SF_FORMAT_WAV | SF_FORMAT_PCM_16, m_Channels, kRate);
    if (file.write(m_Samples.data(), std::ssize(m_Samples)) == std::ssize(m_Samples)) return true;
    std::cerr << "make_demo_signals: cannot write '" << path << "'\n";
    return false;
  }

 private:
  int m_Channels;
  std::vector<double> m_Samples;
};

// Something for each of the suite's stages: a deep bass, a tune in the centre, and chords and a hi-hat to the
// sides.
Mix stereoProgramme() {
  constexpr std::array<std::array<int, 3>, 4> kChords{
      {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}}};
  constexpr int kOctave = 12;
  constexpr int kStepsPerBar = 8;
  constexpr double kStepSeconds = 0.25;

  Mix mix(2, kChords.size() * kStepsPerBar * kStepSeconds + 1);
  double time = 0;
  for (const auto& chord : kChords) {
    for (int step = 0; step < kStepsPerBar; ++step, time += kStepSeconds) {
      if (step % 2 == 0) mix.addPanned(note(chord[0] - 2 * kOctave, 1.2, 3), time, 0.5, 0.35);
      if (step % 3 == 0) mix.addPanned(note(chord[2 - step / 3] + kOctave, 1.2, 5), time, 0.5, 0.2);
      mix.addPanned(note(chord[step % 3], 0.8, 10), time, step % 2 == 0 ? 0.1 : 0.9, 0.12);
      mix.addPanned(noiseBurst(0.12), time, 0.75, 0.1);
    }
  }
  return mix;
}

// One second for each speaker, clockwise from the front left, and the low-frequency channel last.
Mix speakerTour() {
  enum Channel {
    kLeft,
    kRight,
    kCentre,
    kLowFrequency,
    kLeftSurround,
    kRightSurround,
    kChannels
  };  // WAV order

  Mix mix(kChannels, kChannels);
  double time = 0;
  for (const Channel channel : {kLeft, kCentre, kRight, kRightSurround, kLeftSurround}) {
    for (const double beat : {0.0, 0.25, 0.5}) mix.add(noiseBurst(0.3), time + beat, channel, 0.6);
    time += 1;
  }
  mix.add(note(33, 1, 1), time, kLowFrequency, 0.6);
  return mix;
}

constexpr const char* kUsage = "usage: make_demo_signals STEREO.wav SURROUND.wav\n";
constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kUsage
              << "Writes a few bars of stereo music, and a 5.1 signal that visits each speaker in turn.\n";
    return EXIT_SUCCESS;
  }
  // A name that starts with '-' is taken for an option; "./-name" is the file.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    std::cerr << "make_demo_signals: unknown option '" << argv[i] << "'\n" << kUsage;
    return kUsageError;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return kUsageError;
  }
  return stereoProgramme().write(argv[1]) && speakerTour().write(argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
