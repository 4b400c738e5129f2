// The structure update's hold on a database against other programs.
#include "database/CDBUpdateLock.h"

#include "database/CdbAPIBase.h"
#include "foundation/CharacterSetConvertTool.h"

#include <exception>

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
    if (!m_connection.IsConnected(true)) {
        try {
            m_dataAccess.InitConnection(m_connection);
        } catch (const std::exception& error) {
            m_lastError = CharacterSetConvertTool::ToWide(error.what());
            return Result::Failed;
        }
        if (!m_connection.Open()) {
            m_lastError = L"the database cannot be attached for the hold on its structure";
            return Result::Failed;
        }
    }
    const std::uint64_t conflicts = m_connection.GetConflictCount();
    // Written whether or not a committed row is there.
    const std::wstring hold = L"update or insert into OPTIONS (NAME, DATA) values ('STRUCTURE_UPDATE', 'process " +
                              std::to_wstring(getpid()) + L"') matching (NAME)";
    if (m_connection.Execute(hold, false)) {
        m_held = true;
        return Result::Held;
    }
    // Another holder's uncommitted row refuses this one as a duplicate key, or its change as a conflict.
    if (m_connection.GetConflictCount() != conflicts || !m_connection.GetLastDuplicateKey().empty())
        return Result::HeldElsewhere;
    m_lastError = L"the hold on the database structure cannot be written to OPTIONS";
    return Result::Failed;
}

void CDBUpdateLock::Release()
{
    if (m_held)
        m_connection.Rollback();
    m_held = false;
    m_connection.Close();
}
