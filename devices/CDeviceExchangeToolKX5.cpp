// The KX5 parameter tasks of the exchange tool: each moves one device-map variable between the logger and the
// logger's KX5 record, and one reads the archive and event-log geometry from the EEPROM.
#include "devices/CDeviceExchangeTool.h"

#include "comm/CoProtocol.h"
#include "comm/DevDateTime.h"
#include "comm/ProtocolResult.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CExchangeTask.h"
#include "devices/CKX5Info.h"
#include "devices/CUserInterface.h"
#include "devices/ImageFields_p.h"
#include "foundation/CSmartTempBuffer.h"
#include "foundation/NumberText.h"
#include "foundation/ResourceStrings.h"

#include <array>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Arguments = std::vector<CFormatArgument>;

// Information level for LogWithPort; every message here uses it.
constexpr int kInfo = 1;

constexpr std::uint8_t kReadEeprom = 0x12;
constexpr std::uint8_t kTypeByte = 0;
// The geometry block is the first 32 bytes of the EEPROM.
constexpr std::uint32_t kGeometryAddress = 0;
constexpr std::uint8_t kGeometryBytes = 32;
// These are offsets of four 32-bit little-endian values within the block. The archive start sits
// in bytes 6 to 9 and its size in 10 to 13. The event-log start sits in 22 to 25 and its size in
// 26 to 29.
constexpr std::size_t kArchiveStartOffset = 6;
constexpr std::size_t kArchiveSizeOffset = 10;
constexpr std::size_t kEventLogStartOffset = 22;
constexpr std::size_t kEventLogSizeOffset = 26;

constexpr std::uint32_t IDS_NOT_KX5 = 45520;
constexpr std::uint32_t IDS_ERROR_WHILE_READING = 45348;
constexpr std::uint32_t IDS_READING_GEOMETRY = 45554;
constexpr std::uint32_t IDS_ARCHIVE_GEOMETRY = 45555;
constexpr std::uint32_t IDS_EVENT_LOG_GEOMETRY = 45556;

// Element codecs: little-endian, as the logger keeps its values.
template <typename T>
constexpr std::size_t kElementBytes = sizeof(T);
// A date-time element takes the width set by image_fields rather than sizeof, so array offsets
// step by the stored width.
template <>
constexpr std::size_t kElementBytes<DevDateTime> = image_fields::kDateTimeBytes;

// The element type picks the codec at compile time: a float, a date-time, a single byte taken as
// is, or anything else through the 16-bit reader.
template <typename T>
T GetElement(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    if constexpr (std::is_same_v<T, float>)
        return image_fields::GetF32(bytes, offset);
    else if constexpr (std::is_same_v<T, DevDateTime>)
        return image_fields::GetDateTime(bytes, offset);
    else if constexpr (sizeof(T) == 1)
        return static_cast<T>(bytes[offset]);
    else
        return static_cast<T>(image_fields::GetU16(bytes, offset));
}

// This mirrors GetElement branch by branch, so Load writes elements in the layout Store reads.
template <typename T>
void PutElement(std::span<std::uint8_t> bytes, std::size_t offset, T value)
{
    if constexpr (std::is_same_v<T, float>)
        image_fields::PutF32(bytes, offset, value);
    else if constexpr (std::is_same_v<T, DevDateTime>)
        image_fields::PutDateTime(bytes, offset, value);
    else if constexpr (sizeof(T) == 1)
        bytes[offset] = static_cast<std::uint8_t>(value);
    else
        image_fields::PutU16(bytes, offset, static_cast<std::uint16_t>(value));
}

// A field seen as its elements: one for a single value, one per channel for an array.
template <typename T>
std::span<T> Elements(T& value)
{
    // A scalar field is seen as a span of one, so Store, Load and AppendInserts share one loop for
    // scalars and per-channel arrays.
    return {&value, 1};
}

template <typename T, std::size_t N>
std::span<T> Elements(std::array<T, N>& values)
{
    return values;
}

// The const overload serves Load and AppendInserts, which see the record as const. The element
// type then carries const, which those methods strip.
template <typename T, std::size_t N>
std::span<const T> Elements(const std::array<T, N>& values)
{
    return values;
}

