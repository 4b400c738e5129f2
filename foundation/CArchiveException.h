// CArchiveException: why an object stream could not be written or read.
#pragma once

#include <exception>
#include <string>

// Thrown by value by CArchiveWriter and CArchiveReader; the text names the stream, the offset and what was
// expected against what was found.
class CArchiveException : public std::exception
{
public:
    explicit CArchiveException(std::wstring message);

    const std::wstring& GetErrorMessage() const { return m_message; }
    // The same text in UTF-8.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::wstring m_message;
    std::string m_what;
};
