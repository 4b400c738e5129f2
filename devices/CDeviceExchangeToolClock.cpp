// The clock tasks of the exchange tool: the logger's clock, time zone and daylight-saving flag set from the
// computer's, and the logger's clock read back.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CoProtocol.h"
#include "comm/DevDateTime.h"
#include "comm/ProtocolResult.h"
#include "database/CDBDevVarDescr.h"
#include "dbclient/values/DayNumber.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceType.h"
#include "devices/CDeviceTypeInfo.h"
#include "devices/CExchangeTask.h"
#include "devices/CUserInterface.h"
#include "devices/ImageFields_p.h"
#include "foundation/CSmartTempBuffer.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SystemErrorText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <optional>
#include <span>
#include <string>

using ProtocolResult::RES_OK;

namespace {

constexpr int kInfo = 1;
constexpr std::int32_t kTypeDateTime = 8;
// Time-zone and daylight-saving variables are whole numbers of 1, 2 or 4 bytes: type codes 0 to 5.
constexpr std::int32_t kLastWholeNumberType = 5;
constexpr std::int64_t kSecondsPerDay = 86400;

constexpr std::uint32_t IDS_UNICODE_TO_MULTIBYTE_FAILED = 45220;
constexpr std::uint32_t IDS_NO_TYPE_INFO = 45344;
constexpr std::uint32_t IDS_ROLE_TIME = 45416;
constexpr std::uint32_t IDS_ROLE_TIME_ZONE = 45417;
constexpr std::uint32_t IDS_ROLE_DAYLIGHT_SAVING = 45418;
constexpr std::uint32_t IDS_SYNCHRONIZING_TIME = 45420;
constexpr std::uint32_t IDS_VARIABLE_NOT_ASSIGNED = 45421;
constexpr std::uint32_t IDS_VARIABLE_NOT_FOUND = 45422;
constexpr std::uint32_t IDS_TIME_ZONE_UNKNOWN = 45423;
constexpr std::uint32_t IDS_VARIABLE_TYPE_UNSUPPORTED = 45424;
constexpr std::uint32_t IDS_VARIABLE_WRITE_FAILED = 45425;
constexpr std::uint32_t IDS_DATA_TYPE_UNSUPPORTED = 45430;
constexpr std::uint32_t IDS_VARIABLE_TYPE_MISMATCH = 45431;
constexpr std::uint32_t IDS_TIME_SYNCHRONIZED = 45432;
constexpr std::uint32_t IDS_TIME_WRITE_FAILED = 45433;
constexpr std::uint32_t IDS_READING_TIME = 45434;
constexpr std::uint32_t IDS_TIME_READ = 45435;
constexpr std::uint32_t IDS_TIME_READ_FAILED = 45436;

// A device variable of one of the clock roles, with its name as the bus takes it.
struct RoleVariable {
    CDBDevVarDescr descr;
    std::string busName;
};

// The computer's time zone: its standard offset (minutes, UTC = local time + bias) and whether it has
// daylight-saving rules.
struct TimeZoneFacts {
    std::int64_t biasMinutes = 0;
    bool hasDaylightSaving = false;
};

// The variable of a role, or nothing after the reason has been reported.
std::optional<RoleVariable> FindRoleVariable(CDeviceExchangeTool& tool, CExchangeTask& task, const CDeviceType& type,
                                             std::int32_t id, std::uint32_t roleId)
{
    const std::wstring role = LoadResourceString(roleId);
    if (id == 0) {
        tool.Report(task, FormatResourceString(IDS_VARIABLE_NOT_ASSIGNED, type.GetName(), type.GetVersion(), role));
        return std::nullopt;
    }
    RoleVariable variable{type.FindVariableById(id), {}};
    if (variable.descr.m_id == 0) {
        tool.Report(task, FormatResourceString(IDS_VARIABLE_NOT_FOUND, type.GetName(), type.GetVersion(), id, role));
        return std::nullopt;
    }
    if (!CharacterSetConvertTool().UnicodeToMultiByte(variable.descr.m_varName, variable.busName)) {
        tool.Report(task, LoadResourceString(IDS_UNICODE_TO_MULTIBYTE_FAILED));
        return std::nullopt;
    }
    return variable;
}

// From the C library's zone data: noon UTC of mid-January and of mid-July of this year, one of which lies in
// summer time wherever the zone has it. False with the errno value when the calendar cannot be had.
bool ReadTimeZone(TimeZoneFacts& facts, int& errorCode)
{
    tzset();
    errno = 0;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    std::array<std::tm, 2> samples{};
    bool ok = now != static_cast<std::time_t>(-1) && gmtime_r(&now, &today) != nullptr;
    for (std::size_t i = 0; ok && i < samples.size(); ++i) {
        std::tm noon{};
        noon.tm_year = today.tm_year;
        noon.tm_mon = i == 0 ? 0 : 6;
        noon.tm_mday = 15;
        noon.tm_hour = 12;
        const std::time_t at = timegm(&noon);
        ok = at != static_cast<std::time_t>(-1) && localtime_r(&at, &samples[i]) != nullptr;
    }
    if (!ok) {
        errorCode = errno != 0 ? errno : EOVERFLOW;
        return false;
    }
    facts.hasDaylightSaving = samples[0].tm_isdst > 0 || samples[1].tm_isdst > 0;
    // Standard time is the one behind: also where the zone data keeps winter as a negative summer time.
    const long offsetSeconds = facts.hasDaylightSaving ? std::min(samples[0].tm_gmtoff, samples[1].tm_gmtoff)
                                                       : samples[0].tm_gmtoff;
    facts.biasMinutes = -static_cast<std::int64_t>(offsetSeconds) / 60;
    return true;
}

// The bytes of a buffer as a span.
std::span<std::uint8_t> BytesOf(CSmartTempBuffer& buffer)
{
    return {static_cast<std::uint8_t*>(buffer.GetBuffer()), static_cast<std::size_t>(buffer.GetSize())};
}

// A time-zone or daylight-saving value into its variable, sign-extended to the variable's width and
// little-endian. An unsupported type becomes the task's error text without a log line.
bool WriteWholeNumber(CDeviceExchangeTool& tool, CExchangeTask& task, std::uint8_t busAddress,
                      const RoleVariable& variable, std::int32_t value, std::uint32_t roleId)
{
    const std::int32_t type = variable.descr.m_varType;
    if (type < 0 || type > kLastWholeNumberType) {
        task.SetErrorText(FormatResourceString(IDS_VARIABLE_TYPE_UNSUPPORTED, LoadResourceString(roleId)));
        return false;
    }
    const std::uint8_t typeCode = static_cast<std::uint8_t>(type);
    CSmartTempBuffer buffer(static_cast<std::int32_t>(CDeviceExchangeTool::GetVariableTypeSize(typeCode)));
    const std::span<std::uint8_t> bytes = BytesOf(buffer);
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    const std::uint8_t result = tool.GetBus().WriteVarByName(busAddress, variable.busName, bytes, 1, typeCode);
    if (result != RES_OK) {
        tool.Report(task, FormatResourceString(IDS_VARIABLE_WRITE_FAILED, LoadResourceString(roleId),
                                               CoProtocol::GetResultText(result)));
        return false;
    }
    return true;
}

// The computer's clock, UTC, to the second, as the logger keeps it (by way of the OLE date).
DevDateTime CurrentDevDateTime(std::time_t now)
{
    std::int64_t days = now / kSecondsPerDay;
    std::int64_t seconds = now % kSecondsPerDay;
    if (seconds < 0) {
        seconds += kSecondsPerDay;
        --days;
    }
    const double oleDate = static_cast<double>(days + FBC::UnixEpochDayNumber)
                           + static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay);
    return OleDateToDevDateTime(oleDate);
}

