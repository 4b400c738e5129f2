// The application object's services, recording rights checks, user events and database reports.
#pragma once

#include "devices/CApplicationServices.h"
#include "foundation/CLogger.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

// Grants every right except those refused; keeps a program log whose lines it captures. The database and
// the document are the test's, set before use. Any thread may call it.
class CFakeApplication : public CApplicationServices
{
public:
    struct RightsCheck {
        std::wstring actionKey;
        bool silent;
    };
    struct UserEvent {
        std::wstring actionKey;
        std::wstring text;
    };

    CFakeApplication();

    bool IsActionAllowed(const std::wstring& actionKey, bool silent) override;
    void LogUserEvent(const std::wstring& actionKey, const std::wstring& text) override;
    void ReportDatabaseError(bool reconnect) override;
    CLogger* GetProgramLog() override { return &m_programLog; }
    CdbLoggers* GetDatabase() override { return m_database; }
    CDocumentServices* GetCurrentDocument() override { return m_document; }

    void RefuseAction(const std::wstring& actionKey);
    void SetDatabase(CdbLoggers* database) { m_database = database; }
    void SetDocument(CDocumentServices* document) { m_document = document; }

    std::vector<RightsCheck> RightsChecks() const;
    std::vector<UserEvent> UserEvents() const;
    int DatabaseErrorReports() const;
    // Every line written to the program log, with its time stamp and level word.
    std::vector<std::wstring> ProgramLogLines() const;
    // Lines of the program log that contain `part`.
    std::size_t CountProgramLog(const std::wstring& part) const;

private:
    mutable std::mutex m_mutex;
    std::set<std::wstring> m_refused;
    std::vector<RightsCheck> m_rightsChecks;
    std::vector<UserEvent> m_userEvents;
    int m_databaseErrorReports = 0;
    std::vector<std::wstring> m_programLogLines;
    CdbLoggers* m_database = nullptr;
    CDocumentServices* m_document = nullptr;
    // Last: its callback writes into the members above.
    CLogger m_programLog;
};
