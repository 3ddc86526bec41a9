#include "vyn_module_table.h"

namespace {

int numberAt(const std::array<int, 4>& version, int index) {
  return index >= 0 && index < std::ssize(version) ? version[index] : -1;
}

constexpr vyn_module_entry kCommon{"vyn_common", vyn_common_get_version};
constexpr vyn_module_entry kLvnhd{"vyn_lvnhd", vyn_lvnhd_get_version};
constexpr vyn_module_entry kParlog{"vyn_parlog", vyn_parlog_get_version};
constexpr vyn_module_entry kZn3d{"vyn_zn3d", vyn_zn3d_get_version};
constexpr vyn_module_entry kRvhp{"vyn_rvhp", vyn_rvhp_get_version};
constexpr vyn_module_entry kGeq{"vyn_geq", vyn_geq_get_version};
constexpr vyn_module_entry kGrhd{"vyn_grhd", vyn_grhd_get_version};
constexpr vyn_module_entry kAeq{"vyn_aeq", vyn_aeq_get_version};
constexpr vyn_module_entry kMvol{"vyn_mvol", vyn_mvol_get_version};
constexpr vyn_module_entry kHardlimiter{"vyn_hardlimiter", vyn_hardlimiter_get_version};
constexpr vyn_module_entry kBasstreble{"vyn_basstreble", vyn_basstreble_get_version};
constexpr vyn_module_entry kCv3d{"vyn_cv3d", vyn_cv3d_get_version};
constexpr vyn_module_entry kRvdecoder{"vyn_rvdecoder", vyn_rvdecoder_get_version};
constexpr vyn_module_entry kSpatia{"vyn_spatia", vyn_spatia_get_version};
constexpr vyn_module_entry kEnd{};

}  // namespace

int vyn_common_get_version(int index) { return numberAt({4, 2, 0, 0}, index); }
int vyn_lvnhd_get_version(int index) { return numberAt({2, 1, 0, 0}, index); }
int vyn_parlog_get_version(int index) { return numberAt({2, 0, 0, 0}, index); }
int vyn_zn3d_get_version(int index) { return numberAt({2, 4, 1, 0}, index); }
int vyn_rvhp_get_version(int index) { return numberAt({4, 3, 0, 0}, index); }
int vyn_geq_get_version(int index) { return numberAt({5, 0, 1, 0}, index); }
int vyn_grhd_get_version(int index) { return numberAt({1, 4, 0, 0}, index); }
int vyn_aeq_get_version(int index) { return numberAt({2, 1, 0, 0}, index); }
int vyn_mvol_get_version(int index) { return numberAt({1, 0, 0, 0}, index); }
int vyn_hardlimiter_get_version(int index) { return numberAt({4, 0, 0, 0}, index); }
int vyn_basstreble_get_version(int index) { return numberAt({1, 0, 0, 0}, index); }
int vyn_cv3d_get_version(int index) { return numberAt({1, 4, 6, 0}, index); }
int vyn_rvdecoder_get_version(int index) { return numberAt({3, 0, 0, 0}, index); }
int vyn_spatia_get_version(int index) { return numberAt({3, 0, 1, 0}, index); }

// Each table is made with std::to_array, whose length is that of its entries: a table of the declared length
// with an entry left out does not compile, where a braced list would fill the gap with a null entry.
constinit const std::array<vyn_module_entry, 12> vyn_module_table = std::to_array<vyn_module_entry>(
    {kCommon, kLvnhd, kParlog, kZn3d, kRvhp, kGeq, kGrhd, kAeq, kMvol, kHardlimiter, kBasstreble, kCv3d});

constinit const std::array<vyn_module_entry, 3> vyn_lvnhd_dependencies =
    std::to_array({kCommon, kLvnhd, kEnd});
constinit const std::array<vyn_module_entry, 6> vyn_rvhp_dependencies =
    std::to_array({kCommon, kRvdecoder, kSpatia, kGrhd, kRvhp, kEnd});
constinit const std::array<vyn_module_entry, 3> vyn_geq_dependencies = std::to_array({kCommon, kGeq, kEnd});
constinit const std::array<vyn_module_entry, 3> vyn_grhd_dependencies = std::to_array({kCommon, kGrhd, kEnd});
constinit const std::array<vyn_module_entry, 3> vyn_hardlimiter_dependencies =
    std::to_array({kCommon, kHardlimiter, kEnd});