// One kind of value of the record: how it travels to and from the variable's bytes and how the texts show it.
class CKX5Value
{
public:
    virtual ~CKX5Value() = default;
    // The bytes' elements that differ from the record's are stored and set the change flag; a value without
    // a flag is stored whatever it was.
    virtual void Store(std::span<const std::uint8_t> bytes, CKX5Info& info) const = 0;
    // Each element is written at its index times the element width. The span must hold every
    // element of the field.
    virtual void Load(const CKX5Info& info, std::span<std::uint8_t> bytes) const = 0;
    // Floats as one "%g; %g; %g" text, whole numbers one insert each (divided by the display divisor), a
    // date-time as local time.
    virtual void AppendInserts(const CKX5Info& info, Arguments& inserts) const = 0;
};

// Binds one record member, an optional change-flag member and a display divisor. The field's type
// picks both the element codec and the insert format.
template <typename Field>
class CKX5Field final : public CKX5Value
{
public:
    // A null flag gives a value that is stored on every read and never marks the record as
    // changed. The divisor affects only the texts.
    CKX5Field(Field CKX5Info::*field, bool CKX5Info::*flag, unsigned divisor = 1)
        : m_field(field), m_flag(flag), m_divisor(divisor)
    {
    }

    void Store(std::span<const std::uint8_t> bytes, CKX5Info& info) const override
    {
        // The span is writable and points into the record, so assigning values[i] changes the
        // record itself.
        const auto values = Elements(info.*m_field);
        using Element = typename decltype(values)::value_type;
        bool changed = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // For example, a float array puts element 2 at byte 8 of the variable.
            const Element read = GetElement<Element>(bytes, i * kElementBytes<Element>);
            // A NaN is never equal, so it always counts as a change.
            if (m_flag == nullptr || !(read == values[i])) {
                // Each differing element is replaced in the record on its own. For example, a
                // record holding {1, 2, 3} and bytes {1, 5, 3} updates only the middle element and
                // then raises the flag.
                values[i] = read;
                changed = true;
            }
        }
        // Store only ever raises the flag. Nothing here clears it.
        if (changed && m_flag != nullptr)
            info.*m_flag = true;
    }

    void Load(const CKX5Info& info, std::span<std::uint8_t> bytes) const override
    {
        const auto values = Elements(info.*m_field);
        using Element = std::remove_const_t<typename decltype(values)::element_type>;
        for (std::size_t i = 0; i < values.size(); ++i)
            PutElement<Element>(bytes, i * kElementBytes<Element>, values[i]);
    }

    // Inserts are appended in order, after any the caller already placed. WriteParameter relies on
    // this by putting the serial number first.
    void AppendInserts(const CKX5Info& info, Arguments& inserts) const override
    {
        const auto values = Elements(info.*m_field);
        using Element = std::remove_const_t<typename decltype(values)::element_type>;
        if constexpr (std::is_same_v<Element, float>) {
            std::wstring list;
            // Float elements are joined with "; " into a single insert, with no separator before
            // the first.
            for (const float value : values)
                list += (list.empty() ? L"" : L"; ") + FormatG(value);
            inserts.emplace_back(list);
        } else if constexpr (std::is_same_v<Element, DevDateTime>) {
            // Only the first element is shown, so a date-time field is treated as a single value.
            inserts.emplace_back(
                CUserInterface::Application().FormatDisplayDateTime(DevDateTimeToLocalTime(values[0])));
        } else {
            for (const Element value : values) {
                // Integer division truncates. For example, a period of 121 half-seconds with
                // divisor 2 shows as 60.
                if constexpr (std::is_signed_v<Element>)
                    inserts.emplace_back(static_cast<int>(value) / static_cast<int>(m_divisor));
                else
                    inserts.emplace_back(static_cast<unsigned>(value) / m_divisor);
            }
        }
    }

private:
    // Member pointer into CKX5Info; the element codec follows its type.
    Field CKX5Info::*m_field;
    // Member pointer to the change flag, or null when the value has none.
    bool CKX5Info::*m_flag;
    unsigned m_divisor;
};

