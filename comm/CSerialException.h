// The error a serial port reports: which port, which call failed, and the system's error.
#pragma once

#include <exception>
#include <string>

// Thrown by value by CSerialPort and CoSerialPort; the worker that drives the port catches it.
class CSerialException : public std::exception
{
public:
    // `errorCode` is the errno of the failed call, saved before any cleanup.
    CSerialException(std::wstring portPath, std::string call, int errorCode);

    const std::wstring& GetPortPath() const { return m_portPath; }
    const std::string& GetCall() const { return m_call; }
    int GetErrorCode() const { return m_errorCode; }

    // "<call> on <path> failed: <system error text>"; never empty.
    const std::wstring& GetErrorMessage() const { return m_message; }
    // The same text in UTF-8.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::wstring m_portPath;
    std::string m_call;
    int m_errorCode;
    std::wstring m_message;
    std::string m_what;
};

// The message of any caught exception, for a log line: the text of a CSerialException,
// what() of any other.
std::wstring GetExceptionMessage(const std::exception& error);
