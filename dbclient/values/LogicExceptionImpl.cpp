// The logic exception's text composed from a printf format, and its accessors.
#include "dbclient/values/LogicExceptionImpl.h"

namespace fbc_internals {

LogicExceptionImpl::LogicExceptionImpl(const char* context, const char* format, ...)
    : ExceptionBase(context)
{
    std::va_list args;
    va_start(args, format);
    Compose("FBC::LogicException", format, args);
    va_end(args);
}

const char* LogicExceptionImpl::what() const noexcept
{
    return ExceptionBase::what();
}

const char* LogicExceptionImpl::Context() const noexcept
{
    return ExceptionBase::Context();
}

const char* LogicExceptionImpl::Text() const noexcept
{
    return ExceptionBase::Text();
}

}
