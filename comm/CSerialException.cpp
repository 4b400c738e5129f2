// The error a serial port reports.
#include "comm/CSerialException.h"

#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"

CSerialException::CSerialException(std::wstring portPath, std::string call, int errorCode)
    : m_portPath(std::move(portPath)), m_call(std::move(call)), m_errorCode(errorCode)
{
    std::wstring systemText = GetSystemErrorText(m_errorCode);
    // A code the system has no text for still gives a message: "error " followed by the number.
    if (systemText.empty())
        systemText = L"error " + std::to_wstring(m_errorCode);
    // For example, a failed open gives "open on " followed by the device path, " failed: " and the
    // system's text.
    m_message = Utf8ToWide(m_call) + L" on " + m_portPath + L" failed: " + systemText;
    // The UTF-8 copy is built once here so that what() can return a pointer into a member that
    // lives as long as the exception.
    m_what = WideToUtf8(m_message);
}

std::wstring GetExceptionMessage(const std::exception& error)
{
    // A CSerialException keeps its own wide text; any other exception's UTF-8 what() is converted.
    if (const auto* serial = dynamic_cast<const CSerialException*>(&error))
        return serial->GetErrorMessage();
    return Utf8ToWide(error.what());
}
