// A program that defines no debug receiver: its lines go nowhere, and are not even formatted.
#include <gtest/gtest.h>

#include <string>

#include "VYNDebugTrace.h"
#include "heap_watch.h"

namespace {

TEST(DebugTraceUnreceived, FormatsNothing) {
  // A line this long would take its room from the heap if it were formatted.
  const std::string message(1000, 'x');
  const std::wstring wideMessage(1000, L'x');
  const VYNDebugTrace site{"Unit", 1, "Class::Method"};
  const HeapWatch heap;
  VYNDebugTrace::Print(&site, "%s", message.c_str());
  VYNDebugTrace::PrintWide(&site, L"%ls", wideMessage.c_str());
  EXPECT_EQ(heap.Allocations(), 0u);
}

}  // namespace
