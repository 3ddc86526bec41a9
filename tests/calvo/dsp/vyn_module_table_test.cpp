/*
 * Renders each module table as one line of text, a name and four version parts per entry, so that
 * a single string comparison covers names, versions, order and length.
 */
#include "vyn_module_table.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

std::string Described(std::span<const vyn_module_entry> modules) {
  std::string text;
  for (const vyn_module_entry& module : modules) {
    // A nameless entry closes a terminated list; the word "end" tells it from a table that simply
    // runs out.
    if (!module.name) return text + "end";
    text += module.name;
    for (int i = 0; i < 4; ++i) text.append(i ? "." : " ").append(std::to_string(module.getVersion(i)));
    text += ", ";
  }
  return text;
}

TEST(ModuleTable, ListsVersionsAndDependencies) {
  EXPECT_EQ(Described(vyn_module_table),
            "vyn_common 4.2.0.0, vyn_lvnhd 2.1.0.0, vyn_parlog 2.0.0.0, vyn_zn3d 2.4.1.0, vyn_rvhp 4.3.0.0, "
            "vyn_geq 5.0.1.0, vyn_grhd 1.4.0.0, vyn_aeq 2.1.0.0, vyn_mvol 1.0.0.0, vyn_hardlimiter 4.0.0.0, "
            "vyn_basstreble 1.0.0.0, vyn_cv3d 1.4.6.0, ");
  EXPECT_EQ(Described(vyn_rvhp_dependencies),
            "vyn_common 4.2.0.0, vyn_rvdecoder 3.0.0.0, vyn_spatia 3.0.1.0, vyn_grhd 1.4.0.0, "
            "vyn_rvhp 4.3.0.0, end");
  // Parts run from 0 to 3, so 4 and -1 are the nearest indices outside.
  EXPECT_EQ(vyn_cv3d_get_version(4), -1);
  EXPECT_EQ(vyn_cv3d_get_version(-1), -1);
}

}  // namespace
