#include "nearest_names.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "wording.h"

namespace {

// More than this many equally near names are no help to a reader.
constexpr size_t kMostSuggestions = 5;

// A part of a name this long is taken to stand for it, as "Calvo" for "VYN Calvo", at the cost of one slip.
constexpr size_t kShortestPart = 3;

// The fewest insertions, deletions, substitutions and swaps of neighbours that turn one text into the other
// (optimal string alignment), two rows at a time.
size_t slipsBetween(const std::string& from, const std::string& to) {
  std::vector<size_t> beforeLast(to.size() + 1), last(to.size() + 1), row(to.size() + 1);
  for (size_t j = 0; j <= to.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= from.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= to.size(); ++j) {
      const size_t substitution = last[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, substitution});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1])
        row[j] = std::min(row[j], beforeLast[j - 2] + 1);
    }
    std::swap(beforeLast, last);
    std::swap(last, row);
  }
  return last[to.size()];
}

}  // namespace

std::vector<std::string> nearestNames(const std::string& typed, std::span<const std::string> names) {
  const std::string lowerTyped = lowered(typed);
  // About one slip in three letters is still recognisable as the name.
  const size_t mostSlips = std::max<size_t>(1, typed.size() / 3);
  std::vector<size_t> slips;
  for (const std::string& name : names) {
    const std::string lowerName = lowered(name);
    size_t nearest = slipsBetween(lowerTyped, lowerName);
    if (const size_t dash = lowerName.find('-'); dash != std::string::npos)
      nearest = std::min(nearest, slipsBetween(lowerTyped, lowerName.substr(dash + 1)));
    if (lowerTyped.size() >= kShortestPart && lowerName.find(lowerTyped) != std::string::npos)
      nearest = std::min<size_t>(nearest, 1);
    slips.push_back(nearest);
  }
  const size_t fewest = slips.empty() ? std::numeric_limits<size_t>::max() : std::ranges::min(slips);
  std::vector<std::string> nearest;
  if (fewest > mostSlips) return nearest;
  for (size_t i = 0; i < names.size(); ++i)
    if (slips[i] == fewest) nearest.push_back(names[i]);
  if (nearest.size() > kMostSuggestions) nearest.clear();
  return nearest;
}

std::string didYouMean(const std::string& typed, std::span<const std::string> names) {
  const std::vector<std::string> nearest = nearestNames(typed, names);
  if (nearest.empty()) return {};
  return "did you mean " + quotedList(nearest, "or") + "?";
}
