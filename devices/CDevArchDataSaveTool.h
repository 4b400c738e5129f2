// The archive-save worker: drains a downloaded archive's record list into ARCHDATA on a thread of its own.
#pragma once

#include "comm/CDevArchRecordList.h"
#include "database/CDBArchRecord.h"
#include "database/CdbLoggers.h"
#include "devices/CDeviceLogic.h"
#include "devices/CKX5Info.h"
#include "devices/CPointCache.h"
#include "foundation/CLoggable.h"
#include "foundation/CTime.h"
#include "foundation/CVThread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CDevice;
class CoDevArchRecord;

// The owner builds it, sets a shared logger, starts it, hands RecordList to the download, then stops it and
// reads GetResultText. The worker has its own connection; only the list is shared with the download.
// It takes the list's records whole (one time with all its values) and commits only between records, when the
// list has no record ready or a batch of values is pending, so a record is in the database completely or not
// at all, whenever a stop or a lost server meets it. A stop lets it finish the record in hand and commit. Values
// stay pending until their commit succeeds and are inserted again after a reconnection; a lost server connection
// is sought again with a growing pause for up to the outage limit (60 s) before the run fails, also after the
// owner has asked for the stop, unless the owner has given up waiting, which ends such a wait at once and the run
// with it (result kResultStopped). A server that leaves a call unanswered past the answer bound (FBC::ServerWait) is
// lost as one that went away; once the owner has given up waiting, one that does not answer at once. A value
// already in ARCHDATA (same parameter and time) counts as present. A value whose key another transaction holds
// uncommitted (the work of the worker's own lost attachment that the server has not ended yet, or another
// program's) is neither: it is inserted once that transaction has ended, waited for within the outage limit and
// as long as the owner has not given up waiting; a hold that outlasts the wait ends the run, the record in hand
// and the uncommitted ones counted as not stored. Any other refused value is dropped alone and makes the run a
// failure. The result text counts the records not stored, those left in
// the list when the worker ended included. Values that match no logical parameter of the logger are counted and
// named in the result text; when values came and none matched, the run fails.
class CDevArchDataSaveTool : public CLoggable, public CVThread
{
public:
    static constexpr std::int32_t kResultSuccess = 0;
    static constexpr std::int32_t kResultDatabaseError = 1;
    static constexpr std::int32_t kResultConversionError = 2;
    // Values came and none matched a logical parameter of the logger.
    static constexpr std::int32_t kResultNoLogicalParameter = 3;
    // The worker was stopped while records were still waiting in the list, or the owner gave up waiting for a lost
    // database.
    static constexpr std::int32_t kResultStopped = 4;
    // Pending values after which the worker commits at the end of the record in hand, though more records wait.
    static constexpr std::size_t kCommitValues = 1000;

    // Copies the logger's logical parameters (loaded, each bound to its variable) and, when its connected logger
    // is a KX5 one, that logger's KX5 parameters, whose unit multipliers then scale the channel measurements
    // ("aValue"); other values are stored as read. The worker does not touch `device` afterwards. Null: no parameters, so nothing is stored.
    CDevArchDataSaveTool(CDevice* device, std::string server, std::string databaseName);
    // Stops the worker and waits for it.
    ~CDevArchDataSaveTool() override;

    std::wstring GetResultText() const;
    // Once the worker has ended, a success with records left in the list (appended after it ended, too) is
    // kResultStopped.
    std::int32_t GetResultCode() const;
    // Once the worker has ended: the records of which a value was refused by the database (not already
    // present) or lost with a failed connection or a refused commit, and the records still in the list.
    std::uint32_t GetNotStoredRecordCount() const;
    // Once the worker has ended: the records of a commit that was sent and whose answer the lost connection did not
    // bring, which no new connection told the fate of. The database may hold them or not.
    std::uint32_t GetUnconfirmedRecordCount() const { return m_unconfirmedRecords; }
    // Values whose point and channel matched no logical parameter of the logger.
    std::uint32_t GetUnmatchedCount() const { return m_unmatched; }
    // Values that were already in ARCHDATA.
    std::uint32_t GetAlreadyPresentCount() const { return m_alreadyPresent; }
    // Values committed by this run.
    std::uint32_t GetStoredCount() const { return m_stored; }
    // Records (values of one time) committed by this run, and the time of the last one; 0 when none.
    std::uint32_t GetStoredRecordCount() const { return m_storedRecords; }
    CTime GetLastStoredTime() const { return m_lastStoredTime; }

    // Also used by the worker's own connection.
    void SetSharedLogger(CLogger* logger) override;
    // Gives up waiting for a lost database for the rest of the run: a wait that runs ends at once, a later outage is
    // not waited for, and the run then ends after the record in hand, what it has not stored counted. A call that
    // the server leaves unanswered is cancelled within a moment (FBC::ServerWait::GiveUp), so the run ends within
    // about a second and a half. While the database answers, the worker goes on storing what comes until the owner
    // stops it. Any thread.
    void GiveUpWaiting();
    // Whether the worker waits for a database that went away or does not answer: from the moment its connection
    // was found lost until it is restored or the run ends. Any thread.
    bool IsWaitingForDatabase() const { return m_waitingForDatabase.load(); }
    // Whether the run failed because its server went away or did not answer for the whole outage limit. Any
    // thread.
    bool HasLostDatabase() const { return m_databaseLost.load(); }
    // How long a lost connection is sought again, or a value waits for another transaction that holds its key,
    // before the run fails; set before Start.
    void SetOutageLimit(std::chrono::milliseconds limit) { m_outageLimit = limit; }

