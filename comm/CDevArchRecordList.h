// The queue that carries decoded archive values from the downloading worker to the archive-save worker.
#pragma once

#include "comm/CoDevArchRecord.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// First in, first out. Shared by exactly two threads: the download appends, the save worker removes
// from the front. Every member locks; a consumer can sleep until a record comes instead of polling.
class CDevArchRecordList
{
public:
    CDevArchRecordList() = default;
    CDevArchRecordList(const CDevArchRecordList&) = delete;
    CDevArchRecordList& operator=(const CDevArchRecordList&) = delete;
    virtual ~CDevArchRecordList() = default;

    // Appends a copy and wakes a waiting consumer.
    void PushRecord(const CoDevArchRecord& record);

    // Moves the first record into `record`; false, with `record` untouched, when the list is empty.
    bool PopRecord(CoDevArchRecord& record);

    // As PopRecord, first waiting up to `timeout` for a record to come.
    bool WaitPopRecord(CoDevArchRecord& record, std::chrono::milliseconds timeout);

    // Records waiting in the list.
    std::uint32_t GetCount() const;

private:
    bool TakeFront(CoDevArchRecord& record);

    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_recordAdded;
    std::deque<CoDevArchRecord> m_records;
};
