#include "wording.h"

#include <algorithm>
#include <cctype>
#include <vector>

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string listed(std::span<const std::string> items, const std::string& conjunction) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    text += i == 0 ? "" : i + 1 == items.size() ? " " + conjunction + " " : ", ";
    text += items[i];
  }
  return text;
}

std::string quotedList(std::span<const std::string> names, const std::string& conjunction) {
  std::vector<std::string> quotedNames;
  for (const std::string& name : names) quotedNames.push_back(quoted(name));
  return listed(quotedNames, conjunction);
}

std::string counted(uint64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string lowered(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