// One KX5 parameter: its device-map variable and texts (a write text of 0: read only).
struct KX5Parameter {
    // Name of the device-map variable read or written by name.
    const wchar_t* variable;
    // Type code handed to GetVariableTypeSize and to the name-based read and write. Together with
    // count, it sizes the buffer.
    std::uint8_t type;
    std::uint8_t count;
    // Codec between the variable's bytes and the record. It must cover as many elements as count,
    // since the buffer is sized from type and count alone.
    const CKX5Value& value;
    // Resource ids of the start and done texts for reading and writing.
    std::uint32_t readStart;
    std::uint32_t readDone;
    std::uint32_t writeStart;
    std::uint32_t writeDone;
};

// Battery has no change flag, so every read overwrites it whatever it held.
const CKX5Field kBatteryValue(&CKX5Info::Battery, nullptr);
// Half-seconds on the logger, whole seconds in the texts.
const CKX5Field kPeriodValue(&CKX5Info::Period, &CKX5Info::PeriodChanged, 2);
const CKX5Field kSensorTypeValue(&CKX5Info::SensorType, &CKX5Info::SensorTypeChanged);
const CKX5Field kDailyCorrectionValue(&CKX5Info::DailyCorrection, &CKX5Info::DailyCorrectionChanged);
const CKX5Field kChannelCountValue(&CKX5Info::ChannelCount, &CKX5Info::ChannelCountChanged);
const CKX5Field kUnitValue(&CKX5Info::UnitByte, &CKX5Info::UnitsChanged);
const CKX5Field kInclineValue(&CKX5Info::Incline, &CKX5Info::InclineChanged);
const CKX5Field kOffsetValue(&CKX5Info::Offset, &CKX5Info::OffsetChanged);
const CKX5Field kLowLimitValue(&CKX5Info::LowLimit, &CKX5Info::LowLimitChanged);
const CKX5Field kHighLimitValue(&CKX5Info::HighLimit, &CKX5Info::HighLimitChanged);
const CKX5Field kScaleMinValue(&CKX5Info::ScaleMin, &CKX5Info::ScaleMinChanged);
const CKX5Field kScaleMaxValue(&CKX5Info::ScaleMax, &CKX5Info::ScaleMaxChanged);
const CKX5Field kDelayedStartValue(&CKX5Info::DelayedStart, &CKX5Info::DelayedStartChanged);

// Battery has zero write texts and no write handler in FindKX5Handler's table, so it can only be
// read.
const KX5Parameter kBattery{L"Battery", 6, 1, kBatteryValue, 45530, 45531, 0, 0};
const KX5Parameter kPeriod{L"arch_Period", 2, 1, kPeriodValue, 45532, 45533, 45570, 45571};
// A count of 3 means one element per channel, so these fields must be three-element arrays for
// Store and Load to fill the buffer exactly.
const KX5Parameter kSensorTypes{L"SensType", 0, 3, kSensorTypeValue, 45521, 45522, 45572, 45573};
const KX5Parameter kDailyCorrection{L"HalfSecPlus", 3, 1, kDailyCorrectionValue, 45534, 45535, 45574, 45575};
const KX5Parameter kChannelCount{L"Channels", 0, 1, kChannelCountValue, 45536, 45537, 45576, 45577};
const KX5Parameter kUnits{L"ScaleUnits", 0, 3, kUnitValue, 45538, 45539, 45578, 45579};
const KX5Parameter kIncline{L"kV", 6, 3, kInclineValue, 45540, 45541, 45580, 45581};
const KX5Parameter kOffset{L"dV", 6, 3, kOffsetValue, 45542, 45543, 45582, 45583};
const KX5Parameter kLowLimits{L"Low", 6, 3, kLowLimitValue, 45544, 45545, 45584, 45585};
const KX5Parameter kHighLimits{L"High", 6, 3, kHighLimitValue, 45546, 45547, 45586, 45587};
const KX5Parameter kScaleMin{L"MinScale", 6, 3, kScaleMinValue, 45548, 45549, 45588, 45589};
const KX5Parameter kScaleMax{L"MaxScale", 6, 3, kScaleMaxValue, 45550, 45551, 45590, 45591};
const KX5Parameter kDelayedStart{L"arch_Starting", 8, 1, kDelayedStartValue, 45552, 45553, 45592, 45593};

