// CUserLogLoader: the user events of an interval, read and made into the grid's rows on a worker thread.
#pragma once

#include "devices/CWorkerEnd.h"
#include "foundation/CTime.h"
#include "users/CUserLogNames.h"
#include "users/CUserLogRecords.h"
#include "users/MyDgUserLogRecord.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CLogger;

// Reads the EVENTLOG rows with from < DATETIME <= to, by time, on a thread of its own through an attachment of its
// own, and makes everything the browser shows of them there: the records with their display texts, each action's
// records and the records the grid shows, in the grid's order. The rows of the load before are freed on that
// thread too. The browser starts it, waits for End through the shell's modal wait (the window repaints and Cancel
// works meanwhile), shows Progress from a timer and swaps the rows in once it has ended. Made, asked and destroyed
// on the user-interface thread; the destructor cancels the reading and joins the worker. When no thread can be
// started, the constructor does the whole load itself.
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

    // What the grid shows: the records of these actions, sorted by the grid's column in its direction.
    struct View {
        std::unordered_set<std::int32_t> shownActions;
        int sortColumn = 0;
        bool ascending = true;
    };

    // The rows of a load: the records in time order, each action's records in that order, and those the grid
    // shows, in the view's order.
    struct Rows {
        CUserLogRecords records;
        std::unordered_map<std::int32_t, std::vector<MyDgUserLogRecord*>> byAction;
        std::vector<MyDgUserLogRecord*> shown;
    };

    CUserLogLoader(Settings settings, CUserLogNames names, CTime from, CTime to, View view, Rows previous);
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
    // Whether a load that Failed met a database that does not answer (DatabaseDoesNotAnswer on its attachment).
    bool DatabaseDidNotAnswer() const { return m_noAnswer; }
    // The rows made, once the worker has ended with Loaded; empty after any other result.
    Rows TakeRows() { return std::move(m_rows); }
    const View& GetView() const { return m_view; }

private:
    void Run();
    // One event as the grid's record, after the others.
    void Add(const CDBEventRecord& event, std::string_view text);

    const Settings m_settings;
    CUserLogNames m_names;
    const CTime m_from;
    const CTime m_to;
    const View m_view;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_progress{0};
    std::atomic<Result> m_result{Result::Running};
    std::atomic<bool> m_noAnswer{false};
    // The worker's until End is signalled.
    Rows m_previous;
    Rows m_rows;
    CWorkerEnd m_end;
    std::thread m_worker;
};
