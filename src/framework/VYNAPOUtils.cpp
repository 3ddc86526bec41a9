/*
 * Writes the banner through one trace site whose line number is raised by hand between prints, so
 * the five lines carry 12 to 16 in their prefixes.
 */
#include "VYNAPOUtils.h"

#include "VYNDebugTrace.h"

namespace {

constexpr const char* kLibraryVersion = "3.4.17.0";
constexpr const char* kLibraryStamp = "Wed Mar 18 17:44:49 2015";
constexpr const char* kTechnologyStamp = "Jan 29 2015 02:05:31 -0800";
// Ends in a newline because the printers add none; it is printed through "%s", as data and not as
// a format.
constexpr const char* kRule = "*******************************************************************\n";

}  // namespace

void VYNAPOUtils::PrintVersionBanner(const char* techName, const char* techVersion) {
  // The banner's line numbers are part of its text: they do not follow this file's.
  VYNDebugTrace site{"VYNAPOUtils", 12, "VYNAPOUtils::PrintVersionBanner"};
  VYNDebugTrace::Print(&site, "%s", kRule);
  ++site.line;
  VYNDebugTrace::Print(&site, "  Name       Version     Built \n");
  ++site.line;
  VYNDebugTrace::Print(&site, "  ZOR APO    %s      %s    \n", kLibraryVersion, kLibraryStamp);
  ++site.line;
  VYNDebugTrace::Print(&site, "  %s     %s      %s    \n", techName, techVersion, kTechnologyStamp);
  ++site.line;
  VYNDebugTrace::Print(&site, "%s", kRule);
}
