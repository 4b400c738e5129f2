// CDBUpdateLock: one program's hold on a database while it updates the database's structure.
#pragma once

#include "database/CoFBC.h"

#include <string>

class CdbAPIBase;

// The hold is a row "STRUCTURE_UPDATE" of OPTIONS, written and never committed on an attachment of its own: a
// second holder's write of that row is refused while the first one's transaction lives, and the server ends that
// transaction, and with it the hold, when the attachment goes, also when the program dies. Made, used and
// destroyed on one thread at a time; the destructor releases.
class CDBUpdateLock
{
public:
    // Attaches nothing yet; then attaches as `dataAccess` does, whose account needs the right to write OPTIONS.
    // `dataAccess` must outlive the hold.
    explicit CDBUpdateLock(const CdbAPIBase& dataAccess);
    ~CDBUpdateLock();
    CDBUpdateLock(const CDBUpdateLock&) = delete;
    CDBUpdateLock& operator=(const CDBUpdateLock&) = delete;

    enum class Result { Held, HeldElsewhere, Failed };
    // One try: attaches when needed and writes the row. HeldElsewhere while another holder has it; Failed, with
    // GetLastError, when the database cannot be reached or refuses the write otherwise.
    Result TryAcquire();
    // Undoes the row and detaches; nothing when not held.
    void Release();
    bool IsHeld() const { return m_held; }
    const std::wstring& GetLastError() const { return m_lastError; }

private:
    const CdbAPIBase& m_dataAccess;
    CoFBC m_connection;
    bool m_held = false;
    std::wstring m_lastError;
};
