/*
 * Drives the exported enumerate, create and destroy functions as a host would: with listed names,
 * near misses, null pointers and a heap that runs out. ListedNames collects the names through the
 * enumeration callback, and the loops run over what it returns, while the first test pins the
 * exact list and its order. ExpectNoObjectFor holds the rule for every refused name: a false
 * result and a null object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "debug_capture.h"
#include "heap_watch.h"
#include "technology.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;

std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  VYNTechEnumProcesses(
      [](const char* name, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(name);
      },
      &names);
  return names;
}

void ExpectNoObjectFor(const char* name) {
  // The pointer starts out non-null, so the null check passes only if the refused call wrote to
  // it. It is never dereferenced.
  char stale = 0;
  auto* object = reinterpret_cast<IVYNDSP*>(&stale);
  EXPECT_FALSE(VYNTechCreateProcess(name, &object)) << name;
  EXPECT_EQ(object, nullptr) << name;
}

TEST(Exports, CreateEveryListedTechnologyWithItsBanner) {
  EXPECT_THAT(ListedNames(), testing::ElementsAre("VYN Calvo", "ZOR NEB"));
  for (const std::string& name : ListedNames()) {
    DebugCapture log;
    const Technology technology = CreateTechnology(name.c_str());
    EXPECT_EQ(technology->GetName(), name);
    EXPECT_TRUE(technology->Reserved14());
    EXPECT_THAT(log.Take(), Contains(HasSubstr("PrintVersionBanner   " + name + "     1.4.")));
  }
}

TEST(Exports, MatchNamesExactly) {
  DebugCapture log;
  ExpectNoObjectFor("");
  for (std::string name : ListedNames()) {
    ExpectNoObjectFor((name + " ").c_str());
    ExpectNoObjectFor(name.substr(0, name.size() - 1).c_str());
    for (char& c : name) c = static_cast<char>(std::tolower(c));
    ExpectNoObjectFor(name.c_str());
  }
  EXPECT_THAT(log.Take(), IsEmpty());
}

TEST(Exports, SurviveNullPointers) {
  VYNTechEnumProcesses(nullptr, nullptr);
  VYNTechDestroyProcess(nullptr);
  ExpectNoObjectFor(nullptr);
  EXPECT_FALSE(VYNTechCreateProcess("VYN Calvo", nullptr));
}

TEST(Exports, LeakNothingWhereverMemoryRunsOut) {
  for (const std::string& name : ListedNames()) {
    CreateTechnology(name.c_str());  // builds the tables that last as long as the process
    bool created = false;
    // The budget grows by one up to 32, then faster (32, 34, ... 64, 67), so each of the first
    // failure points is tried and later ones are sampled. The first success ends the loop.
    for (size_t allowed = 0; !created; allowed += 1 + allowed / 32) {
      ptrdiff_t leaked = 0;
      {
        const HeapWatch heap(allowed);
        IVYNDSP* object = nullptr;
        created = VYNTechCreateProcess(name.c_str(), &object);
        VYNTechDestroyProcess(object);
        leaked = heap.LiveBlocks();
      }
      ASSERT_EQ(leaked, 0) << name << " with " << allowed << " allocations";
      ASSERT_LT(allowed, 100000u) << name;
    }
  }
}

}  // namespace
