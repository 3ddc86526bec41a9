#include "VYNTech_UtilBase.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "cpu.h"
#include "debug_output.h"

namespace {

constexpr uint32_t kStereo = 2;
constexpr size_t kMaxHostTextLength = 254;

// The host may be built by another compiler, so an exception must stop here.
template <class Operation>
bool falseOnException(Operation operation) {
  try {
    return operation();
  } catch (...) {
    return false;
  }
}

// The nodes of a host's channel list, in order. The list ends at a null `next` or where `next` leads back to
// its first node. A list that leads back to a later node has no end; the walk stops where it meets a node
// for the second time. It keeps one node and meets it again only in a loop: the node reached after each
// power of two steps replaces the one kept, so that once the kept node lies in the loop, the walk comes
// round to it within as many steps again. Every node has then been visited.
class ChannelWalk {
 public:
  explicit ChannelWalk(const VYNChannelNode* list) : m_List(list), m_Node(list), m_Kept(list) {}

  const VYNChannelNode* node() const { return m_Node; }

  // Whether the walk stopped at a node met before, and not at an end of the list.
  bool looped() const { return m_Looped; }

  void advance() {
    m_Node = m_Node->next == m_List ? nullptr : m_Node->next;
    if (m_Node == nullptr) return;
    if (m_Node == m_Kept) {
      m_Looped = true;
      m_Node = nullptr;
    } else if (++m_Steps == m_Span) {
      m_Kept = m_Node;
      m_Span *= 2;
      m_Steps = 0;
    }
  }

 private:
  const VYNChannelNode* m_List;
  const VYNChannelNode* m_Node;
  const VYNChannelNode* m_Kept;
  size_t m_Steps = 0, m_Span = 1;
  bool m_Looped = false;
};

// An entry or attribute that the utility does not have reads as the integer 0, or as an empty text.
VYNTechVariant infoOf(IVYNTechUtility& utility, uint32_t id) {
  VYNTechVariant value;
  return utility.GetInfo(id, &value) ? value : VYNTechVariant{};
}

VYNTechVariant attributeOf(IVYNTechUtility& utility, int32_t index, uint32_t attr) {
  VYNTechVariant value;
  return utility.GetParamAttr(index, attr, &value) == VYN_OK ? value : VYNTechVariant{};
}

std::vector<VYNTechEnumItem> itemsOf(IVYNTechUtility& utility, int32_t index) {
  std::vector<VYNTechEnumItem> items;
  VYNTechEnumItem item;
  while (utility.GetEnumItem(index, static_cast<int32_t>(items.size()), &item) == VYN_OK)
    items.push_back(item);
  return items;
}

// Parts above 255 are not masked: they spill into the byte before.
uint32_t packVersion(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  uint32_t packed = 0;
  for (const int shift : {24, 16, 8, 0}) {
    uint32_t part = 0;
    const auto [next, error] = std::from_chars(at, end, part);
    packed |= part << shift;
    if (error != std::errc{} || next == end || *next != '.') break;
    at = next + 1;
  }
  return packed;
}

// The kind, scale and default of a parameter, leaving enumerations aside.
void describeValue(IVYNTechUtility& utility, int32_t index, VYNParamDesc& desc) {
  const float step = attributeOf(utility, index, VYN_ATTR_STEP).AsFloat();
  const VYNTechVariant def = attributeOf(utility, index, VYN_ATTR_DEFAULT);
  if (def.IsFloat() && step < 1.0f) {
    const bool inHundredths = step == 0.01f;
    desc.def = truncateToInt32(def.AsFloat() / step);
    desc.kind = inHundredths ? VYN_PARAM_KIND_FLOAT_CENTI : VYN_PARAM_KIND_FLOAT_STEPS;
    desc.scale = inHundredths ? 100.0f : 1.0f / step;
  } else if (def.IsInt()) {
    desc.def = def.AsInt();
    if (attributeOf(utility, index, VYN_ATTR_FLAGS).AsInt() & VYN_FLAG_DB)
      desc.kind = VYN_PARAM_KIND_INT_FLAGGED;
  }
}

void describeRange(IVYNTechUtility& utility, int32_t index, VYNParamDesc& desc) {
  const float step = attributeOf(utility, index, VYN_ATTR_STEP).AsFloat();
  const auto describeBound = [&](uint32_t attr, int32_t& hostBound) {
    const VYNTechVariant bound = attributeOf(utility, index, attr);
    if (bound.IsFloat()) hostBound = truncateToInt32(bound.AsFloat() / step);
    if (bound.IsInt()) hostBound = bound.AsInt();
  };
  describeBound(VYN_ATTR_MIN, desc.min);
  describeBound(VYN_ATTR_MAX, desc.max);
}

bool isScaled(const VYNParamDesc& desc) {
  return desc.kind == VYN_PARAM_KIND_FLOAT_CENTI || desc.kind == VYN_PARAM_KIND_FLOAT_STEPS;
}

// The result has the type of the current value, which need not be the type of the parameter's row.
VYNTechVariant fromHost(int32_t value, const VYNParamDesc& desc, const VYNTechVariant& current) {
  const float real = static_cast<float>(value) / desc.scale;
  if (current.IsFloat()) return VYNTechVariant::Float(real);
  if (current.IsInt()) return VYNTechVariant::Int(isScaled(desc) ? truncateToInt32(real) : value);
  return current;
}

// Rounded, so that a host reads back what it set although the stored float lies a little off the step.
int32_t toHost(const VYNTechVariant& number, const VYNParamDesc& desc) {
  if (number.IsInt() && !isScaled(desc)) return number.AsInt();
  const float real = number.IsInt() ? static_cast<float>(number.AsInt()) : number.AsFloat();
  return truncateToInt32(std::round(real * desc.scale));
}

// One of the adapter's lines, built in place: two texts of a variant's length, a number and a few words
// always fit. Numbers read the same whatever locale the host has chosen: std::to_chars formats as the
// classic locale does, a float with six significant digits.
class LogLine {
 public:
  LogLine& operator<<(std::string_view text) {
    const size_t length = std::min(text.size(), kCapacity - 1 - m_Length);
    m_Length += text.copy(&m_Text[m_Length], length);
    return *this;
  }

