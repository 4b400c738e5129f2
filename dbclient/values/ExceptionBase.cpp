// An exception's context and its composed text: class name, context and formatted message.
#include "dbclient/values/ExceptionBase.h"

#include <cstdio>

namespace fbc_internals {

// A null context is stored as empty, so Compose later leaves out the Context line instead of
// reading a null pointer.
ExceptionBase::ExceptionBase(const char* context)
    : m_context(context != nullptr ? context : "")
{
}

void ExceptionBase::Compose(const char* className, const char* format, std::va_list args)
{
    // Starting empty means a null format, or one that formats to nothing, gives no Message line;
    // vsnprintf cuts longer output and ends it with a terminator.
    char message[1024] = "";
    if (format != nullptr)
        std::vsnprintf(message, sizeof message, format, args);

    m_text = std::string("*** ") + className + " ***\n";
    if (!m_context.empty())
        m_text += "Context: " + m_context + "\n";
    if (message[0] != '\0')
        m_text += std::string("Message: ") + message + "\n";
    m_text += "\n";
}

const char* ExceptionBase::Context() const noexcept
{
    return m_context.c_str();
}

const char* ExceptionBase::Text() const noexcept
{
    return m_text.c_str();
}

const char* ExceptionBase::what() const noexcept
{
    return m_text.c_str();
}

}
