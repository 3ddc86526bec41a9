// Measurements, made in double precision by slow and obvious methods.
#pragma once

#include <complex>
#include <span>

using Samples = std::span<const float>;

double Db(double gain);
double FromDb(double db);

// NaN if any sample is NaN, so that a comparison with the result fails.
double Peak(Samples signal);
double Rms(Samples signal);

// The largest difference between two signals; infinite if their lengths differ.
double MaxDifference(Samples a, Samples b);

// The energy of the difference relative to that of the expected signal.
double ErrorDb(Samples actual, Samples expected);

// The part of a signal in which a filter or a leveller has settled.
Samples SecondHalf(Samples signal);

// The amplitude of the sinusoid of one frequency within a signal of many of its periods.
double AmplitudeAt(Samples signal, double hz, double rate);

// The frequency response that belongs to an impulse response.
std::complex<double> ResponseAt(Samples impulseResponse, double hz, double rate);
double ResponseDbAt(Samples impulseResponse, double hz, double rate);
