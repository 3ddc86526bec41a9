// What a mistyped name was probably meant to be: the technology, parameter or command nearest to it.
#pragma once

#include <span>
#include <string>
#include <vector>

// The names nearest to `typed`, in their own order, or none when nothing is near enough to be meant. Case is
// ignored, a swap of two neighbouring letters counts as one slip, a name's prefix up to its first '-'
// ("CV3D-", "NEB-") may be left out, and a part of a name stands for it.
std::vector<std::string> nearestNames(const std::string& typed, std::span<const std::string> names);

// "did you mean 'X'?" or "did you mean 'X' or 'Y'?", or nothing when no name is near.
std::string didYouMean(const std::string& typed, std::span<const std::string> names);
