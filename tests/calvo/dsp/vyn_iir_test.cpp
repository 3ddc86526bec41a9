#include "vyn_iir.h"

#include <gmock/gmock.h>

#include "module_driver.h"

namespace {

using testing::ElementsAre;

TEST(Cascade, KeepsRunningSectionsAndStartsAddedOnesAtRest) {
  // Each section is a delay of one sample.
  const std::array<float, 6> one{0, 1, 0, 0, 0, 1};
  const std::array<float, 11> two{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10};
  std::array<std::byte, vyn_iir_bytes(4)> memory;
  vyn_iir* iir = nullptr;
  EXPECT_EQ(vyn_iir_create(&iir, memory.data(), nullptr, nullptr, 0), VYN_ERR_RANGE);
  ASSERT_EQ(vyn_iir_create(&iir, memory.data(), nullptr, nullptr, 4), VYN_OK);
  const auto run = [&](Signal x) {
    vyn_iir_process(*iir, x);
    return x;
  };

  ASSERT_EQ(vyn_iir_set_coefs(iir, 4, two.data()), VYN_OK);
  EXPECT_THAT(run({1, 2, 3}), ElementsAre(0, 0, 10));
  ASSERT_EQ(vyn_iir_set_coefs(iir, 2, one.data()), VYN_OK);
  EXPECT_EQ(vyn_iir_set_coefs(iir, 5, two.data()), VYN_ERR_RANGE);
  EXPECT_THAT(run({4, 5}), ElementsAre(3, 4));
  ASSERT_EQ(vyn_iir_set_coefs(iir, 3, two.data()), VYN_OK);
  EXPECT_THAT(run({6, 7, 8}), ElementsAre(0, 50, 60));
}

}  // namespace
