/*
 * Splits the recorded calls by their "line:" prefix into log lines and all other states, and
 * records a login with no name as "login:-".
 */
#include "testing/appfixture/CStatusViewRecorder.h"

void CStatusViewRecorder::ShowLoginState(const std::wstring* fullName)
{
    m_calls.push_back(L"login:" + (fullName != nullptr ? *fullName : std::wstring(L"-")));
}

std::vector<std::wstring> CStatusViewRecorder::States() const
{
    std::vector<std::wstring> states;
    for (const std::wstring& call : m_calls) {
        if (!call.starts_with(L"line:"))
            states.push_back(call);
    }
    return states;
}

std::vector<std::wstring> CStatusViewRecorder::LogLines() const
{
    std::vector<std::wstring> lines;
    for (const std::wstring& call : m_calls) {
        // substr(5) drops the five characters of "line:", so "line:Saved" yields "Saved".
        if (call.starts_with(L"line:"))
            lines.push_back(call.substr(5));
    }
    return lines;
}
