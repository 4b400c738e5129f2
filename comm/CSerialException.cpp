// The error a serial port reports.
#include "comm/CSerialException.h"

#include "foundation/Utf8.h"

#include <system_error>

CSerialException::CSerialException(std::wstring portPath, std::string call, int errorCode)
    : m_portPath(std::move(portPath)), m_call(std::move(call)), m_errorCode(errorCode)
{
    m_what = m_call + " on " + WideToUtf8(m_portPath) + " failed: " +
             std::generic_category().message(m_errorCode);
    m_message = Utf8ToWide(m_what);
}

std::wstring GetExceptionMessage(const std::exception& error)
{
    if (const auto* serial = dynamic_cast<const CSerialException*>(&error))
        return serial->GetErrorMessage();
    return Utf8ToWide(error.what());
}
