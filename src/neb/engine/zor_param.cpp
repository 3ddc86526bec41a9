/*
 * Checks a value, given as untyped memory, against a constraint. The constraint's kind picks both
 * the number type to read and the union member that holds the rule; each number of the value must
 * then pass the matching `admits` overload. Nothing is changed or kept.
 */
#include "zor_param.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zor_param_value.h"

namespace {

constexpr float kGridTolerance = 1e-5f;

// Written as a negation so that NaN, which fails every comparison, is refused. The remainder is
// the signed distance to the nearest multiple, so 0.3 passes a step of 0.1 despite rounding.
bool admits(const ZorParamConstraint::FloatRange& range, float value) {
  if (!(value >= range.min && value <= range.max)) return false;
  return range.step == 0 || std::abs(std::remainder(value, range.step)) <= kGridTolerance;
}

// Multiples count from 0, not from `min`: 1..10 with step 4 admits 4 and 8. Testing the step first
// also keeps a step of 0 out of the division.
template <class Range, class Integer>
bool admits(const Range& range, Integer value) {
  return value >= range.min && value <= range.max && (range.step <= 1 || value % range.step == 0);
}

template <class Integer>
bool admits(const ZorParamConstraint::List<Integer>& list, Integer value) {
  return list.size > 0 && std::count(list.values, list.values + list.size, value) > 0;
}

// A count of 0 admits anything, as no number is read.
template <class Number, class Rule>
bool admitsEach(const Rule& rule, const void* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!admits(rule, readParam<Number>(values, i))) return false;
  }
  return true;
}

bool isValid(const void* value, const ZorParamConstraint& constraint) {
  switch (constraint.kind) {
    case ZorParamKind::kFloatRange:
      return admitsEach<float>(constraint.floatRange, value, constraint.count);
    case ZorParamKind::kInt32Range:
      return admitsEach<int32_t>(constraint.int32Range, value, constraint.count);
    case ZorParamKind::kInt64Range:
      return admitsEach<int64_t>(constraint.int64Range, value, constraint.count);
    case ZorParamKind::kInt32List:
      return admitsEach<int32_t>(constraint.int32List, value, constraint.count);
    case ZorParamKind::kInt64List:
      return admitsEach<int64_t>(constraint.int64List, value, constraint.count);
    case ZorParamKind::kAny:
      // The value is not read, so it may even be null.
      return true;
    case ZorParamKind::kText:
      return static_cast<int64_t>(std::strlen(static_cast<const char*>(value))) <= constraint.text.maxLength;
  }
  // Reached only by a kind outside the enumeration.
  return false;
}

}  // namespace

int32_t zor_param_validate(const void* value, const ZorParamConstraint* constraint) {
  return isValid(value, *constraint) ? ZOR_OK : ZOR_ERR_VALUE;
}
