// CUserLogLoader: the user events of an interval, read for the browser on a worker thread.
#pragma once

#include "devices/CWorkerEnd.h"
#include "foundation/CTime.h"
#include "users/CUserLogNames.h"
#include "users/MyDgUserLogRecord.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CLogger;

// Reads the EVENTLOG rows with from < DATETIME <= to, by time, on a thread of its own through an attachment of its
// own, and makes the grid's records of them with their display texts. The browser starts it, waits for End
// through the shell's modal wait (the window repaints and Cancel works meanwhile), shows Progress from a timer and
// takes the records once it has ended. Made, asked and destroyed on the user-interface thread; the destructor
// cancels the reading and joins the worker.
class CUserLogLoader
{
public:
    enum class Result { Running, Loaded, Failed, Cancelled };

    // Where the worker attaches: the server and database of the browser's connection, whose account is there
    // already; its log lines also go to `logger` (may be null).
    struct Settings {
        std::string server;
        std::string database;
        CLogger* logger = nullptr;
    };

    CUserLogLoader(Settings settings, CUserLogNames names, CTime from, CTime to);
    ~CUserLogLoader();
    CUserLogLoader(const CUserLogLoader&) = delete;
    CUserLogLoader& operator=(const CUserLogLoader&) = delete;

    // The reading stops after the row it is at; the result is then Cancelled.
    void Cancel() { m_cancelled = true; }
    // The share of the interval read so far, in thousandths.
    int Progress() const { return m_progress; }
    // Signalled when the worker has ended.
    CWorkerEnd& End() { return m_end; }
    // Running until End is signalled. Failed when the attachment could not be made or the query failed (logged).
    Result GetResult() const { return m_result; }
    // The records made, in time order; once the worker has ended.
    std::vector<std::unique_ptr<MyDgUserLogRecord>> TakeRecords() { return std::move(m_records); }

private:
    void Run();

    const Settings m_settings;
    CUserLogNames m_names;
    const CTime m_from;
    const CTime m_to;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_progress{0};
    std::atomic<Result> m_result{Result::Running};
    // Written by the worker only until End is signalled.
    std::vector<std::unique_ptr<MyDgUserLogRecord>> m_records;
    CWorkerEnd m_end;
    std::thread m_worker;
};
