// Context and formatted text shared by every exception implementation of the database interface.
#pragma once

#include <cstdarg>
#include <string>

namespace fbc_internals {

// The text is laid out as: "*** <class> ***", "Context: ..." (when there is one),
// "Message: ..." (when there is one), then an empty line; subclasses may append more.
class ExceptionBase
{
public:
    virtual ~ExceptionBase() = default;
    virtual const char* Context() const noexcept;
    virtual const char* Text() const noexcept;
    virtual const char* what() const noexcept;

protected:
    explicit ExceptionBase(const char* context);

    // Builds the text. `className` names the public class in the header line; `format` is printf-style
    // and may be null. The formatted message is cut at 1023 characters.
    void Compose(const char* className, const char* format, std::va_list args);

    std::string m_context;
    std::string m_text;
};

}
