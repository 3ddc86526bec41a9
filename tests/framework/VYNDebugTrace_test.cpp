/*
 * Checks how a trace line is put together from its call site and a formatted message, through both
 * the narrow and the wide printer. Each test sends lines through Print and PrintWide, and those
 * that look at the text compare what DebugCapture received. Lengths are chosen around the limits,
 * where the way a line is stored or delivered may change.
 */
#include "VYNDebugTrace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "debug_capture.h"
#include "heap_watch.h"

namespace {

using testing::ElementsAre;

constexpr VYNDebugTrace kSite{"Unit", 42, "Class::Method"};
const std::string kPrefix = "Unit(42): Class::Method ";

TEST(DebugTrace, PutsTheSiteBeforeTheMessageAndAddsNoNewline) {
  DebugCapture log;
  VYNDebugTrace::Print(&kSite, "rc=0x%x, %s\n", 255, "done");
  VYNDebugTrace::PrintWide(&kSite, L"n=%d, %ls", -3, L"wide");
  EXPECT_THAT(log.Take(), ElementsAre(kPrefix + "rc=0xff, done\n", kPrefix + "n=-3, wide"));
}

TEST(DebugTrace, DropsAMessageOneCharacterTooLong) {
  // The limit covers the whole line. The prefix has 24 characters, which leaves 16359 for the
  // message.
  const size_t longest = 16383 - kPrefix.size();
  DebugCapture log;
  for (const size_t length : {longest, longest + 1}) {
    VYNDebugTrace::Print(&kSite, "%s", std::string(length, 'x').c_str());
    VYNDebugTrace::PrintWide(&kSite, L"%ls", std::wstring(length, L'x').c_str());
  }
  const std::string full = kPrefix + std::string(longest, 'x');
  // A message that is too long is dropped whole, not cut, and its prefix still arrives alone.
  EXPECT_THAT(log.Take(), ElementsAre(full, full, kPrefix, kPrefix));
}

TEST(DebugTrace, WritesLinesWholeOnEitherSideOfItsRoomOnTheStack) {
  DebugCapture log;
  // Lengths of the whole line, prefix included: 512 means a message of 488 characters.
  for (const size_t lineLength : {510, 511, 512, 513}) {
    const size_t length = lineLength - kPrefix.size();
    VYNDebugTrace::Print(&kSite, "%s", std::string(length, 'y').c_str());
    VYNDebugTrace::PrintWide(&kSite, L"%ls", std::wstring(length, L'y').c_str());
    const std::string whole = kPrefix + std::string(length, 'y');
    EXPECT_THAT(log.Take(), ElementsAre(whole, whole)) << lineLength;
  }
}

TEST(DebugTrace, KeepsAPrefixLongerThanItsRoomOnTheStack) {
  const std::string function(600, 'f');
  const VYNDebugTrace site{"Unit", 42, function.c_str()};
  DebugCapture log;
  VYNDebugTrace::Print(&site, "%s", "");
  VYNDebugTrace::PrintWide(&site, L"%ls", L"");
  const std::string whole = "Unit(42): " + function + " ";
  EXPECT_THAT(log.Take(), ElementsAre(whole, whole));
}

TEST(DebugTrace, AllocatesNothing) {
  const HeapWatch heap;
  VYNDebugTrace::Print(&kSite, "%d", 1);
  VYNDebugTrace::PrintWide(&kSite, L"%d", 1);
  EXPECT_EQ(heap.Allocations(), 0u);
}

}  // namespace
