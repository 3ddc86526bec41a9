// A parameter utility holds all that a technology knows about itself and its parameters.
//
// Parameters are addressed by index: the utility's own from 0, then those of its filter designers.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "IVYNTechUtilityDesigner.h"
#include "VYNTechTypes.h"

enum : int32_t {
  VYN_PARAM_STATE_NORMAL = 0,
  VYN_PARAM_STATE_INACTIVE = 2,  // has no effect for now, or follows another parameter
};

// Results of type int32_t are the codes of vyn_result.h, counts and states apart. *statesChanged tells
// the caller that GetParamState may now answer differently.
class IVYNTechUtility {
 public:
  virtual ~IVYNTechUtility() = default;

  // False for an entry that does not exist.
  virtual bool GetInfo(uint32_t id, VYNTechVariant* out) = 0;
  virtual bool GetSampleRate(int32_t index, uint32_t* rate) = 0;
  virtual bool GetSampleFormat(int32_t index, VYNSampleFormat* format) = 0;

  // The caller proposes a length in *frames and finds the agreed one there.
  virtual void NegotiateBlockSize(uint32_t* frames) = 0;
  virtual int32_t Init(uint32_t sampleRate, bool* statesChanged) = 0;
  virtual int32_t Process(const VYNBufferDesc* in, const VYNBufferDesc* out, uint32_t frames) = 0;

  virtual void ApplyDefaults() = 0;
  virtual int32_t GetParamCount() = 0;

  // VYN_ERR_INVALID for an attribute or item that does not exist, VYN_ERR_RANGE past the last parameter.
  virtual int32_t GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) = 0;
  virtual int32_t GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) = 0;
  virtual int32_t SetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) = 0;
  virtual int32_t GetControl(int32_t index, VYNTechVariant* out) = 0;

  virtual int32_t GetParamState(int32_t index) = 0;
  virtual bool ReservedQuery() = 0;
  virtual bool GetSectionName(uint32_t section, char* name) = 0;
};

// A utility's own parameters, registered under the indexes 0 to Count() - 1.
class VYNTechParamTable {
 public:
  // Copies the row and its items, in place of any earlier row of that index.
  void RegisterParam(int32_t index, const VYNTechParamDef* row);

  int32_t Count() const { return static_cast<int32_t>(m_Records.size()); }
  bool GetAttr(int32_t index, uint32_t attr, VYNTechVariant* out) const;
  bool GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) const;

 private:
  struct VYNTechParamRecord {
    VYNTechParamDef row;  // without its pointer to the items
    std::vector<VYNTechEnumItem> items;
  };

  std::map<int32_t, VYNTechParamRecord> m_Records;
};

// A technology's description, its rates and formats, and the memory of its modules.
class VYNTechInfoTable {
 public:
  void RegisterTechInfo(const VYNTechInfo* info);
  void SetBlockFrames(const VYNTechVariant* frames) { m_Entries[VYN_INFO_BLOCK_FRAMES] = *frames; }
  void AddSampleRate(uint32_t rate) { m_SampleRates.push_back(rate); }
  void AddSampleFormat(VYNSampleFormat format) { m_SampleFormats.push_back(format); }

  bool GetInfo(uint32_t id, VYNTechVariant* out) const;
  bool GetSampleRate(int32_t index, uint32_t* rate) const;
  bool GetSampleFormat(int32_t index, VYNSampleFormat* format) const;

  // A block that lives as long as the table; null if the heap has none.
  void* Allocate(uint32_t size);

 private:
  std::map<uint32_t, VYNTechVariant> m_Entries;
  std::vector<uint32_t> m_SampleRates;
  std::vector<VYNSampleFormat> m_SampleFormats;
  std::vector<std::unique_ptr<std::byte[]>> m_Blocks;
};

// Lays the parameters of several designers end to end, from index 0. An index outside them gives
// VYN_ERR_RANGE.
class VYNTechDesignerRegistry {
 public:
  // The designer is not owned, and its parameters are counted now.
  void Add(IVYNTechUtilityDesigner* designer);

  int32_t GetParamCount() const { return m_Entries.empty() ? 0 : m_Entries.back().endIndex; }
  int32_t GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) const;
  int32_t GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) const;
  int32_t SetValue(int32_t index, const VYNTechVariant* value) const;
  int32_t GetValue(int32_t index, VYNTechVariant* out) const;
  void ApplyDefaults() const;

 private:
  struct VYNDesignerEntry {
    int32_t endIndex;  // one past the designer's last parameter
    IVYNTechUtilityDesigner* designer;
  };

  template <class Operation, class... Arguments>
  int32_t Forward(Operation operation, int32_t index, Arguments... arguments) const;

  std::vector<VYNDesignerEntry> m_Entries;
};

// All of the interface that is the same for every technology. A concrete utility fills the three tables
// in its constructor and supplies the hooks.
class VYNTechUtility : public IVYNTechUtility {
 public:
  bool GetInfo(uint32_t id, VYNTechVariant* out) override;
  bool GetSampleRate(int32_t index, uint32_t* rate) override;
  bool GetSampleFormat(int32_t index, VYNSampleFormat* format) override;
  void NegotiateBlockSize(uint32_t* frames) override;
  int32_t Init(uint32_t sampleRate, bool* statesChanged) override;
  int32_t Process(const VYNBufferDesc* in, const VYNBufferDesc* out, uint32_t frames) override;
  void ApplyDefaults() override;
  int32_t GetParamCount() override;
  int32_t GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) override;
  int32_t GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) override;
  int32_t SetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) override;
  int32_t GetControl(int32_t index, VYNTechVariant* out) override;
  int32_t GetParamState(int32_t index) override;
  bool ReservedQuery() override;
  bool GetSectionName(uint32_t section, char* name) override;

 protected:
  // VYN_ERR_INVALID for a rate that is not supported.
  virtual int32_t MyInit(uint32_t sampleRate, bool* statesChanged) = 0;

  // A channel that the host did not supply has a null pointer: refuse the block.
  virtual int32_t MyProcess(const VYNBufferDesc* in, const VYNBufferDesc* out, uint32_t frames) = 0;

  // For every index below the own count, negative ones included. The host can send text to any
  // parameter: one that wants a number answers VYN_ERR_INVALID and changes nothing.
  virtual int32_t MySetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) = 0;
  virtual int32_t MyGetControl(int32_t index, VYNTechVariant* out) = 0;

  virtual void MyNegotiateBlockSize(uint32_t* /*frames*/) {}
  virtual void MyApplyDefaults() {}  // after the own defaults and the designers'
  virtual int32_t MyGetParamState(int32_t /*index*/) { return VYN_PARAM_STATE_NORMAL; }
  virtual bool MyReservedQuery() { return false; }
  virtual bool MyGetSectionName(uint32_t /*section*/, char* /*name*/) { return false; }

  VYNTechParamTable m_ParamTable;
  VYNTechInfoTable m_InfoTable;
  VYNTechDesignerRegistry m_Designers;

 private:
  friend void* VYNTechUtilityAlloc(uint32_t size, uint64_t reserved, void* context);
};

// A VYNAllocFn whose context is a VYNTechUtility* (that very type, not a derived one's pointer). The
// memory lives as long as the utility.
void* VYNTechUtilityAlloc(uint32_t size, uint64_t reserved, void* context);
