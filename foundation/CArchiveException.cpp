// CArchiveException: why an object stream could not be written or read.
#include "foundation/CArchiveException.h"

#include "foundation/Utf8.h"

#include <utility>

CArchiveException::CArchiveException(std::wstring message)
    : m_message(std::move(message)), m_what(WideToUtf8(m_message))
{
}