// The clock variable of the type, or nothing after the reason has been reported: the type must keep the
// 6-byte date-time.
std::optional<RoleVariable> FindClockVariable(CDeviceExchangeTool& tool, CExchangeTask& task, const CDeviceType& type,
                                              const CDeviceTypeInfo& info)
{
    if (info.m_dateTime6ByteSupported == 0) {
        tool.Report(task, FormatResourceString(IDS_DATA_TYPE_UNSUPPORTED, type.GetName(), type.GetVersion(),
                                               LoadResourceString(IDS_ROLE_TIME)));
        return std::nullopt;
    }
    return FindRoleVariable(tool, task, type, info.m_dateTimeVariableId, IDS_ROLE_TIME);
}

// Whether the clock variable is a date-time; reported when it is not.
bool IsDateTime(CDeviceExchangeTool& tool, CExchangeTask& task, const RoleVariable& clock)
{
    if (clock.descr.m_varType == kTypeDateTime)
        return true;
    tool.Report(task, FormatResourceString(IDS_VARIABLE_TYPE_MISMATCH, LoadResourceString(IDS_ROLE_TIME),
                                           clock.descr.m_varName));
    return false;
}

}  // namespace

bool CDeviceExchangeTool::SynchronizeTime(CExchangeTask& task)
{
    if (task.m_deviceType == nullptr || task.m_deviceType->GetTypeInfo() == nullptr) {
        Report(task, FormatResourceString(IDS_NO_TYPE_INFO, task.m_device->GetSerialNumber()));
        return false;
    }
    const CDeviceType& type = *task.m_deviceType;
    const CDeviceTypeInfo& info = *type.GetTypeInfo();
    CDetectedDevice& device = *task.m_device;
    const std::uint8_t busAddress = BusAddressOf(device);

    LogWithPort(kInfo, FormatResourceString(IDS_SYNCHRONIZING_TIME, device.GetSerialNumber()));

    if (info.m_timeZoneSupported != 0) {
        const auto timeZone = FindRoleVariable(*this, task, type, info.m_timeZoneVariableId, IDS_ROLE_TIME_ZONE);
        if (!timeZone)
            return false;
        const auto daylightSaving =
            FindRoleVariable(*this, task, type, info.m_dstVariableId, IDS_ROLE_DAYLIGHT_SAVING);
        if (!daylightSaving)
            return false;
        TimeZoneFacts facts;
        int errorCode = 0;
        if (!ReadTimeZone(facts, errorCode)) {
            Report(task, FormatResourceString(IDS_TIME_ZONE_UNKNOWN, static_cast<std::uint32_t>(errorCode),
                                              GetSystemErrorText(errorCode)));
            return false;
        }
        // Whole hours east of UTC, truncated toward zero: UTC-3:30 gives -3.
        const auto hours = static_cast<std::int32_t>(-facts.biasMinutes / 60);
        if (!WriteWholeNumber(*this, task, busAddress, *timeZone, hours, IDS_ROLE_TIME_ZONE))
            return false;
        if (!WriteWholeNumber(*this, task, busAddress, *daylightSaving, facts.hasDaylightSaving ? 1 : 0,
                              IDS_ROLE_DAYLIGHT_SAVING))
            return false;
    }

    const auto clock = FindClockVariable(*this, task, type, info);
    if (!clock)
        return false;
    // Day number, then half-seconds within the day, each little-endian.
    std::array<std::uint8_t, image_fields::kDateTimeBytes> bytes{};
    image_fields::PutDateTime(bytes, 0, CurrentDevDateTime(std::time(nullptr)));
    if (!IsDateTime(*this, task, *clock))
        return false;
    const std::uint8_t result = m_bus.WriteVarByName(busAddress, clock->busName, bytes, 1, kTypeDateTime);
    if (result != RES_OK) {
        Report(task, FormatResourceString(IDS_TIME_WRITE_FAILED, CoProtocol::GetResultText(result)));
        return false;
    }

    // Both halves of the pair are the computer's clock of this moment: the estimate follows the computer's.
    device.SetDeviceTime(static_cast<CTime>(std::time(nullptr)));
    device.m_deviceTime = device.m_readingTime;
    LogWithPort(kInfo, LoadResourceString(IDS_TIME_SYNCHRONIZED));
    return true;
}

