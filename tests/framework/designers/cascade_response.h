// The frequency response of a designed cascade, straight from its transfer function.
#pragma once

#include <complex>
#include <numbers>
#include <vector>

#include "measure.h"

template <class Coefficient>
double CascadeGainAt(const std::vector<Coefficient>& cascade, double hz, double rate) {
  const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
  std::complex<double> response = cascade.back();
  for (size_t k = 0; k + 5 < cascade.size(); k += 5) {
    const auto c = [&](int i) { return static_cast<double>(cascade[k + i]); };
    response *= (c(0) + c(1) * z + c(2) * z * z) / (1.0 - c(3) * z - c(4) * z * z);
  }
  return std::abs(response);
}

template <class Coefficient>
double CascadeDbAt(const std::vector<Coefficient>& cascade, double hz, double rate) {
  return Db(CascadeGainAt(cascade, hz, rate));
}

// The values that fixed-point words of the given width stand for.
template <class Word>
std::vector<double> Dequantized(const std::vector<Word>& words, int bits) {
  std::vector<double> cascade;
  for (size_t i = 0; i < words.size(); ++i)
    if (i % 6 != 0) cascade.push_back(std::ldexp(words[i], words[i - i % 6] - bits));
  return cascade;
}
