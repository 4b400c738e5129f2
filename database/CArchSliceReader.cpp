// The archive slices of a period load, read ahead.
#include "database/CArchSliceReader.h"

#include "database/CdbLoggers.h"

#include <algorithm>
#include <utility>

// Each slice becomes a Planned entry in the given order; ahead and run are raised to at least 1 so
// a worker can claim a slice, and at least one worker thread starts here, each running Work.
CArchSliceReader::CArchSliceReader(Settings settings, std::vector<Slice> slices, int workers, std::size_t ahead,
                                   std::size_t run)
    : m_settings(std::move(settings)), m_ahead(std::max<std::size_t>(ahead, 1)), m_run(std::max<std::size_t>(run, 1))
{
    m_entries.reserve(slices.size());
    for (const Slice& slice : slices)
        m_entries.push_back(Entry{slice, State::Planned, {}});
    for (int i = 0; i < std::max(workers, 1); ++i)
        m_workers.emplace_back([this] { Work(); });
}

CArchSliceReader::~CArchSliceReader()
{
    // m_leaving is set before the lock so a worker inside a query stops at its next row; m_stopped
    // under the lock then releases every waiting worker, and all threads are joined before the
    // members go.
    m_leaving = true;
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void CArchSliceReader::Work()
{
    // The attachment belongs to this thread from its making to its closing.
    CdbLoggers database;
    database.SetSharedLogger(m_settings.logger);
    database.SetServer(m_settings.server);
    database.SetDatabase(m_settings.database);
    // A worker that cannot attach stops the reader, so takers stop waiting for slices no worker
    // claimed.
    if (!database.Attach()) {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
        return;
    }
    for (;;) {
        // The run of slices [first, end) this worker reads, each into a list of its own.
        std::size_t first = 0;
        std::size_t end = 0;
        std::vector<CDBArchRecordList> lists;
        {
            std::unique_lock lock(m_mutex);
            // A worker waits until the next unread slice lies within m_ahead of the next one to be
            // taken: with m_ahead 3 and m_nextToTake 5, slices up to index 7 may be read.
            m_changed.wait(lock, [this] {
                return m_stopped || m_nextToRead >= m_entries.size() || m_nextToRead < m_nextToTake + m_ahead;
            });
            if (m_stopped || m_nextToRead >= m_entries.size())
                return;
            first = m_nextToRead;
            end = first + 1;
            const std::size_t allowed = std::min(m_entries.size(), m_nextToTake + m_ahead);
            // The run grows over slices of the same PARAM_ID that follow without a gap, bounded by
            // the window and m_run, so one query covers them all.
            while (end < allowed && end - first < m_run && Continues(first, end))
                ++end;
            m_nextToRead = end;
            for (std::size_t index = first; index < end; ++index) {
                m_entries[index].state = State::Reading;
                lists.emplace_back();
                // Lists given back through Take are reused here.
                if (!m_spare.empty()) {
                    std::swap(lists.back(), m_spare.back());
                    m_spare.pop_back();
                }
            }
        }
        // Hands slice `index` over with what its list holds.
        const auto handOver = [this, first, &lists](std::size_t index, State state) {
            {
                std::lock_guard lock(m_mutex);
                Entry& entry = m_entries[index];
                // A slice Take has already dropped is not filled; its list stays with the worker.
                if (entry.state == State::Reading) {
                    entry.state = state;
                    std::swap(entry.records, lists[index - first]);
                }
            }
            m_changed.notify_all();
        };
        // The rows come by time: each slice is whole once a row past its end has come. A reader being destroyed
        // ends the read after the row it is at.
        std::size_t filling = first;
        const bool read = database.GetArchRecords(
            m_entries[first].slice.paramId, m_entries[first].slice.from, m_entries[end - 1].slice.to,
            [&](const CDBArchRecord& record) {
                if (m_leaving)
                    return false;
                // Rows come in time order, so a row past the current slice's end completes that
                // slice; the last slice of the run takes every remaining row. With slices ending
                // at 10 and 20, a row at 15 hands the first over.
                while (filling + 1 < end && record.m_dateTime > m_entries[filling].slice.to)
                    handOver(filling++, State::Read);
                lists[filling - first].AddTail(record);
                return true;
            });
        if (m_leaving)
            return;
        // The rest of the run is handed over as Read, or as Failed when the query failed, which
        // also stops further claims.
        for (; filling < end; ++filling)
            handOver(filling, read ? State::Read : State::Failed);
        if (!read) {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }
}

// Slice next joins the run begun at first when it has first's PARAM_ID and starts exactly where
// the slice before it ends.
bool CArchSliceReader::Continues(std::size_t first, std::size_t next) const
{
    const Slice& before = m_entries[next - 1].slice;
    const Slice& slice = m_entries[next].slice;
    return slice.paramId == m_entries[first].slice.paramId && slice.from == before.to;
}

CArchSliceReader::Outcome CArchSliceReader::Take(const Slice& slice, CDBArchRecordList& records,
                                                 const std::function<void()>& waiting,
                                                 std::chrono::milliseconds waitingPeriod)
{
    std::unique_lock lock(m_mutex);
    // The search starts at m_nextToTake, so a slice already taken or passed over is NotRead; every
    // slice skipped is dropped with its records, and moving m_nextToTake widens the workers'
    // window.
    const auto found = std::find_if(m_entries.begin() + static_cast<std::ptrdiff_t>(m_nextToTake), m_entries.end(),
                                    [&slice](const Entry& entry) { return entry.slice == slice; });
    if (found == m_entries.end())
        return Outcome::NotRead;
    const std::size_t index = static_cast<std::size_t>(found - m_entries.begin());
    for (std::size_t skipped = m_nextToTake; skipped < index; ++skipped) {
        m_entries[skipped].state = State::Dropped;
        m_entries[skipped].records = CDBArchRecordList();
    }
    m_nextToTake = index + 1;
    m_changed.notify_all();
    Entry& entry = m_entries[index];
    // A slice no worker took up before the reading stopped will not come.
    const auto settled = [this, &entry, index] {
        return entry.state == State::Read || entry.state == State::Failed || (m_stopped && index >= m_nextToRead);
    };
    // Waits in steps of waitingPeriod, calling waiting without the lock between steps.
    while (!settled()) {
        if (m_changed.wait_for(lock, waitingPeriod, settled))
            break;
        if (waiting) {
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    const State state = entry.state;
    entry.state = State::Dropped;
    if (state == State::Read) {
        // An empty caller list is swapped with the read one rather than copied; otherwise the
        // records are appended.
        if (records.IsEmpty()) {
            std::swap(records, entry.records);
            // The caller's former list keeps its block for a later slice.
            m_spare.push_back(std::move(entry.records));
        } else {
            for (const CDBArchRecord& record : entry.records)
                records.AddTail(record);
        }
    }
    entry.records = CDBArchRecordList();
    return state == State::Read ? Outcome::Read : state == State::Failed ? Outcome::Failed : Outcome::NotRead;
}