bool CDeviceExchangeTool::ReadTime(CExchangeTask& task)
{
    if (task.m_deviceType == nullptr || task.m_deviceType->GetTypeInfo() == nullptr) {
        Report(task, FormatResourceString(IDS_NO_TYPE_INFO, task.m_device->GetSerialNumber()));
        return false;
    }
    const CDeviceType& type = *task.m_deviceType;
    const CDeviceTypeInfo& info = *type.GetTypeInfo();
    CDetectedDevice& device = *task.m_device;

    LogWithPort(kInfo, FormatResourceString(IDS_READING_TIME, device.GetSerialNumber()));

    const auto clock = FindClockVariable(*this, task, type, info);
    if (!clock)
        return false;
    const auto typeCode = static_cast<std::uint8_t>(clock->descr.m_varType);
    CSmartTempBuffer buffer(static_cast<std::int32_t>(GetVariableTypeSize(typeCode)));
    const std::span<std::uint8_t> bytes = BytesOf(buffer);
    const std::uint8_t result = m_bus.ReadVarByName(BusAddressOf(device), clock->busName, bytes, 1, typeCode);
    if (result != RES_OK) {
        Report(task, FormatResourceString(IDS_TIME_READ_FAILED, CoProtocol::GetResultText(result)));
        return false;
    }
    if (!IsDateTime(*this, task, *clock))
        return false;

    device.SetDeviceTime(DevDateTimeToLocalTime(image_fields::GetDateTime(bytes, 0)));
    const std::wstring deviceTime = CUserInterface::Application().FormatDisplayDateTime(device.GetDeviceTime());
    LogWithPort(kInfo, FormatResourceString(IDS_TIME_READ, deviceTime));
    return true;
}
