// The queue that carries decoded archive values from the downloading worker to the archive-save worker.
#include "comm/CDevArchRecordList.h"

#include <iterator>
#include <utility>

void CDevArchRecordList::PushRecord(const CoDevArchRecord& record)
{
    {
        std::lock_guard lock(m_mutex);
        m_records.push_back(record);
        // A single value is a group of one, so PopWholeRecord returns it alone.
        m_recordSizes.push_back(1);
    }
    // Notified after the lock is released, so the woken consumer does not wait at once for the
    // mutex.
    m_recordAdded.notify_one();
}

void CDevArchRecordList::PushWholeRecord(std::vector<CoDevArchRecord> values)
{
    // An empty group is never queued, so every count in m_recordSizes is at least 1, which both
    // take methods count on.
    if (values.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_records.insert(m_records.end(), std::make_move_iterator(values.begin()),
                         std::make_move_iterator(values.end()));
        m_recordSizes.push_back(static_cast<std::uint32_t>(values.size()));
    }
    m_recordAdded.notify_one();
}

bool CDevArchRecordList::PopRecord(CoDevArchRecord& record)
{
    std::lock_guard lock(m_mutex);
    return TakeFront(record);
}

bool CDevArchRecordList::WaitPopRecord(CoDevArchRecord& record, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate keeps a spurious wake-up from ending the wait early; after a timeout TakeFront
    // still runs and returns false on an empty list.
    m_recordAdded.wait_for(lock, timeout, [this] { return !m_records.empty(); });
    return TakeFront(record);
}

bool CDevArchRecordList::PopWholeRecord(std::vector<CoDevArchRecord>& values)
{
    std::lock_guard lock(m_mutex);
    return TakeWholeFront(values);
}

bool CDevArchRecordList::WaitPopWholeRecord(std::vector<CoDevArchRecord>& values, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_recordAdded.wait_for(lock, timeout, [this] { return !m_records.empty(); });
    return TakeWholeFront(values);
}

std::uint32_t CDevArchRecordList::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::uint32_t>(m_records.size());
}

std::uint32_t CDevArchRecordList::GetWholeRecordCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::uint32_t>(m_recordSizes.size());
}

bool CDevArchRecordList::TakeFront(CoDevArchRecord& record)
{
    if (m_records.empty())
        return false;
    record = std::move(m_records.front());
    m_records.pop_front();
    // Counts the front group down, so a record taken value by value still counts as one whole
    // record until its last value is gone.
    if (--m_recordSizes.front() == 0)
        m_recordSizes.pop_front();
    return true;
}

bool CDevArchRecordList::TakeWholeFront(std::vector<CoDevArchRecord>& values)
{
    if (m_records.empty())
        return false;
    // The front count holds only the values still queued, so a partly taken record gives what is
    // left of it.
    const auto end = m_records.begin() + static_cast<std::ptrdiff_t>(m_recordSizes.front());
    values.assign(std::make_move_iterator(m_records.begin()), std::make_move_iterator(end));
    // The moved-from elements are erased along with their count, keeping the two deques in step.
    m_records.erase(m_records.begin(), end);
    m_recordSizes.pop_front();
    return true;
}
