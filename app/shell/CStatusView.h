// What the application object tells the main window: connection state, login state, log lines, waits, document loads.
#pragma once

#include <string>

// Implemented by the main frame; the application object holds it while the main window exists. User-interface
// thread only.
class CStatusView
{
public:
    virtual ~CStatusView() = default;

    virtual void ShowDatabaseConnected() = 0;
    virtual void ShowDatabaseDisconnected() = 0;
    // The status bar's ready text.
    virtual void ShowReady() = 0;
    // The logged-in user's full name, or nobody (null).
    virtual void ShowLoginState(const std::wstring* fullName) = 0;
    // One line of the program log, with its time stamp and level word.
    virtual void ShowLogLine(const std::wstring& line) = 0;
    // The text of a wait of the user-interface thread, painted at once in place of the status text. What the status
    // is given meanwhile (the ready text, log lines) is kept for EndWaitText, which shows it, or else the text from
    // before the wait. Waits do not nest.
    virtual void BeginWaitText(const std::wstring& text) = 0;
    virtual void EndWaitText() = 0;
    // Loads labels, loggers and their label links of the connected database into the document.
    virtual void LoadDatabaseContent() = 0;
    // The document loses its loggers, labels and connected loggers.
    virtual void ClearDocumentContent() = 0;
};
