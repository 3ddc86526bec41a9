// The host's ways of putting names and values into its sentences.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// 'text', as every message quotes a name, a path or a value.
std::string quoted(const std::string& text);

// "A, B and C", or with `conjunction` "or".
std::string listed(std::span<const std::string> items, const std::string& conjunction = "and");

// "'A', 'B' and 'C'", or with `conjunction` "or".
std::string quotedList(std::span<const std::string> names, const std::string& conjunction = "and");

// "1 channel", "5 channels": the count with its noun, in the singular for one.
std::string counted(uint64_t count, const std::string& noun);

// The text in lower case, for comparing names and extensions as a user types them.
std::string lowered(std::string text);
