#include "parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>

namespace {

// The library cuts a longer text, and a path that was cut names some other file.
constexpr size_t kMaxTextLength = 254;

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

std::string quoted(const std::string& text) { return "'" + text + "'"; }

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
    } else if (holdsText(technology, parameter)) {
      out << "text";
    } else {
      out << parameter.min << " to " << parameter.max << ", default " << parameter.def << ", scale "
          << parameter.scale;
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
  if (parameter == parameters.end()) throw std::runtime_error("unknown parameter " + quoted(name));
  return *parameter;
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
    return technology.SetParameterString(parameter.name, value.c_str());
  }
  if (holdsText(technology, parameter)) {
    if (value.size() > kMaxTextLength)
      throw std::runtime_error(name + " takes at most " + std::to_string(kMaxTextLength) + " characters");
    return technology.SetParameterString(parameter.name, value.c_str());
  }
  const auto number = wholeNumber(value);
  if (!number) throw std::runtime_error(notWhole(parameter, value));
  const bool taken = technology.SetParameter(parameter.name, *number);
  if (taken && warn && outsideStatedRange(technology, parameter, value)) {
    std::cerr << "vynhost: warning: " << name << " is " << value << ", outside the "
              << statedRange(technology, parameter) << " that it states; '" << technology.GetName()
              << "' took it\n";
  }
  return taken;
}
