// fbc_internals::WrongTypeImpl, thrown when a column's SQL type and a program value cannot be converted.
#pragma once

#include <cstdint>

#include "dbclient/FBCWrongType.h"
#include "dbclient/ValueKind_p.h"
#include "dbclient/values/ExceptionBase.h"

namespace fbc_internals {

// Thrown by value; callers catch FBC::WrongType, FBC::LogicException, FBC::Exception or std::exception.
class WrongTypeImpl : public FBC::WrongType, public ExceptionBase {
 public:
  // `sqlType` is the column's client-library type code (its nullable bit is ignored). The text ends in a line
  // naming both sides, for example "INTEGER  and  std::string"; an unknown code or kind prints as nothing.
  // `format` is printf-style and may be null.
  WrongTypeImpl(const char* context, int32_t sqlType, ValueKind kind, const char* format, ...)
      __attribute__((format(printf, 5, 6)));

  const char* what() const noexcept override { return ExceptionBase::what(); }
  const char* Context() const noexcept override { return ExceptionBase::Context(); }
  const char* Text() const noexcept override { return ExceptionBase::Text(); }
};

}  // namespace fbc_internals
