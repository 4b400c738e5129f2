// The archive read of the exchange tool: the records of an interval into the archive-save worker's list.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CDevArchReaderBase.h"
#include "comm/CParameterMap.h"
#include "comm/CoProtocol.h"
#include "comm/ProtocolResult.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CDetectedDevice.h"
#include "devices/CExchangeTask.h"
#include "devices/LoggerReadReason_p.h"
#include "foundation/ResourceStrings.h"

#include <ctime>
#include <iterator>

namespace {

constexpr int kInfo = 1;
constexpr int kWarning = 2;
constexpr int kError = 3;

constexpr std::uint32_t IDS_DOWNLOADING = 45390;
constexpr std::uint32_t IDS_INTERVAL = 45391;
constexpr std::uint32_t IDS_DOWNLOADED = 45392;
constexpr std::uint32_t IDS_DOWNLOAD_FAILED = 45393;
constexpr std::uint32_t IDS_PERIOD_EMPTY = 45394;
constexpr std::uint32_t IDS_CORRUPT_RECORDS = 45395;
constexpr std::uint32_t IDS_INTERRUPTED = 45396;
constexpr std::uint32_t IDS_READ_IN_PART = 45397;
constexpr std::uint32_t IDS_NO_RECORD_LIST = 45398;
constexpr std::uint32_t IDS_STOPPED_ANSWERING_IN_PART = 45389;

// "%d.%m.%Y %H:%M:%S" in local time; empty when the time has no calendar date.
std::wstring LocalTimeText(CTime time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    wchar_t text[32];
    if (localtime_r(&seconds, &local) == nullptr ||
        std::wcsftime(text, std::size(text), L"%d.%m.%Y %H:%M:%S", &local) == 0)
        return {};
    return text;
}

// Passes progress, silence and stop requests on to the caller's callback and remembers whether it asked to stop.
class CancelWatch : public CDevArchReaderBase
{
public:
    explicit CancelWatch(CDevArchReaderBase* reader) : m_reader(reader) {}

    bool OnProgress(std::uint32_t done, std::uint32_t remaining) override
    {
        const bool goOn = m_reader->OnProgress(done, remaining);
        m_cancelled = m_cancelled || !goOn;
        return goOn;
    }

    void OnNoAnswer(std::uint32_t attempt, std::uint32_t attempts) override { m_reader->OnNoAnswer(attempt, attempts); }
    // A stop ends the download where it stands, before any progress report may have come.
    bool IsStopRequested() override
    {
        const bool stop = m_reader->IsStopRequested();
        m_cancelled = m_cancelled || stop;
        return stop;
    }

    bool Cancelled() const { return m_cancelled; }

private:
    CDevArchReaderBase* m_reader;
    bool m_cancelled = false;
};

}  // namespace

bool CDeviceExchangeTool::ReadArchive(CExchangeTask& task)
{
    if (m_archiveRecordList == nullptr) {
        Report(task, LoadResourceString(IDS_NO_RECORD_LIST));
        return false;
    }
    const CDetectedDevice& device = *task.m_device;
    LogWithPort(kInfo, FormatResourceString(IDS_DOWNLOADING, device.GetSerialNumber()));
    LogWithPort(kInfo, FormatResourceString(IDS_INTERVAL, LocalTimeText(task.m_intervalStart),
                                            LocalTimeText(task.m_intervalEnd)));

    CParameterMap parameters;
    parameters.SetInt("DEVADDR", device.m_busAddress);
    parameters.SetTimestamp("FBCTS_FROM", CTimeToTimestamp(task.m_intervalStart));
    parameters.SetTimestamp("FBCTS_TO", CTimeToTimestamp(task.m_intervalEnd));
    parameters.SetString("PROTOCOL", m_bus.GetProtocolName());

    // A download stopped by the callback also answers success; its records so far stay in the list.
    CancelWatch watch(m_archiveReader);
    const std::uint8_t result =
        m_bus.DownloadArchive(parameters, *m_archiveRecordList, m_archiveReader != nullptr ? &watch : nullptr);
    task.m_corruptRecords = m_bus.GetArchCorruptCount();
    if (task.m_corruptRecords != 0)
        LogWithPort(kWarning, FormatResourceString(IDS_CORRUPT_RECORDS, task.m_corruptRecords));
    // The download's batches end with 226 when they read nothing and 2 when they read a part, whatever their
    // requests met, or with success when the callback stopped them: a silent logger and a lost line leave a
    // request of the last batch unanswered.
    const bool batchesEnded = result == ProtocolResult::RES_ERROR || result == ProtocolResult::RES_CONTINUE ||
                              (result == ProtocolResult::RES_OK && watch.Cancelled());
    task.m_noAnswer =
        result == ProtocolResult::RES_NO_RESPONSE || (batchesEnded && m_bus.IsArchUnanswered());
    if (result == ProtocolResult::RES_OK) {
        if (watch.Cancelled())
            LogWithPort(kWarning, LoadResourceString(IDS_INTERRUPTED));
        else if (m_bus.GetArchDeliveredCount() == 0)
            LogWithPort(kInfo, LoadResourceString(IDS_PERIOD_EMPTY));
        else
            LogWithPort(kInfo, LoadResourceString(IDS_DOWNLOADED));
        return true;
    }
    // The caller words its own "Error while downloading archive": the task's text is the reason alone.
    std::wstring reason;
    if (task.m_noAnswer && result == ProtocolResult::RES_CONTINUE)
        reason = FormatResourceString(IDS_STOPPED_ANSWERING_IN_PART, device.GetSerialNumber());
    else if (task.m_noAnswer)
        reason = logger_read_reason::NoAnswerReason(device.GetSerialNumber());
    else if (result == ProtocolResult::RES_CONTINUE)
        reason = LoadResourceString(IDS_READ_IN_PART);
    else
        reason = CoProtocol::GetResultText(result);
    LogWithPort(kError, FormatResourceString(IDS_DOWNLOAD_FAILED, reason));
    m_message = reason;
    task.SetErrorText(reason);
    return false;
}
