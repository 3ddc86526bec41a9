#include "parameters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "debug_lines.h"
#include "nearest_names.h"
#include "wording.h"

namespace {

// The library cuts a longer text, and a path that was cut names some other file.
constexpr size_t kMaxTextLength = 254;

// "ZOR NEB" answers a get with the value that a host last gave, and -1 before any, not with what its engine
// holds. Where it starts otherwise than its descriptors say, its documentation tells.
constexpr const char* kAnswersWhatWasGiven = "ZOR NEB";
constexpr std::array<std::pair<std::string_view, int32_t>, 2> kDocumentedStarts{{
    {"NEB-Bypass Headphone EQ", 1},
    {"NEB-Limiter", 1},
}};

// A unit that a descriptor's scale does not give: "NEB-Gain" is published at scale 1000 over the engine's
// thousandth of a dB, so that a whole dB is a million.
struct Unit {
  std::string_view parameter;
  int64_t perUnit;
  std::string_view name;
};
constexpr std::array<Unit, 1> kDocumentedUnits{{{"NEB-Gain", 1000000, "dB"}}};

// A value that sets less than this share of its unit is taken to be meant in the unit itself.
constexpr int64_t kSmallestMeantShare = 100;

std::span<const VYNParamDesc> parametersOf(IVYNDSP& technology) {
  const VYNParamDesc* first = nullptr;
  const int32_t count = technology.GetParameterList(&first);
  return {first, static_cast<size_t>(count)};
}

// No descriptor says that a parameter holds text, but only such a one is read without the number being
// written.
bool holdsText(IVYNDSP& technology, const VYNParamDesc& parameter) {
  const auto leavesAlone = [&](int32_t before) {
    int32_t value = before;
    return technology.GetParameter(parameter.name, &value) && value == before;
  };
  return leavesAlone(0) && leavesAlone(1);
}

bool isNumber(IVYNDSP& technology, const VYNParamDesc& parameter) {
  return parameter.kind != VYN_PARAM_KIND_ENUM && !holdsText(technology, parameter);
}

void printSymbols(const VYNParamDesc& parameter, std::ostream& out) {
  for (uint32_t i = 0; i < parameter.enumCount; ++i) {
    out << (i > 0 ? " | " : "") << parameter.enumNames[i];
    if (static_cast<int32_t>(i) == parameter.def) out << " (default)";
  }
}

std::optional<int32_t> wholeNumber(const std::string& value) {
  int32_t number = 0;
  const char* const end = value.data() + value.size();
  const auto parsed = std::from_chars(value.data(), end, number);
  if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
  return number;
}

// Why a text is no whole number of the host's units, in the terms of the parameter's scale.
std::string notWhole(const VYNParamDesc& parameter, const std::string& value) {
  const std::string name = quoted(parameter.name);
  double real = 0;
  const char* const end = value.data() + value.size();
  const auto parsed = std::from_chars(value.data(), end, real);
  const bool hasFraction =
      parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(real) && real != std::trunc(real);
  if (!hasFraction || parameter.scale == 1) {
    return name + " takes a whole number of 32 bits, not " + quoted(value);
  }
  std::ostringstream text;
  text << name << " takes a whole number, the value times its scale: " << value << " is "
       << real * parameter.scale << " at scale " << parameter.scale;
  return text.str();
}

// The value that a technology starts with, read after Init, where it can be known.
std::optional<int32_t> startValue(IVYNDSP& started, const VYNParamDesc& parameter) {
  if (std::string_view(started.GetName()) == kAnswersWhatWasGiven) {
    const auto documented = std::ranges::find(kDocumentedStarts, std::string_view(parameter.name),
                                              &decltype(kDocumentedStarts)::value_type::first);
    if (documented == kDocumentedStarts.end()) return std::nullopt;
    return documented->second;
  }
  int32_t value = 0;
  if (!started.GetParameter(parameter.name, &value)) return std::nullopt;
  return value;
}

Unit unitOf(const VYNParamDesc& parameter) {
  const auto documented =
      std::ranges::find(kDocumentedUnits, std::string_view(parameter.name), &Unit::parameter);
  if (documented != kDocumentedUnits.end()) return *documented;
  return {parameter.name, std::max<int64_t>(std::llround(parameter.scale), 1), ""};
}

// Without an exponent, and without the zeros at its end.
std::string decimal(double value) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(9);
  text << value;
  std::string digits = text.str();
  digits.erase(digits.find_last_not_of('0') + 1);
  if (digits.ends_with('.')) digits.pop_back();
  return digits;
}

