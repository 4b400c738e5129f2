// The archive read of the exchange tool: the records of an interval into the archive-save worker's list.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CParameterMap.h"
#include "comm/CoProtocol.h"
#include "comm/ProtocolResult.h"
#include "dbclient/values/TimestampConversions.h"
#include "devices/CDetectedDevice.h"
#include "devices/CExchangeTask.h"
#include "foundation/ResourceStrings.h"

#include <ctime>
#include <iterator>

namespace {

constexpr int kInfo = 1;

constexpr std::uint32_t IDS_DOWNLOADING = 45390;
constexpr std::uint32_t IDS_INTERVAL = 45391;
constexpr std::uint32_t IDS_DOWNLOADED = 45392;
constexpr std::uint32_t IDS_DOWNLOAD_FAILED = 45393;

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

}  // namespace

bool CDeviceExchangeTool::ReadArchive(CExchangeTask& task)
{
    if (m_archiveRecordList == nullptr || m_archiveReader == nullptr)
        return false;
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
    const std::uint8_t result = m_bus.DownloadArchive(parameters, *m_archiveRecordList, m_archiveReader);
    if (result == ProtocolResult::RES_OK) {
        LogWithPort(kInfo, LoadResourceString(IDS_DOWNLOADED));
        return true;
    }
    Report(task, FormatResourceString(IDS_DOWNLOAD_FAILED, CoProtocol::GetResultText(result)));
    return false;
}
