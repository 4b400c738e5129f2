// The thrown form of FBC::LogicException.
#pragma once

#include "dbclient/values/ExceptionBase.h"
#include "dbclient/values/FBCLogicException.h"

namespace fbc_internals {

// Thrown by value; callers catch FBC::LogicException, FBC::Exception or std::exception.
class LogicExceptionImpl : public FBC::LogicException, public ExceptionBase
{
public:
    // `format` is printf-style and may be null (no message line).
    LogicExceptionImpl(const char* context, const char* format, ...) __attribute__((format(printf, 3, 4)));

    const char* what() const noexcept override;
    const char* Context() const noexcept override;
    const char* Text() const noexcept override;
};

}
