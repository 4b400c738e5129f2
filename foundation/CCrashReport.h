// The crash log "cr.log" that a guarded thread leaves when it ends the process.
#pragma once

#include <string>

// Made ahead of time (by CThreadCrashGuard) so that writing needs no allocation, lock or locale:
// WriteCrashLog may run in a signal handler. The file lies in `folder` below the program folder; the
// local-time offset of its time stamps is the one in force when the report was made.
class CCrashReport
{
public:
    explicit CCrashReport(const std::wstring& folder = L"Log");

    // Appends a line of 59 dashes, "Process id: <pid>" and "Thread id: <id of the calling thread>",
    // each after a time stamp as in the other log files. Uses only async-signal-safe calls. Writes
    // nothing when the folder does not exist (it is not created) or the file is not locked within 500 ms.
    void WriteCrashLog() const noexcept;

private:
    std::string m_path;
    long m_utcOffsetSeconds = 0;
};