// The task's KX5 record; null, reported, for a logger of another model.
CKX5Info* RecordOf(CDeviceExchangeTool& tool, CExchangeTask& task)
{
    // GetKX5Info is null for any logger that is not a KX5, and the error is reported before any
    // bus traffic.
    CKX5Info* info = task.m_device->GetKX5Info();
    if (info == nullptr)
        tool.Report(task, LoadResourceString(IDS_NOT_KX5));
    return info;
}

// A zero-filled buffer of the variable's bytes; an allocation that failed is reported by the tool's run.
std::unique_ptr<CSmartTempBuffer> VariableBuffer(const KX5Parameter& parameter)
{
    // The byte count is the type's size times the element count. The buffer starts zero-filled, so
    // Load only has to write the elements it knows.
    const std::uint32_t size = CDeviceExchangeTool::GetVariableTypeSize(parameter.type) * parameter.count;
    auto buffer = std::make_unique<CSmartTempBuffer>(static_cast<std::int32_t>(size));
    if (!buffer->IsValid())
        throw std::bad_alloc();
    return buffer;
}

std::span<std::uint8_t> BytesOf(CSmartTempBuffer& buffer)
{
    // A span over the buffer's full size, which Store and Load index by element offset.
    return {static_cast<std::uint8_t*>(buffer.GetBuffer()), static_cast<std::size_t>(buffer.GetSize())};
}

// The record check comes first, so no bus request goes to another model. The record is updated
// only after a successful read.
bool ReadParameter(CDeviceExchangeTool& tool, CExchangeTask& task, const KX5Parameter& parameter)
{
    CKX5Info* info = RecordOf(tool, task);
    if (info == nullptr)
        return false;
    tool.LogWithPort(kInfo, FormatResourceString(parameter.readStart, task.m_device->GetSerialNumber()));
    const auto buffer = VariableBuffer(parameter);
    if (!tool.ReadVariableByName(task, parameter.variable, parameter.type, parameter.count, *buffer))
        return false;
    // Store runs before AppendInserts, so the done text shows the values now held in the record,
    // changed or not.
    parameter.value.Store(BytesOf(*buffer), *info);
    Arguments inserts;
    parameter.value.AppendInserts(*info, inserts);
    tool.LogWithPort(kInfo, FormatInserts(LoadResourceString(parameter.readDone), inserts));
    return true;
}

bool WriteParameter(CDeviceExchangeTool& tool, CExchangeTask& task, const KX5Parameter& parameter)
{
    // The record is only read here. Its current values are logged, encoded and sent, and the
    // record stays unchanged whether the write succeeds or fails.
    const CKX5Info* info = RecordOf(tool, task);
    if (info == nullptr)
        return false;
    // The serial number is the first insert of the start text, with the parameter's values after
    // it.
    Arguments inserts{CFormatArgument(task.m_device->GetSerialNumber())};
    parameter.value.AppendInserts(*info, inserts);
    tool.LogWithPort(kInfo, FormatInserts(LoadResourceString(parameter.writeStart), inserts));
    const auto buffer = VariableBuffer(parameter);
    parameter.value.Load(*info, BytesOf(*buffer));
    if (!tool.WriteVariableByName(task, parameter.variable, parameter.type, parameter.count, *buffer))
        return false;
    tool.LogWithPort(kInfo, LoadResourceString(parameter.writeDone));
    return true;
}

// An address that does not fit a byte becomes 0.
std::uint8_t BusAddress(const CDetectedDevice& device)
{
    return device.m_busAddress >= 0 && device.m_busAddress <= 255 ? static_cast<std::uint8_t>(device.m_busAddress)
                                                                  : 0;
}

}  // namespace