  LogLine& operator<<(int32_t number) { return append(number); }
  LogLine& operator<<(float number) { return append(number, std::chars_format::general, 6); }

  const char* c_str() {
    m_Text[m_Length] = 0;
    return m_Text.data();
  }

 private:
  static constexpr size_t kCapacity = 2 * VYNTechVariant::kMaxTextLength + 64;

  template <class Number, class... Form>
  LogLine& append(Number number, Form... form) {
    std::array<char, 32> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number, form...).ptr;
    return *this << std::string_view(digits.data(), end);
  }

  std::array<char, kCapacity> m_Text;
  size_t m_Length = 0;
};

// The adapter's lines have no site prefix.
void logValue(IVYNTechUtility& utility, const char* beforeIndex, int32_t index, const char* afterIndex,
              const VYNTechVariant& value) {
  if (!narrowDebugOutputReceived()) return;
  LogLine line;
  line << beforeIndex << index << afterIndex << attributeOf(utility, index, VYN_ATTR_LABEL).AsString()
       << " = ";
  if (value.IsFloat())
    line << value.AsFloat() << "f \n";
  else if (value.IsInt())
    line << value.AsInt() << "\n";
  else
    line << value.AsString() << "\n";
  writeDebugOutput(line.c_str());
}

bool logAndSet(IVYNTechUtility& utility, int32_t index, const VYNTechVariant& value,
               const VYNTechVariant& shown) {
  logValue(utility, "Set [", index, "]\t", shown);
  bool statesChanged = false;
  return utility.SetControl(index, &value, &statesChanged) == VYN_OK;
}

bool setBySymbol(IVYNTechUtility& utility, int32_t index, std::string_view symbol) {
  const std::vector<VYNTechEnumItem> items = itemsOf(utility, index);
  return std::any_of(items.begin(), items.end(), [&](const VYNTechEnumItem& item) {
    return symbol == item.symbol.CStr() &&
           logAndSet(utility, index, VYNTechVariant::Int(static_cast<int32_t>(item.value)),
                     VYNTechVariant::String(symbol));
  });
}

