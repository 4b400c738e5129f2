/*
 * Records what code under test asks of the application: rights checks, user events and database
 * error reports each append under one mutex, and the program log's callback stores its lines the
 * same way. Getters return copies taken under the lock, so a test can read them while other
 * threads still call in. RefuseAction affects only checks made after it.
 */
#include "testing/uifakes/CFakeApplication.h"

CFakeApplication::CFakeApplication()
{
    m_programLog.SetCallback([this](std::wstring text) {
        std::lock_guard lock(m_mutex);
        m_programLogLines.push_back(std::move(text));
    });
}

bool CFakeApplication::IsActionAllowed(const std::wstring& actionKey, bool silent)
{
    std::lock_guard lock(m_mutex);
    m_rightsChecks.push_back({actionKey, silent});
    // Each check is recorded, even a refused one; a key refused twice is held once in the set.
    return m_refused.count(actionKey) == 0;
}

void CFakeApplication::LogUserEvent(const std::wstring& actionKey, const std::wstring& text)
{
    std::lock_guard lock(m_mutex);
    m_userEvents.push_back({actionKey, text});
}

void CFakeApplication::ReportDatabaseError(bool)
{
    std::lock_guard lock(m_mutex);
    ++m_databaseErrorReports;
}

void CFakeApplication::RefuseAction(const std::wstring& actionKey)
{
    std::lock_guard lock(m_mutex);
    m_refused.insert(actionKey);
}

std::vector<CFakeApplication::RightsCheck> CFakeApplication::RightsChecks() const
{
    std::lock_guard lock(m_mutex);
    return m_rightsChecks;
}

std::vector<CFakeApplication::UserEvent> CFakeApplication::UserEvents() const
{
    std::lock_guard lock(m_mutex);
    return m_userEvents;
}

int CFakeApplication::DatabaseErrorReports() const
{
    std::lock_guard lock(m_mutex);
    return m_databaseErrorReports;
}

std::vector<std::wstring> CFakeApplication::ProgramLogLines() const
{
    std::lock_guard lock(m_mutex);
    return m_programLogLines;
}

std::size_t CFakeApplication::CountProgramLog(const std::wstring& part) const
{
    std::size_t count = 0;
    // The search runs on a copy, without the lock. A line counts once however often `part` occurs
    // in it, and an empty `part` matches every line.
    for (const std::wstring& line : ProgramLogLines())
        count += line.find(part) != std::wstring::npos ? 1 : 0;
    return count;
}
