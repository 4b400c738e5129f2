// fbc_internals::ValueKind, the program side of a conversion between a column and a value.
#pragma once

#include <cstdint>

namespace fbc_internals {

enum class ValueKind : int32_t {
  Array = 0,
  Blob = 1,
  Date = 2,
  Time = 3,
  Timestamp = 4,
  String = 5,
  Int16 = 6,
  Int32 = 7,
  Int64 = 8,
  Float = 9,
  Double = 10,
  Bool = 11,
  DBKey = 12,
  Int8 = 13,
};

}  // namespace fbc_internals
