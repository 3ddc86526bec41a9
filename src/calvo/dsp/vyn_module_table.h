// The modules of the speaker suite, their versions and what they depend on.
#pragma once

#include <array>

// Index 0 gives the major number, then come minor, revision and build. Any other index gives -1.
int vyn_common_get_version(int index);
int vyn_lvnhd_get_version(int index);
int vyn_parlog_get_version(int index);
int vyn_zn3d_get_version(int index);
int vyn_rvhp_get_version(int index);
int vyn_geq_get_version(int index);
int vyn_grhd_get_version(int index);
int vyn_aeq_get_version(int index);
int vyn_mvol_get_version(int index);
int vyn_hardlimiter_get_version(int index);
int vyn_basstreble_get_version(int index);
int vyn_cv3d_get_version(int index);
int vyn_rvdecoder_get_version(int index);
int vyn_spatia_get_version(int index);

struct vyn_module_entry {
  const char* name;
  int (*getVersion)(int index);
};

extern const std::array<vyn_module_entry, 12> vyn_module_table;

// Each list ends with the module itself and then a null entry.
extern const std::array<vyn_module_entry, 3> vyn_lvnhd_dependencies;
extern const std::array<vyn_module_entry, 6> vyn_rvhp_dependencies;
extern const std::array<vyn_module_entry, 3> vyn_geq_dependencies;
extern const std::array<vyn_module_entry, 3> vyn_grhd_dependencies;
extern const std::array<vyn_module_entry, 3> vyn_hardlimiter_dependencies;
