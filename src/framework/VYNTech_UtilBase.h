// The host adapter: IVYNDSP on top of a parameter utility.
//
// The host sees named integers and symbols, and lists of channels. The utility sees typed values by
// index, and stereo blocks. vyntech.h says what each operation promises.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "VYNTechUtility.h"
#include "vyntech/vyntech.h"

// Whether the list ends as vyntech.h says, at a null `next` or back at its first node. A list that leads
// back to a later node is walked no further than its loop, by this and the two below.
bool channelListEnds(const VYNChannelNode* list);

// The samples of the first node that carries the channel; null if none does.
float* findChannelData(const VYNChannelNode* list, uint32_t channel);

// Copies each input channel to the output of the same index, where both exist.
void copyChannels(const VYNChannelNode* in, const VYNChannelNode* out, uint32_t frames);

// A technology adds GetName and Reserved14, and calls SetUtility from its constructor.
class VYNTech_UtilBase : public IVYNDSP {
 public:
  VYNTech_UtilBase() = default;
  VYNTech_UtilBase(const VYNTech_UtilBase&) = delete;
  VYNTech_UtilBase& operator=(const VYNTech_UtilBase&) = delete;

  uint32_t GetVersion() override;
  uint32_t GetLibVersion() override;
  uint32_t GetBlockSize() override;
  uint32_t GetReservedInfo() override;
  int32_t GetParameterList(const VYNParamDesc** out) override;
  int32_t Reserved7() override { return 0; }
  bool SetParameter(const char* name, int32_t value) override;
  bool SetParameterString(const char* name, const char* text) override;
  bool GetParameter(const char* name, int32_t* value) override;
  bool GetPS2Value(const char* name, const char** symbol) override;
  bool Reserved12() override { return false; }
  int32_t Reserved13() override { return 0; }
  bool Init(uint32_t channels, uint32_t sampleRate) override;
  bool Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) override;

  // Once, with a utility that has all its parameters and is not owned. Builds the descriptors, and
  // throws if memory runs out.
  virtual void SetUtility(IVYNTechUtility* utility);

 protected:
  IVYNTechUtility* m_Utility = nullptr;
  uint32_t m_Channels = 0;
  bool m_Initialised = false;  // for processing m_Channels channels

 private:
  void BuildParameterList();
  void DescribeItems(int32_t index, VYNParamDesc& desc);
  int32_t FindParameter(const char* name) const;  // -1 if there is none
  const char* AddNameString(const char* text);
  const char* FindNameString(const char* text) const;

  std::vector<VYNParamDesc> m_Descriptors;

  // What the descriptors point at. A deque leaves its elements in place as it grows.
  std::deque<std::string> m_NameStrings;
  std::deque<std::vector<const char*>> m_SymbolLists;
};
