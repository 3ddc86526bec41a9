/*
 * Checks the factory template that constructs a technology, hands it out through a pointer and
 * writes a version banner. One test compares the whole banner, line by line, with what the debug
 * capture received. The other uses a class whose constructor throws and expects a null pointer and
 * no output, so the banner may only be written once construction has succeeded.
 */
#include "VYNAPOUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "debug_capture.h"
#include "sample_utility.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Throws after its SampleTechnology base is complete, so the factory has to turn the exception
// into a false result.
struct FailingTechnology : SampleTechnology {
  FailingTechnology() { throw std::bad_alloc(); }
};

TEST(Factory, MakesTheObjectAndWritesTheBanner) {
  DebugCapture log;
  IVYNDSP* object = nullptr;
  ASSERT_TRUE(VYNAPOUtils::CreateTechnology<SampleTechnology>("Sample", &object));
  const std::unique_ptr<IVYNDSP> owner(object);
  EXPECT_STREQ(object->GetName(), "Sample");

  const auto line = [](int number, const std::string& text) {
    return "VYNAPOUtils(" + std::to_string(number) + "): VYNAPOUtils::PrintVersionBanner " + text + "\n";
  };
  EXPECT_THAT(log.Take(),
              ElementsAre(line(12, std::string(67, '*')), line(13, "  Name       Version     Built "),
                          line(14, "  ZOR APO    3.4.17.0      Wed Mar 18 17:44:49 2015    "),
                          line(15, "  Sample     9.8.7      Jan 29 2015 02:05:31 -0800    "),
                          line(16, std::string(67, '*'))));
}

TEST(Factory, GivesNullAndNoBannerWhenConstructionFails) {
  DebugCapture log;
  SampleTechnology stale;
  IVYNDSP* object = &stale;
  EXPECT_FALSE(VYNAPOUtils::CreateTechnology<FailingTechnology>("Sample", &object));
  EXPECT_EQ(object, nullptr);
  EXPECT_THAT(log.Take(), IsEmpty());
}

}  // namespace
