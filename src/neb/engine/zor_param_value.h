// Access to a parameter's value through the caller's pointer, which may have any alignment.
#pragma once

#include <cstddef>
#include <cstring>

#include "zor_result.h"

template <class Value>
Value readParam(const void* values, size_t index = 0) {
  Value value;
  std::memcpy(&value, static_cast<const std::byte*>(values) + index * sizeof value, sizeof value);
  return value;
}

template <class Value>
int32_t answerParam(void* destination, const Value& value) {
  std::memcpy(destination, &value, sizeof value);
  return ZOR_OK;
}
