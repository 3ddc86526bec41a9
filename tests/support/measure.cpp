/*
 * Measures signals in two ways: by level, through Peak and Rms, and by frequency, through
 * ResponseAt. The comparisons build on these by measuring the difference of two signals, and
 * faulty input gives NaN or infinity so that a test's upper limit fails.
 */
#include "measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

std::vector<float> Difference(Samples a, Samples b) {
  // A single infinite sample carries the mismatch through Peak and Rms alike.
  if (a.size() != b.size()) return {INFINITY};
  std::vector<float> difference(a.size());
  for (size_t i = 0; i < a.size(); ++i) difference[i] = a[i] - b[i];
  return difference;
}

}  // namespace

// A gain of 0 gives minus infinity, so ErrorDb of identical signals passes any limit.
double Db(double gain) { return 20 * std::log10(gain); }
double FromDb(double db) { return std::pow(10.0, db / 20); }

double Peak(Samples signal) {
  double peak = 0;
  for (const double sample : signal) {
    // std::max would keep the old peak when compared with NaN and so hide it.
    if (std::isnan(sample)) return sample;
    peak = std::max(peak, std::abs(sample));
  }
  return peak;
}

double Rms(Samples signal) {
  double energy = 0;
  for (const double sample : signal) energy += sample * sample;
  return std::sqrt(energy / signal.size());
}

double MaxDifference(Samples a, Samples b) { return Peak(Difference(a, b)); }

double ErrorDb(Samples actual, Samples expected) {
  return Db(Rms(Difference(actual, expected)) / Rms(expected));
}

Samples SecondHalf(Samples signal) { return signal.subspan(signal.size() / 2); }

double AmplitudeAt(Samples signal, double hz, double rate) {
  // A Hann window, so that the signal need not hold a whole number of periods. It halves the mean.
  std::vector<float> windowed(signal.begin(), signal.end());
  for (size_t i = 0; i < windowed.size(); ++i)
    windowed[i] *= 0.5 - 0.5 * std::cos(kTwoPi * i / signal.size());
  // A sinusoid of amplitude A sums to A N / 2 over N samples, and the window halves that to A N /
  // 4.
  return 4 * std::abs(ResponseAt(windowed, hz, rate)) / signal.size();
}

std::complex<double> ResponseAt(Samples impulseResponse, double hz, double rate) {
  const std::complex<double> turn = std::polar(1.0, -kTwoPi * hz / rate);
  std::complex<double> phasor = 1, sum = 0;
  for (const double sample : impulseResponse) {
    sum += sample * phasor;
    phasor *= turn;
  }
  return sum;
}

double ResponseDbAt(Samples impulseResponse, double hz, double rate) {
  return Db(std::abs(ResponseAt(impulseResponse, hz, rate)));
}
