// A program's hold on a database against other programs while it prepares the database.
#include "database/CDBUpdateLock.h"

#include "database/CdbAPIBase.h"
#include "foundation/CharacterSetConvertTool.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <unistd.h>

CDBUpdateLock::CDBUpdateLock(const CdbAPIBase& dataAccess) : m_dataAccess(dataAccess)
{
}

CDBUpdateLock::~CDBUpdateLock()
{
    Release();
}

CDBUpdateLock::Result CDBUpdateLock::TryAcquire()
{
    if (m_held)
        return Result::Held;
    m_lastError.clear();
    // Written whether or not a committed row is there.
    const std::wstring hold = L"update or insert into OPTIONS (NAME, DATA) values ('STRUCTURE_UPDATE', 'process " +
                              std::to_wstring(getpid()) + L"') matching (NAME)";
    // An attachment lost since the last try fails the write and is closed by it: one more try on a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Attach())
            return Result::Failed;
        const std::uint64_t conflicts = m_connection.GetConflictCount();
        if (m_connection.Execute(hold, false)) {
            m_held = true;
            return Result::Held;
        }
        // Another holder's uncommitted row refuses this one as a duplicate key, or its change as a conflict.
        if (m_connection.GetConflictCount() != conflicts || !m_connection.GetLastDuplicateKey().empty())
            return Result::HeldElsewhere;
        if (m_connection.IsConnected(false))
            break;
    }
    m_lastError = L"the row STRUCTURE_UPDATE of OPTIONS cannot be written";
    return Result::Failed;
}

bool CDBUpdateLock::Attach()
{
    if (m_connection.IsConnected(true))
        return true;
    try {
        m_dataAccess.InitConnection(m_connection);
    } catch (const std::exception& error) {
        m_lastError = CharacterSetConvertTool::ToWide(error.what());
        return false;
    }
    if (!m_connection.Open()) {
        m_lastError = L"the database cannot be attached";
        return false;
    }
    return true;
}

CDBUpdateLock::Result CDBUpdateLock::Acquire(std::chrono::milliseconds limit, const Waiter& waiter, const Pause& pause)
{
    Result result = TryAcquire();
    if (result != Result::HeldElsewhere)
        return result;
    const auto wait = [&] {
        // Short pauses first, as the other program is mostly done soon; then one try a second.
        std::chrono::milliseconds waited{0};
        std::chrono::milliseconds next{100};
        while (result == Result::HeldElsewhere && waited < limit) {
            if (pause)
                pause(next);
            else
                std::this_thread::sleep_for(next);
            waited += next;
            next = std::min(next * 2, std::chrono::milliseconds(1000));
            result = TryAcquire();
        }
    };
    if (waiter)
        waiter(wait);
    else
        wait();
    return result;
}

void CDBUpdateLock::Release()
{
    if (m_held)
        m_connection.Rollback();
    m_held = false;
    m_connection.Close();
}
