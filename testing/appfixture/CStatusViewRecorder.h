// A status view that records what the application object tells the main window.
#pragma once

#include "app/shell/CStatusView.h"

#include <string>
#include <vector>

// Records every call as one text: "connected", "disconnected", "ready", "login:<name>" or "login:-",
// "line:<text>", "wait:<text>", "wait-end", "load", "clear". User-interface thread only.
class CStatusViewRecorder : public CStatusView
{
public:
    void ShowDatabaseConnected() override { m_calls.push_back(L"connected"); }
    void ShowDatabaseDisconnected() override { m_calls.push_back(L"disconnected"); }
    void ShowReady() override { m_calls.push_back(L"ready"); }
    void ShowLoginState(const std::wstring* fullName) override;
    void ShowLogLine(const std::wstring& line) override { m_calls.push_back(L"line:" + line); }
    void BeginWaitText(const std::wstring& text) override { m_calls.push_back(L"wait:" + text); }
    void EndWaitText() override { m_calls.push_back(L"wait-end"); }
    void LoadDatabaseContent() override { m_calls.push_back(L"load"); }
    void ClearDocumentContent() override { m_calls.push_back(L"clear"); }

    const std::vector<std::wstring>& Calls() const { return m_calls; }
    // The calls other than log lines.
    std::vector<std::wstring> States() const;
    // The texts of the log lines, in order.
    std::vector<std::wstring> LogLines() const;
    void Clear() { m_calls.clear(); }

private:
    std::vector<std::wstring> m_calls;
};