    CDevArchRecordList RecordList;

protected:
    void Run(void* parameter) override;

private:
    enum class Insert {
        Pending,    // in the open transaction
        Present,    // already in ARCHDATA
        Refused,    // refused by a live database
        Held,       // another transaction holds the key uncommitted
        Lost,       // the connection is lost
    };

    bool ConnectDatabase();
    bool FindLogic(const CoDevArchRecord& record, CDBDevLogicDescr& logic);
    CDBArchRecord BuildValue(const CoDevArchRecord& record, const CDBDevLogicDescr& logic) const;
    // Inserts every value of one record; false when the connection was lost for good on the way.
    bool SaveRecord(const std::vector<CoDevArchRecord>& values);
    // Inserts the value, riding out a lost connection; false when the connection is lost for good.
    bool WriteRecord(const CDBArchRecord& value);
    // Inserts the value and keeps it pending; a value already stored (pending or in ARCHDATA) is Present. A
    // duplicate key or a lock conflict with no such value committed is Held, whether the other transaction
    // commits it later or not.
    Insert InsertValue(const CDBArchRecord& value);
    // InsertValue, made again after a growing pause while the value is Held; Held when the owner gave up waiting or
    // the outage limit has passed since `waitStart` first.
    Insert InsertWhenFree(const CDBArchRecord& value, std::chrono::steady_clock::time_point waitStart);
    // Waits `pause`, no longer than the outage limit since `start` leaves and less when the owner gives up waiting
    // meanwhile; false when the limit has passed or the owner has given up.
    bool PauseWithinLimit(std::chrono::steady_clock::time_point start, std::chrono::milliseconds pause);
    enum class Presence { Stored, Absent, Unknown };
    // Whether the same parameter and time is pending or in ARCHDATA; Unknown when the lookup failed.
    Presence FindStored(const CDBArchRecord& value);
    // Connects again and again, pausing longer each time, until it succeeds (true) or the outage that began
    // at `outageStart` has lasted the outage limit (false).
    bool RestoreConnection(std::chrono::steady_clock::time_point outageStart);
    // Records left in the list once the worker has ended.
    std::uint32_t LeftCount() const;
    // Inserts the pending values again into the transaction of a new connection (InsertWhenFree, waiting from
    // `waitStart`). Values found in ARCHDATA then were committed by a commit whose answer the lost connection did
    // not bring, and count as stored. Pending when every value is back or counted; Lost or Held when a value was
    // lost again or stayed held, that value and the rest then left pending outside the transaction.
    Insert Reinsert(std::chrono::steady_clock::time_point waitStart);
    bool Commit();
    // Counts values as stored once their commit succeeded.
    void NoteStored(const std::deque<CDBArchRecord>& values);
    // Counts the record of that time as not stored.
    void NoteNotStored(CTime time);
    // Counts the record of that time as one whose storing a lost connection left unconfirmed.
    void NoteUnconfirmed(CTime time);
    void Fail(std::uint32_t messageId, std::int32_t resultCode);
    // The end of a run that cannot store the rest: kResultStopped when the owner gave up waiting, else a database
    // error with the message.
    void GiveUp(std::uint32_t messageId);

    std::vector<CDeviceLogic> m_logics;
    bool m_kx5Scaling = false;
    CKX5Info m_kx5Info;
    std::array<double, CKX5Info::kChannels> m_factor{1.0, 1.0, 1.0};
    CdbLoggers m_database;
    std::string m_server;
    std::string m_databaseName;
    std::atomic<std::int32_t> m_resultCode{kResultSuccess};
    CPointCache m_pointCache;
    // Inserted since the last successful commit, kept to insert again when a reconnection lost them.
    std::deque<CDBArchRecord> m_pending;
    // Whether every pending value is in the connection's open transaction.
    bool m_inTransaction = true;
    // Whether the pending values are those of a commit that was sent and whose answer the lost connection did not
    // bring.
    bool m_commitUnanswered = false;
    std::atomic<CLogger*> m_sharedLogger{nullptr};
    // The times of the records not stored, and their number; likewise those whose storing was left unconfirmed.
    std::set<CTime> m_notStoredTimes;
    std::atomic<std::uint32_t> m_notStoredRecords{0};
    std::set<CTime> m_unconfirmedTimes;
    std::atomic<std::uint32_t> m_unconfirmedRecords{0};
    std::atomic<std::uint32_t> m_alreadyPresent{0};
    std::atomic<std::uint32_t> m_stored{0};
    std::atomic<std::uint32_t> m_storedRecords{0};
    std::atomic<CTime> m_lastStoredTime{0};
    std::atomic<std::uint32_t> m_offered{0};
    std::atomic<std::uint32_t> m_unmatched{0};
    std::chrono::milliseconds m_outageLimit{60000};
    std::atomic<bool> m_waitingGivenUp{false};
    std::atomic<bool> m_waitingForDatabase{false};
    std::atomic<bool> m_databaseLost{false};
    std::mutex m_giveUpMutex;
    std::condition_variable m_giveUpAsked;
};