// A user who thinks in dB, and sets -6 where the host's unit is a millionth of one, hears no change.
void warnIfBelowMeant(const VYNParamDesc& parameter, int32_t value) {
  const Unit unit = unitOf(parameter);
  if (value == 0 || std::abs(int64_t{value}) * kSmallestMeantShare >= unit.perUnit) return;
  std::string inUnit;
  if (!unit.name.empty()) inUnit.append(" ").append(unit.name);
  const auto real = static_cast<double>(value) / static_cast<double>(unit.perUnit);
  std::cerr << "vynhost: warning: " << quoted(parameter.name) << " is " << value << ", which sets "
            << decimal(real) << inUnit;
  const int64_t meant = int64_t{value} * unit.perUnit;
  if (meant >= parameter.min && meant <= parameter.max) {
    std::cerr << "; " << value << inUnit << " is " << meant;
    if (unit.name.empty()) std::cerr << " at scale " << unit.perUnit;
  }
  std::cerr << '\n';
}

std::string symbolsOf(const VYNParamDesc& parameter) {
  std::string symbols;
  for (uint32_t i = 0; i < parameter.enumCount; ++i)
    symbols += (i > 0 ? ", " : "") + std::string(parameter.enumNames[i]);
  return symbols;
}

}  // namespace

void printParameters(IVYNDSP& technology, std::ostream& out) {
  for (const VYNParamDesc& parameter : parametersOf(technology)) {
    out << parameter.name << ": ";
    if (parameter.kind == VYN_PARAM_KIND_ENUM) {
      printSymbols(parameter, out);
      const char* symbol = nullptr;
      const bool known = parameter.def >= 0 && static_cast<uint32_t>(parameter.def) < parameter.enumCount;
      if (known && technology.GetPS2Value(parameter.name, &symbol) && symbol &&
          std::string_view(symbol) != parameter.enumNames[parameter.def])
        out << "; starts at " << symbol;
    } else if (holdsText(technology, parameter)) {
      out << "text";
    } else {
      out << parameter.min << " to " << parameter.max << ", default " << parameter.def << ", scale "
          << parameter.scale;
      if (const auto start = startValue(technology, parameter); start && *start != parameter.def)
        out << "; starts at " << *start;
    }
    out << '\n';
  }
}

Setting parseSetting(const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) throw std::runtime_error(quoted(text) + " is not NAME=VALUE");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

const VYNParamDesc& findParameter(IVYNDSP& technology, const std::string& name) {
  const auto parameters = parametersOf(technology);
  const auto parameter =
      std::ranges::find_if(parameters, [&](const VYNParamDesc& p) { return name == p.name; });
  if (parameter != parameters.end()) return *parameter;
  std::vector<std::string> names;
  for (const VYNParamDesc& known : parameters) names.emplace_back(known.name);
  const std::string guess = didYouMean(name, names);
  const std::string technologyName = technology.GetName();
  throw std::runtime_error(
      "unknown parameter " + quoted(name) + " of " + quoted(technologyName) + ": " +
      (guess.empty() ? "vynhost params " + quoted(technologyName) + " lists them" : guess));
}

std::string statedRange(IVYNDSP& technology, const VYNParamDesc& parameter) {
  if (!isNumber(technology, parameter)) return {};
  return std::to_string(parameter.min) + " to " + std::to_string(parameter.max);
}

bool outsideStatedRange(IVYNDSP& technology, const VYNParamDesc& parameter, const std::string& value) {
  const auto number = wholeNumber(value);
  return isNumber(technology, parameter) && number && (*number < parameter.min || *number > parameter.max);
}

bool trySetting(IVYNDSP& technology, const VYNParamDesc& parameter, const std::string& value, bool warn) {
  const std::string name = quoted(parameter.name);
  if (parameter.kind == VYN_PARAM_KIND_ENUM) {
    const std::span symbols(parameter.enumNames, parameter.enumCount);
    if (std::ranges::find(symbols, value) == symbols.end())
      throw std::runtime_error(name + " has no symbol " + quoted(value) + "; its symbols are " +
                               symbolsOf(parameter));
    const LibraryOutputDiverted diverted;
    return technology.SetParameterString(parameter.name, value.c_str());
  }
  if (holdsText(technology, parameter)) {
    if (value.size() > kMaxTextLength)
      throw std::runtime_error(name + " takes at most " + std::to_string(kMaxTextLength) + " characters");
    const LibraryOutputDiverted diverted;
    return technology.SetParameterString(parameter.name, value.c_str());
  }
  const auto number = wholeNumber(value);
  if (!number) throw std::runtime_error(notWhole(parameter, value));
  bool taken = false;
  {
    const LibraryOutputDiverted diverted;
    taken = technology.SetParameter(parameter.name, *number);
  }
  if (taken && warn && outsideStatedRange(technology, parameter, value)) {
    std::cerr << "vynhost: warning: " << name << " is " << value << ", outside the "
              << statedRange(technology, parameter) << " that it states; '" << technology.GetName()
              << "' took it\n";
  }
  if (taken && warn) warnIfBelowMeant(parameter, *number);
  return taken;
}
