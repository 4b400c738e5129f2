// The queue that carries decoded archive values from the downloading worker to the archive-save worker.
#include "comm/CDevArchRecordList.h"

#include <utility>

void CDevArchRecordList::PushRecord(const CoDevArchRecord& record)
{
    {
        std::lock_guard lock(m_mutex);
        m_records.push_back(record);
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
    m_recordAdded.wait_for(lock, timeout, [this] { return !m_records.empty(); });
    return TakeFront(record);
}

std::uint32_t CDevArchRecordList::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::uint32_t>(m_records.size());
}

bool CDevArchRecordList::TakeFront(CoDevArchRecord& record)
{
    if (m_records.empty())
        return false;
    record = std::move(m_records.front());
    m_records.pop_front();
    return true;
}
