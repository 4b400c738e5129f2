// The application object's services that the device domain uses.
#pragma once

#include "foundation/CTime.h"

#include <string>

class CDocumentServices;
class CLogger;
class CdbLoggers;

// Implemented by the application shell (tests use a recording fake). The rights check and the database
// reporter may show boxes and so belong to the user-interface thread; the program log may be written from
// any thread.
class CApplicationServices
{
public:
    virtual ~CApplicationServices() = default;

    // Whether the logged-in user holds the right for the action key ("LABEL", "FACTORY", "DB_CONFIG", ...).
    // Unless `silent`, a refusal is explained to the user in a box. A database failure gives false.
    virtual bool IsActionAllowed(const std::wstring& actionKey, bool silent) = 0;
    // One record in the user event log; a key the action table does not know writes nothing.
    virtual void LogUserEvent(const std::wstring& actionKey, const std::wstring& text) = 0;
    // Logs the data-access object's last error, reconnects or tests the connection and tells the main window.
    virtual void ReportDatabaseError(bool reconnect) = 0;
    // The program log, shared by the exchange tools and the synchronisation; null when there is none.
    virtual CLogger* GetProgramLog() = 0;
    // The user interface's data-access object; null when there is none.
    virtual CdbLoggers* GetDatabase() = 0;
    // The main window's active document; null without a main window.
    virtual CDocumentServices* GetCurrentDocument() = 0;
    // A moment on the local clock as the user interface writes it in the language of its texts (a logger's clock in
    // the exchange's lines); "?" when the moment has no calendar date. Any thread. Without a user interface: the C
    // library's "%c" in the process's locale.
    virtual std::wstring FormatDisplayDateTime(CTime time);
};
