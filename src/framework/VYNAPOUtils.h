// What the technologies' factories have in common.
#pragma once

#include <string_view>

#include "vyntech/vyntech.h"

namespace VYNAPOUtils {

// Five lines in the debug log, with the versions of the library and of one technology.
void PrintVersionBanner(const char* techName, const char* techVersion);

// The body of a factory. Technology has the texts kName and kBuildVersion, and a constructor that throws
// when it fails. False, with *out null and no banner, for any other name or a failed construction.
template <class Technology>
bool CreateTechnology(const char* name, IVYNDSP** out) {
  *out = nullptr;
  if (name == nullptr || std::string_view(name) != Technology::kName) return false;
  try {
    *out = new Technology;  // the host owns it until VYNTechDestroyProcess
  } catch (...) {
    return false;
  }
  PrintVersionBanner(Technology::kName, Technology::kBuildVersion);
  return true;
}

}  // namespace VYNAPOUtils
