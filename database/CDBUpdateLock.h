// CDBUpdateLock: one program's hold on a database while it prepares the database's structure and contents.
#pragma once

#include "database/CoFBC.h"

#include <chrono>
#include <functional>
#include <string>

class CdbAPIBase;

// The hold is a row "STRUCTURE_UPDATE" of OPTIONS, written and never committed on an attachment of its own: a
// second holder's write of that row is refused while the first one's transaction lives, and the server ends that
// transaction, and with it the hold, when the attachment goes, also when the program dies. Made, used and
// destroyed on one thread at a time (Acquire's wait may run on another); the destructor releases.
class CDBUpdateLock
{
public:
    // How the caller waits while another program holds the database: it runs `wait`, which blocks, and returns
    // once that has returned (the application shell runs it under its modal wait).
    using Waiter = std::function<void(const std::function<void()>& wait)>;
    // The pause between two tries of a wait (tests); by default a sleep.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    // Attaches nothing yet; then attaches as `dataAccess` does, whose account needs the right to write OPTIONS.
    // `dataAccess` must outlive the hold.
    explicit CDBUpdateLock(const CdbAPIBase& dataAccess);
    ~CDBUpdateLock();
    CDBUpdateLock(const CDBUpdateLock&) = delete;
    CDBUpdateLock& operator=(const CDBUpdateLock&) = delete;

    enum class Result { Held, HeldElsewhere, Failed };
    // One try: attaches when needed (anew when the attachment was lost) and writes the row. HeldElsewhere while
    // another holder has it; Failed, with GetLastError, when the database cannot be reached or refuses the write
    // otherwise.
    Result TryAcquire();
    // A try, and while another holder has the database, `waiter` runs the tries that follow, with pauses that
    // grow to a second, until the hold is had or the pauses add up to `limit` (HeldElsewhere then). Without a
    // waiter the calling thread waits.
    Result Acquire(std::chrono::milliseconds limit, const Waiter& waiter, const Pause& pause = {});
    // Undoes the row and detaches; nothing when not held.
    void Release();
    bool IsHeld() const { return m_held; }
    const std::wstring& GetLastError() const { return m_lastError; }

private:
    // Attaches when not attached; false with the error set.
    bool Attach();

    const CdbAPIBase& m_dataAccess;
    CoFBC m_connection;
    bool m_held = false;
    std::wstring m_lastError;
};
