// The queue that carries decoded archive values from the downloading worker to the archive-save worker.
#pragma once

#include "comm/CoDevArchRecord.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// First in, first out. Shared by exactly two threads: the download appends, the save worker removes
// from the front. The values of one archive record (one time stamp, every field) go in together and can be
// taken out together, so a consumer never holds part of a record while the rest is still to come. Every
// member locks; a consumer can sleep until a record comes instead of polling.
class CDevArchRecordList
{
public:
    CDevArchRecordList() = default;
    CDevArchRecordList(const CDevArchRecordList&) = delete;
    CDevArchRecordList& operator=(const CDevArchRecordList&) = delete;
    virtual ~CDevArchRecordList() = default;

    // Appends a copy as a record of its own and wakes a waiting consumer.
    void PushRecord(const CoDevArchRecord& record);
    // Appends the values of one archive record at once and wakes a waiting consumer; nothing when empty.
    void PushWholeRecord(std::vector<CoDevArchRecord> values);

    // Moves the first value into `record`; false, with `record` untouched, when the list is empty.
    bool PopRecord(CoDevArchRecord& record);
    // As PopRecord, first waiting up to `timeout` for a value to come.
    bool WaitPopRecord(CoDevArchRecord& record, std::chrono::milliseconds timeout);

    // Moves the values of the first record (what is left of it) into `values`, replacing its contents; false,
    // with `values` untouched, when the list is empty.
    bool PopWholeRecord(std::vector<CoDevArchRecord>& values);
    // As PopWholeRecord, first waiting up to `timeout` for a record to come.
    bool WaitPopWholeRecord(std::vector<CoDevArchRecord>& values, std::chrono::milliseconds timeout);

    // Values waiting in the list.
    std::uint32_t GetCount() const;
    // Records waiting in the list, a record partly taken counting as one.
    std::uint32_t GetWholeRecordCount() const;

private:
    bool TakeFront(CoDevArchRecord& record);
    bool TakeWholeFront(std::vector<CoDevArchRecord>& values);

    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_recordAdded;
    std::deque<CoDevArchRecord> m_records;
    // The number of values of each record in m_records, in the same order.
    std::deque<std::uint32_t> m_recordSizes;
};
