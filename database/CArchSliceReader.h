// CArchSliceReader: the archive slices of a period load, read ahead on worker threads.
#pragma once

#include "database/CDBArchRecordList.h"
#include "foundation/CTime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLogger;

// Reads the planned slices of ARCHDATA in their order on worker threads, each with an attachment of its own to the
// database, while the caller takes them one by one in the same order. A worker reads a run of up to `run`
// neighbouring slices of one parameter in one query, so the rows stream in full fetches instead of a query's first
// round trips for each slice, and hands each slice over as soon as its rows are in. At most `ahead` slices wait
// beyond the one taken last, so the memory held stays small. A failed read stops the reading: the slices of its run
// not handed over yet are handed over as failed and the slices after it are left to the caller. Made, used and
// destroyed on one thread (the user interface's); the workers touch nothing else.
class CArchSliceReader
{
public:
    // The values of one parameter with from < DATETIME <= to.
    struct Slice {
        std::int32_t paramId = 0;
        CTime from = 0;
        CTime to = 0;

        bool operator==(const Slice&) const = default;
    };

    // What Take found.
    enum class Outcome {
        Read,
        Failed,
        // The reader does not have the slice: not planned, taken before, or left after a failed read. The caller
        // reads it itself.
        NotRead
    };

    // Where the workers attach: the server and database of the caller's connection, its account being there
    // already. Log lines of the workers go to `logger` as well (may be null).
    struct Settings {
        std::string server;
        std::string database;
        CLogger* logger = nullptr;
    };

    // Starts `workers` threads (at least one) reading `slices`, up to `run` (at least one) in a query.
    CArchSliceReader(Settings settings, std::vector<Slice> slices, int workers, std::size_t ahead,
                     std::size_t run = 1);
    // Stops the workers and waits for them; each ends after the read it is in.
    ~CArchSliceReader();
    CArchSliceReader(const CArchSliceReader&) = delete;
    CArchSliceReader& operator=(const CArchSliceReader&) = delete;

    // Appends the records of `slice` to `records` once it is read, calling `waiting` every `waitingPeriod`
    // meanwhile. Planned slices before it that were not taken are dropped.
    Outcome Take(const Slice& slice, CDBArchRecordList& records, const std::function<void()>& waiting,
                 std::chrono::milliseconds waitingPeriod);

private:
    enum class State { Planned, Reading, Read, Failed, Dropped };

    struct Entry {
        Slice slice;
        State state = State::Planned;
        CDBArchRecordList records;
    };

    void Work();
    // Whether slice `next` may join the run of slices `first` to `next` - 1: the same parameter, starting where
    // the one before ends.
    bool Continues(std::size_t first, std::size_t next) const;

    const Settings m_settings;
    const std::size_t m_ahead;
    const std::size_t m_run;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Entry> m_entries;
    // The first slice no worker has taken up, and the first the caller has not taken.
    std::size_t m_nextToRead = 0;
    std::size_t m_nextToTake = 0;
    // Set by a failed read or an attachment that cannot be made: no worker starts another read.
    bool m_stopped = false;
    // Set when the reader is being destroyed: a read in progress ends.
    std::atomic<bool> m_leaving{false};
    // Emptied lists whose blocks a worker reads the next slice into.
    std::vector<CDBArchRecordList> m_spare;
    std::vector<std::thread> m_workers;
};