// Maps a task type to its handler. Types below 100, types past the table's end and the gaps inside
// it all give null.
CDeviceExchangeTool::Handler CDeviceExchangeTool::FindKX5Handler(std::uint8_t taskType)
{
    // The table has 32 entries. Indices 0 to 13 are the reads, ending with the geometry read.
    // Indices 14 to 19 are empty, and 20 to 31 are the writes. For example, type 120 gives index
    // 20, which is KX5WritePeriod.
    static constexpr Handler kHandlers[] = {
        &CDeviceExchangeTool::KX5ReadBattery,         &CDeviceExchangeTool::KX5ReadPeriod,
        &CDeviceExchangeTool::KX5ReadSensorTypes,     &CDeviceExchangeTool::KX5ReadDailyCorrection,
        &CDeviceExchangeTool::KX5ReadChannelCount,    &CDeviceExchangeTool::KX5ReadUnits,
        &CDeviceExchangeTool::KX5ReadIncline,         &CDeviceExchangeTool::KX5ReadOffset,
        &CDeviceExchangeTool::KX5ReadLowLimits,       &CDeviceExchangeTool::KX5ReadHighLimits,
        &CDeviceExchangeTool::KX5ReadScaleMin,        &CDeviceExchangeTool::KX5ReadScaleMax,
        &CDeviceExchangeTool::KX5ReadDelayedStart,    &CDeviceExchangeTool::KX5ReadGeometry,
        nullptr,                                      nullptr,
        nullptr,                                      nullptr,
        nullptr,                                      nullptr,
        &CDeviceExchangeTool::KX5WritePeriod,         &CDeviceExchangeTool::KX5WriteSensorTypes,
        &CDeviceExchangeTool::KX5WriteDailyCorrection, &CDeviceExchangeTool::KX5WriteChannelCount,
        &CDeviceExchangeTool::KX5WriteUnits,          &CDeviceExchangeTool::KX5WriteIncline,
        &CDeviceExchangeTool::KX5WriteOffset,         &CDeviceExchangeTool::KX5WriteLowLimits,
        &CDeviceExchangeTool::KX5WriteHighLimits,     &CDeviceExchangeTool::KX5WriteScaleMin,
        &CDeviceExchangeTool::KX5WriteScaleMax,       &CDeviceExchangeTool::KX5WriteDelayedStart,
    };
    constexpr std::uint8_t kFirstType = 100;
    // The lower bound is checked first, so the subtraction never goes below zero.
    if (taskType < kFirstType || taskType - kFirstType >= static_cast<int>(std::size(kHandlers)))
        return nullptr;
    return kHandlers[taskType - kFirstType];
}

// Each read handler below hands its parameter to ReadParameter and returns that call's result.
bool CDeviceExchangeTool::KX5ReadBattery(CExchangeTask& task)
{
    return ReadParameter(*this, task, kBattery);
}

bool CDeviceExchangeTool::KX5ReadPeriod(CExchangeTask& task)
{
    return ReadParameter(*this, task, kPeriod);
}

bool CDeviceExchangeTool::KX5ReadSensorTypes(CExchangeTask& task)
{
    return ReadParameter(*this, task, kSensorTypes);
}

bool CDeviceExchangeTool::KX5ReadDailyCorrection(CExchangeTask& task)
{
    return ReadParameter(*this, task, kDailyCorrection);
}

bool CDeviceExchangeTool::KX5ReadChannelCount(CExchangeTask& task)
{
    return ReadParameter(*this, task, kChannelCount);
}

bool CDeviceExchangeTool::KX5ReadUnits(CExchangeTask& task)
{
    return ReadParameter(*this, task, kUnits);
}

bool CDeviceExchangeTool::KX5ReadIncline(CExchangeTask& task)
{
    return ReadParameter(*this, task, kIncline);
}

bool CDeviceExchangeTool::KX5ReadOffset(CExchangeTask& task)
{
    return ReadParameter(*this, task, kOffset);
}

bool CDeviceExchangeTool::KX5ReadLowLimits(CExchangeTask& task)
{
    return ReadParameter(*this, task, kLowLimits);
}

bool CDeviceExchangeTool::KX5ReadHighLimits(CExchangeTask& task)
{
    return ReadParameter(*this, task, kHighLimits);
}

bool CDeviceExchangeTool::KX5ReadScaleMin(CExchangeTask& task)
{
    return ReadParameter(*this, task, kScaleMin);
}

