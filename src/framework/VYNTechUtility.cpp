/*
 * Routes calls on a utility to its own tables, to the hooks of the concrete class or to its filter
 * designers. One index space covers the parameters: an index below the own count stays here, and a
 * higher one is reduced by that count and handed to the designer registry, which reduces it again
 * for the designer concerned. The tables must therefore be filled before the parameters are
 * addressed, and a change in the own count shifts the designers' indexes. The info table also
 * keeps the agreed block length and owns the memory that modules request.
 */
#include "VYNTechUtility.h"

#include <new>
#include <utility>

namespace {

template <class Element>
bool copyElement(const std::vector<Element>& list, int32_t index, Element* out) {
  // The negative test comes first, and std::cmp_greater_equal then compares the signed index with
  // the unsigned size by value. On failure *out is left untouched.
  if (index < 0 || std::cmp_greater_equal(index, list.size())) return false;
  *out = list[index];
  return true;
}

VYNTechVariant textEntry(const VYNUtilString& text) { return VYNTechVariant::String(text.CStr()); }

VYNTechVariant countEntry(uint32_t count) { return VYNTechVariant::Int(static_cast<int32_t>(count)); }

}  // namespace

// Count() is the number of records, not the highest index plus one, so indexes must run from 0
// without gaps. With rows 0 and 2 alone the count is 2, and index 2 would go to the designers.
void VYNTechParamTable::RegisterParam(int32_t index, const VYNTechParamDef* row) {
  VYNTechParamRecord& record = m_Records[index];
  record.row = *row;
  // The copied row would otherwise still point at the caller's array, which may not outlive this
  // call; the items are served from the record's own vector.
  record.row.enumItems = nullptr;
  record.items.assign(row->enumItems, row->enumItems + row->enumCount);
}

bool VYNTechParamTable::GetAttr(int32_t index, uint32_t attr, VYNTechVariant* out) const {
  const auto found = m_Records.find(index);
  return found != m_Records.end() && found->second.row.GetAttr(attr, out);
}

bool VYNTechParamTable::GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) const {
  const auto found = m_Records.find(index);
  return found != m_Records.end() && copyElement(found->second.items, item, out);
}

void VYNTechInfoTable::RegisterTechInfo(const VYNTechInfo* info) {
  // The whole map is replaced, so registering again discards a negotiated block length and returns
  // it to inputFrames.
  m_Entries = {
      {VYN_INFO_NAME, textEntry(info->name)},
      {VYN_INFO_ABBREVIATION, textEntry(info->abbreviation)},
      {VYN_INFO_VERSION, textEntry(info->version)},
      {VYN_INFO_LIB_VERSION, textEntry(info->libVersion)},
      {VYN_INFO_INPUT_CHANNELS, countEntry(info->inputChannels)},
      {VYN_INFO_OUTPUT_CHANNELS, countEntry(info->outputChannels)},
      {VYN_INFO_RESERVED7, countEntry(info->reserved7)},
      {VYN_INFO_INPUT_FRAMES, countEntry(info->inputFrames)},
      {VYN_INFO_OUTPUT_FRAMES, countEntry(info->outputFrames)},
      {VYN_INFO_BLOCK_FRAMES, countEntry(info->inputFrames)},
      {VYN_INFO_RESERVED11, countEntry(info->reserved11)},
  };
}

bool VYNTechInfoTable::GetInfo(uint32_t id, VYNTechVariant* out) const {
  const auto found = m_Entries.find(id);
  if (found == m_Entries.end()) return false;
  *out = found->second;
  return true;
}

bool VYNTechInfoTable::GetSampleRate(int32_t index, uint32_t* rate) const {
  return copyElement(m_SampleRates, index, rate);
}

bool VYNTechInfoTable::GetSampleFormat(int32_t index, VYNSampleFormat* format) const {
  return copyElement(m_SampleFormats, index, format);
}

void* VYNTechInfoTable::Allocate(uint32_t size) {
  try {
    // The vector may move its unique_ptrs as it grows, but the blocks stay where they are, so
    // addresses handed out earlier remain valid. make_unique also zeroes the bytes.
    return m_Blocks.emplace_back(std::make_unique<std::byte[]>(size)).get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void VYNTechDesignerRegistry::Add(IVYNTechUtilityDesigner* designer) {
  // Stores a running end: designers with 3 and 2 parameters get the ends 3 and 5. The order of the
  // Add calls thus fixes the indexes.
  m_Entries.push_back({GetParamCount() + designer->GetParamCount(), designer});
}

// Finds the first designer whose end lies above the index and calls the given member function with
// the index made local. With ends 3 and 5, index 4 passes the first entry and reaches the second
// designer as 1.
template <class Operation, class... Arguments>
int32_t VYNTechDesignerRegistry::Forward(Operation operation, int32_t index, Arguments... arguments) const {
  int32_t firstIndex = 0;
  for (const auto& [endIndex, designer] : m_Entries) {
    if (index < endIndex) {
      const int32_t local = index - firstIndex;
      // A negative index meets the first entry and is refused here. The count is asked again
      // because the stored end dates from Add, and the designer may have fewer parameters by now.
      if (local < 0 || local >= designer->GetParamCount()) return VYN_ERR_RANGE;
      return (designer->*operation)(local, arguments...);
    }
    firstIndex = endIndex;
  }
  return VYN_ERR_RANGE;
}

int32_t VYNTechDesignerRegistry::GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) const {
  return Forward(&IVYNTechUtilityDesigner::GetParamAttr, index, attr, out);
}

int32_t VYNTechDesignerRegistry::GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) const {
  return Forward(&IVYNTechUtilityDesigner::GetEnumItem, index, item, out);
}

