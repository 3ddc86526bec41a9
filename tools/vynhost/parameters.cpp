#include "parameters.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <span>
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

void printSymbols(const VYNParamDesc& parameter, std::ostream& out) {
  for (uint32_t i = 0; i < parameter.enumCount; ++i) {
    out << (i > 0 ? " | " : "") << parameter.enumNames[i];
    if (static_cast<int32_t>(i) == parameter.def) out << " (default)";
  }
}

bool setValue(IVYNDSP& technology, const VYNParamDesc& parameter, const std::string& value) {
  const std::string name = parameter.name;
  if (parameter.kind == VYN_PARAM_KIND_ENUM || holdsText(technology, parameter)) {
    if (value.size() > kMaxTextLength) {
      throw std::runtime_error("'" + name + "' takes at most " + std::to_string(kMaxTextLength) +
                               " characters");
    }
    return technology.SetParameterString(parameter.name, value.c_str());
  }
  int32_t number = 0;
  const char* const end = value.data() + value.size();
  const auto parsed = std::from_chars(value.data(), end, number);
  if (parsed.ec != std::errc() || parsed.ptr != end) {
    throw std::runtime_error("'" + name + "' takes a whole number of 32 bits, not '" + value + "'");
  }
  return technology.SetParameter(parameter.name, number);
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

void applySetting(IVYNDSP& technology, const std::string& setting) {
  const size_t equals = setting.find('=');
  if (equals == std::string::npos) throw std::runtime_error("'" + setting + "' is not NAME=VALUE");
  const std::string name = setting.substr(0, equals);
  const std::string value = setting.substr(equals + 1);

  const auto parameters = parametersOf(technology);
  const auto parameter = std::find_if(parameters.begin(), parameters.end(),
                                      [&](const VYNParamDesc& candidate) { return name == candidate.name; });
  if (parameter == parameters.end()) throw std::runtime_error("unknown parameter '" + name + "'");
  if (!setValue(technology, *parameter, value)) {
    throw std::runtime_error("'" + name + "' refused the value '" + value + "'");
  }
}