auto findItem(const std::vector<VYNTechEnumItem>& items, uint32_t value) {
  return std::find_if(items.begin(), items.end(),
                      [value](const VYNTechEnumItem& item) { return item.value == value; });
}

}  // namespace

bool channelListEnds(const VYNChannelNode* list) {
  ChannelWalk walk(list);
  while (walk.node() != nullptr) walk.advance();
  return !walk.looped();
}

float* findChannelData(const VYNChannelNode* list, uint32_t channel) {
  for (ChannelWalk walk(list); walk.node() != nullptr; walk.advance())
    if (walk.node()->channel == channel) return walk.node()->data;
  return nullptr;
}

void copyChannels(const VYNChannelNode* in, const VYNChannelNode* out, uint32_t frames) {
  for (ChannelWalk walk(in); walk.node() != nullptr; walk.advance()) {
    const VYNChannelNode* const node = walk.node();
    float* const target = findChannelData(out, node->channel);
    if (node->data != nullptr && target != nullptr && target != node->data)
      std::memmove(target, node->data, frames * sizeof(float));
  }
}

void VYNTech_UtilBase::SetUtility(IVYNTechUtility* utility) {
  m_Utility = utility;
  BuildParameterList();
}

uint32_t VYNTech_UtilBase::GetVersion() {
  return packVersion(infoOf(*m_Utility, VYN_INFO_VERSION).AsString());
}

uint32_t VYNTech_UtilBase::GetLibVersion() {
  return packVersion(infoOf(*m_Utility, VYN_INFO_LIB_VERSION).AsString());
}

uint32_t VYNTech_UtilBase::GetBlockSize() { return infoOf(*m_Utility, VYN_INFO_INPUT_FRAMES).AsInt(); }

uint32_t VYNTech_UtilBase::GetReservedInfo() { return infoOf(*m_Utility, VYN_INFO_RESERVED11).AsInt(); }

int32_t VYNTech_UtilBase::GetParameterList(const VYNParamDesc** out) {
  if (out != nullptr && !m_Descriptors.empty()) *out = m_Descriptors.data();
  return static_cast<int32_t>(m_Descriptors.size());
}

bool VYNTech_UtilBase::SetParameter(const char* name, int32_t value) {
  const int32_t index = FindParameter(name);
  if (index < 0 || m_Descriptors[index].kind == VYN_PARAM_KIND_ENUM) return false;
  return falseOnException([&] {
    VYNTechVariant current;
    if (m_Utility->GetControl(index, &current) != VYN_OK) return false;
    const VYNTechVariant converted = fromHost(value, m_Descriptors[index], current);
    return logAndSet(*m_Utility, index, converted, converted);
  });
}

bool VYNTech_UtilBase::SetParameterString(const char* name, const char* text) {
  const int32_t index = FindParameter(name);
  if (index < 0) return false;
  return falseOnException([&] {
    if (m_Descriptors[index].kind == VYN_PARAM_KIND_ENUM)
      return text != nullptr && setBySymbol(*m_Utility, index, text);
    const std::string_view whole = text != nullptr ? text : "";
    const VYNTechVariant value = VYNTechVariant::String(whole.substr(0, kMaxHostTextLength));
    return logAndSet(*m_Utility, index, value, value);
  });
}

bool VYNTech_UtilBase::GetParameter(const char* name, int32_t* value) {
  const int32_t index = FindParameter(name);
  if (value == nullptr || index < 0 || m_Descriptors[index].kind == VYN_PARAM_KIND_ENUM) return false;
  return falseOnException([&] {
    VYNTechVariant current;
    if (m_Utility->GetControl(index, &current) != VYN_OK) return false;
    if (!current.IsString()) *value = toHost(current, m_Descriptors[index]);
    return true;
  });
}

bool VYNTech_UtilBase::GetPS2Value(const char* name, const char** symbol) {
  const int32_t index = FindParameter(name);
  if (symbol == nullptr || index < 0 || m_Descriptors[index].kind != VYN_PARAM_KIND_ENUM) return false;
  return falseOnException([&] {
    VYNTechVariant current;
    if (m_Utility->GetControl(index, &current) != VYN_OK) return false;
    logValue(*m_Utility, "Get PS2 Value ", index, "\t", current);
    const std::vector<VYNTechEnumItem> items = itemsOf(*m_Utility, index);
    const auto item = findItem(items, current.AsInt());
    if (item == items.end()) return false;
    *symbol = FindNameString(item->symbol.CStr());
    return *symbol != nullptr;
  });
}