int32_t VYNTechDesignerRegistry::SetValue(int32_t index, const VYNTechVariant* value) const {
  return Forward(&IVYNTechUtilityDesigner::SetValue, index, value);
}

int32_t VYNTechDesignerRegistry::GetValue(int32_t index, VYNTechVariant* out) const {
  return Forward(&IVYNTechUtilityDesigner::GetValue, index, out);
}

void VYNTechDesignerRegistry::ApplyDefaults() const {
  for (const VYNDesignerEntry& entry : m_Entries) entry.designer->ApplyDefaults();
}

bool VYNTechUtility::GetInfo(uint32_t id, VYNTechVariant* out) { return m_InfoTable.GetInfo(id, out); }

bool VYNTechUtility::GetSampleRate(int32_t index, uint32_t* rate) {
  return m_InfoTable.GetSampleRate(index, rate);
}

bool VYNTechUtility::GetSampleFormat(int32_t index, VYNSampleFormat* format) {
  return m_InfoTable.GetSampleFormat(index, format);
}

void VYNTechUtility::NegotiateBlockSize(uint32_t* frames) {
  VYNTechVariant stored;
  // A nonzero stored length replaces the caller's proposal before the hook sees it: with 480
  // stored, a proposal of 512 becomes 480. The proposal stands if the stored length is 0 or no
  // info is registered.
  if (m_InfoTable.GetInfo(VYN_INFO_BLOCK_FRAMES, &stored) && stored.AsInt() != 0) *frames = stored.AsInt();
  MyNegotiateBlockSize(frames);
  // The result is stored after the hook has had its say, so it is the starting point of the next
  // negotiation.
  const VYNTechVariant agreed = countEntry(*frames);
  m_InfoTable.SetBlockFrames(&agreed);
}

int32_t VYNTechUtility::Init(uint32_t sampleRate, bool* statesChanged) {
  return MyInit(sampleRate, statesChanged);
}

int32_t VYNTechUtility::Process(const VYNBufferDesc* in, const VYNBufferDesc* out, uint32_t frames) {
  return MyProcess(in, out, frames);
}

// Own defaults pass through SetControl and so through the same checks in MySetControl as a host's
// values. A refused default does not stop the loop, and its result and state flag are dropped.
void VYNTechUtility::ApplyDefaults() {
  for (int32_t index = 0; index < m_ParamTable.Count(); ++index) {
    VYNTechVariant value;
    bool statesChanged = false;
    if (m_ParamTable.GetAttr(index, VYN_ATTR_DEFAULT, &value)) SetControl(index, &value, &statesChanged);
  }
  m_Designers.ApplyDefaults();
  MyApplyDefaults();
}

int32_t VYNTechUtility::GetParamCount() { return m_ParamTable.Count() + m_Designers.GetParamCount(); }

int32_t VYNTechUtility::GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) {
  const int32_t ownCount = m_ParamTable.Count();
  // With 4 own parameters, index 5 becomes the designers' 1. A negative index stays on the own
  // side, finds no row and gives VYN_ERR_INVALID, not VYN_ERR_RANGE.
  if (index >= ownCount) return m_Designers.GetParamAttr(index - ownCount, attr, out);
  return m_ParamTable.GetAttr(index, attr, out) ? VYN_OK : VYN_ERR_INVALID;
}

int32_t VYNTechUtility::GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) {
  const int32_t ownCount = m_ParamTable.Count();
  if (index >= ownCount) return m_Designers.GetEnumItem(index - ownCount, item, out);
  return m_ParamTable.GetEnumItem(index, item, out) ? VYN_OK : VYN_ERR_INVALID;
}

int32_t VYNTechUtility::SetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) {
  const int32_t ownCount = m_ParamTable.Count();
  if (index < ownCount) return MySetControl(index, value, statesChanged);
  *statesChanged = false;
  return m_Designers.SetValue(index - ownCount, value);
}

int32_t VYNTechUtility::GetControl(int32_t index, VYNTechVariant* out) {
  const int32_t ownCount = m_ParamTable.Count();
  return index < ownCount ? MyGetControl(index, out) : m_Designers.GetValue(index - ownCount, out);
}

// The index is not split here: the hook also receives those of designer parameters, still counted
// from the utility's first.
int32_t VYNTechUtility::GetParamState(int32_t index) { return MyGetParamState(index); }

bool VYNTechUtility::ReservedQuery() { return MyReservedQuery(); }

bool VYNTechUtility::GetSectionName(uint32_t section, char* name) { return MyGetSectionName(section, name); }

void* VYNTechUtilityAlloc(uint32_t size, uint64_t /*reserved*/, void* context) {
  return static_cast<VYNTechUtility*>(context)->m_InfoTable.Allocate(size);
}