bool CDeviceExchangeTool::KX5ReadScaleMax(CExchangeTask& task)
{
    return ReadParameter(*this, task, kScaleMax);
}

bool CDeviceExchangeTool::KX5ReadDelayedStart(CExchangeTask& task)
{
    return ReadParameter(*this, task, kDelayedStart);
}

// Each write handler below hands its parameter to WriteParameter. Battery is the one read-only
// parameter without a write handler.
bool CDeviceExchangeTool::KX5WritePeriod(CExchangeTask& task)
{
    return WriteParameter(*this, task, kPeriod);
}

bool CDeviceExchangeTool::KX5WriteSensorTypes(CExchangeTask& task)
{
    return WriteParameter(*this, task, kSensorTypes);
}

bool CDeviceExchangeTool::KX5WriteDailyCorrection(CExchangeTask& task)
{
    return WriteParameter(*this, task, kDailyCorrection);
}

bool CDeviceExchangeTool::KX5WriteChannelCount(CExchangeTask& task)
{
    return WriteParameter(*this, task, kChannelCount);
}

bool CDeviceExchangeTool::KX5WriteUnits(CExchangeTask& task)
{
    return WriteParameter(*this, task, kUnits);
}

bool CDeviceExchangeTool::KX5WriteIncline(CExchangeTask& task)
{
    return WriteParameter(*this, task, kIncline);
}

bool CDeviceExchangeTool::KX5WriteOffset(CExchangeTask& task)
{
    return WriteParameter(*this, task, kOffset);
}

bool CDeviceExchangeTool::KX5WriteLowLimits(CExchangeTask& task)
{
    return WriteParameter(*this, task, kLowLimits);
}

bool CDeviceExchangeTool::KX5WriteHighLimits(CExchangeTask& task)
{
    return WriteParameter(*this, task, kHighLimits);
}

bool CDeviceExchangeTool::KX5WriteScaleMin(CExchangeTask& task)
{
    return WriteParameter(*this, task, kScaleMin);
}

bool CDeviceExchangeTool::KX5WriteScaleMax(CExchangeTask& task)
{
    return WriteParameter(*this, task, kScaleMax);
}

bool CDeviceExchangeTool::KX5WriteDelayedStart(CExchangeTask& task)
{
    return WriteParameter(*this, task, kDelayedStart);
}

// Reads the 32-byte block from EEPROM address 0 and stores four 32-bit values in the KX5 record.
// Unlike the other parameters, it bypasses the device map.
bool CDeviceExchangeTool::KX5ReadGeometry(CExchangeTask& task)
{
    CKX5Info* info = RecordOf(*this, task);
    if (info == nullptr)
        return false;
    LogWithPort(kInfo, FormatResourceString(IDS_READING_GEOMETRY, task.m_device->GetSerialNumber()));
    std::array<std::uint8_t, kGeometryBytes> block{};
    const std::uint8_t result = m_bus.ReadVarByAddress(BusAddress(*task.m_device), kReadEeprom, kGeometryAddress,
                                                       block, kGeometryBytes, kTypeByte);
    if (result != ProtocolResult::RES_OK) {
        Report(task, FormatResourceString(IDS_ERROR_WHILE_READING, CoProtocol::GetResultText(result)));
        return false;
    }
    // The four values overwrite the record's geometry with no change flag.
    info->ArchiveStart = image_fields::GetU32(block, kArchiveStartOffset);
    info->ArchiveSize = image_fields::GetU32(block, kArchiveSizeOffset);
    info->EventLogStart = image_fields::GetU32(block, kEventLogStartOffset);
    info->EventLogSize = image_fields::GetU32(block, kEventLogSizeOffset);
    // Each value fills two inserts of the geometry text.
    LogWithPort(kInfo, FormatResourceString(IDS_ARCHIVE_GEOMETRY, info->ArchiveStart, info->ArchiveStart,
                                            info->ArchiveSize, info->ArchiveSize));
    LogWithPort(kInfo, FormatResourceString(IDS_EVENT_LOG_GEOMETRY, info->EventLogStart, info->EventLogStart,
                                            info->EventLogSize, info->EventLogSize));
    return true;
}