bool VYNTech_UtilBase::Init(uint32_t channels, uint32_t sampleRate) {
  const bool accepted = falseOnException([&] {
    bool statesChanged = false;
    return m_Utility->Init(sampleRate, &statesChanged) == VYN_OK;
  });
  // A refusal leaves a working object alone. Any other keeps the count, so that Process fails instead
  // of passing the sound through as if it had been processed.
  if (accepted || !m_Initialised) {
    m_Channels = channels;
    m_Initialised = accepted;
  }
  return accepted;
}

bool VYNTech_UtilBase::Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) {
  if (!channelListEnds(in) || !channelListEnds(out)) return false;
  if (m_Channels < kStereo) {
    copyChannels(in, out, frames);
    return true;
  }
  if (!m_Initialised) return false;

  const std::array inputs{findChannelData(in, 0), findChannelData(in, 1)};
  const std::array outputs{findChannelData(out, 0), findChannelData(out, 1)};
  const VYNBufferDesc inBlock{kStereo, frames, VYN_FORMAT_F32, inputs.data()};
  const VYNBufferDesc outBlock{kStereo, frames, VYN_FORMAT_F32, outputs.data()};
  const ScopedAudioFloatMode floatMode;
  return falseOnException([&] { return m_Utility->Process(&inBlock, &outBlock, frames) >= VYN_OK; });
}

void VYNTech_UtilBase::BuildParameterList() {
  const int32_t count = m_Utility->GetParamCount();
  m_Descriptors.reserve(count);
  for (int32_t index = 0; index < count; ++index) {
    VYNParamDesc desc{
        .name = AddNameString(attributeOf(*m_Utility, index, VYN_ATTR_KEY).AsString()),
        .min = 0,
        .max = 1,
        .def = 0,
        .enumCount = static_cast<uint32_t>(attributeOf(*m_Utility, index, VYN_ATTR_ENUM_COUNT).AsInt()),
        .enumNames = nullptr,
        .kind = VYN_PARAM_KIND_INT,
        .scale = 1.0f};
    describeValue(*m_Utility, index, desc);
    if (desc.enumCount != 0)
      DescribeItems(index, desc);
    else
      describeRange(*m_Utility, index, desc);
    m_Descriptors.push_back(desc);
  }
}

// The default turns from an item's value into its position; one that matches no item stays as it is.
void VYNTech_UtilBase::DescribeItems(int32_t index, VYNParamDesc& desc) {
  const std::vector<VYNTechEnumItem> items = itemsOf(*m_Utility, index);
  std::vector<const char*>& symbols = m_SymbolLists.emplace_back();
  for (const VYNTechEnumItem& item : items) symbols.push_back(AddNameString(item.symbol.CStr()));

  desc.kind = VYN_PARAM_KIND_ENUM;
  desc.enumNames = symbols.data();
  const auto defaultItem = findItem(items, desc.def);
  if (defaultItem != items.end()) desc.def = static_cast<int32_t>(defaultItem - items.begin());
}

int32_t VYNTech_UtilBase::FindParameter(const char* name) const {
  if (name == nullptr) return -1;
  const auto found =
      std::find_if(m_Descriptors.begin(), m_Descriptors.end(),
                   [name](const VYNParamDesc& desc) { return std::strcmp(desc.name, name) == 0; });
  return found == m_Descriptors.end() ? -1 : static_cast<int32_t>(found - m_Descriptors.begin());
}

const char* VYNTech_UtilBase::AddNameString(const char* text) {
  return m_NameStrings.emplace_back(text).c_str();
}

const char* VYNTech_UtilBase::FindNameString(const char* text) const {
  const auto found = std::find(m_NameStrings.begin(), m_NameStrings.end(), text);
  return found == m_NameStrings.end() ? nullptr : found->c_str();
}
