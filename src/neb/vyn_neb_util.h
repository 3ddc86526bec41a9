// The virtualiser's eleven "NEB-" parameters, each passed on to the file layer or to the engine.
#pragma once

#include <array>
#include <string>

#include "VYNTechUtility.h"
#include "zor_neb.h"

// Reading a parameter answers what was last given, accepted or not, and -1 if nothing was: the engine is
// never asked. Nor are the published defaults applied; the engine starts with its own.
class VYNNEBUtility final : public VYNTechUtility {
 public:
  static constexpr int32_t kParamCount = 11;

  // Fills in the table's functions. Its owner adds the handle, and keeps it alive.
  explicit VYNNEBUtility(ZorNebApiTable* table);

 private:
  int32_t MyInit(uint32_t sampleRate, bool* statesChanged) override;
  int32_t MyProcess(const VYNBufferDesc*, const VYNBufferDesc*, uint32_t) override { return VYN_ERR_INVALID; }
  int32_t MySetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) override;
  int32_t MyGetControl(int32_t index, VYNTechVariant* out) override;

  int32_t SetZorcsFile(const char* path);
  int32_t SetNumber(int32_t index, int32_t number);

  uint32_t m_SampleRate = 48000;
  std::array<int32_t, kParamCount> m_Numbers{};  // by index
  std::string m_ZorcsPath;
  ZorNebApiTable* m_Table;
};
