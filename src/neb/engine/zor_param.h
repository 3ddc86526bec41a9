// The catalogue of the virtualiser's parameters, and the check of a value against its constraint.
//
// Rows and groups are there for front ends. The library itself consults only the constraints of the rates
// and of the input channel count.
#pragma once

#include <cstdint>

#include "zor_param_ids.h"
#include "zor_result.h"

enum class ZorParamKind : uint32_t {
  kFloatRange = 0,
  kInt32Range = 1,
  kInt64Range = 3,
  kInt32List = 4,
  kInt64List = 6,
  kAny = 7,
  kText = 8,
};

struct ZorParamConstraint {
  // A step above 0 asks for its multiples.
  struct FloatRange {
    float min, max, step;
  };
  struct Int32Range {
    int32_t min, max, step, defaultValue;
  };
  struct Int64Range {
    int64_t min, max, step;
  };
  template <class Integer>
  struct List {
    int32_t size;
    const Integer* values;
    Integer defaultValue;
  };
  struct Text {
    int32_t maxLength;  // bytes before the terminator
    const char* defaultValue;
  };

  ZorParamKind kind;
  int32_t count = 1;  // numbers that make up one value
  union {
    FloatRange floatRange{};
    Int32Range int32Range;
    Int64Range int64Range;
    List<int32_t> int32List;
    List<int64_t> int64List;
    Text text;
  };
};

struct ZorParamRow {
  uint32_t marker;  // always 1
  uint32_t id;
  const ZorParamConstraint* constraint;
  const char* name;
  const char* shortLabel;
  const char* label;
  const char* help;
  const char* unit;
  const char* option;  // on a command line
  float displayScale;  // units of the value in one displayed unit, or 0
  uint32_t flags;
  const char* const* enumLabels;  // one for each value of a list constraint, or null
};

struct ZorParamGroup {
  const void* marker;  // always null
  const char* shortName;
  const char* name;
  const char* description;
};

// Each is a ZorParamGroup, then its ZorParamRows, then null.
extern const void* const kCommonParamList[];
extern const void* const kNebParamList[];
extern const void* const kFileParamList[];

// Rows, then null: the limits that the file layer gives to instances made later.
extern const void* const kSizeLimitParamList[];

// In no list.
extern const ZorParamRow kAlgorithmLatencySamplesRow;

extern const ZorParamConstraint kSampleRateConstraint;
extern const ZorParamConstraint kInputChannelsConstraint;

// ZOR_OK, or ZOR_ERR_VALUE if the value fails or the kind is unknown. For a text, `value` is the text itself.
int32_t zor_param_validate(const void* value, const ZorParamConstraint* constraint);
