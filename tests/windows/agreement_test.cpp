// Runs on Linux, in the folder where the Windows host has left its output.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "measure.h"
#include "scenarios.h"
#include "technology.h"

namespace {

TEST(WindowsLibrary, SoundsLikeTheLinuxOne) {
  for (const Scenario& scenario : kScenarios) {
    static ScenarioOutput here, there;
    ASSERT_TRUE(Play(*CreateTechnology(scenario.technology), scenario, here));
    ASSERT_TRUE(
        std::ifstream(scenario.file, std::ios::binary).read(reinterpret_cast<char*>(there), sizeof there));
    for (int c = 0; c < 2; ++c) {
      std::printf("%-11s channel %d: largest difference %.3g, error %.1f dB\n", scenario.file, c,
                  MaxDifference(there[c], here[c]), ErrorDb(there[c], here[c]));
      EXPECT_GT(Rms(here[c]), 0.01);
      // The maths libraries may differ in the last bit of a coefficient, which the suite's low filters
      // magnify.
      EXPECT_LT(ErrorDb(there[c], here[c]), scenario.mainTech ? -70 : -120) << scenario.file;
    }
  }
}

}  // namespace
