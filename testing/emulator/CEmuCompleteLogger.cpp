// A complete emulated general logger.
#include "testing/emulator/CEmuCompleteLogger.h"

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "comm/CTickClock.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/EmuIdentityBlock.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "testing/emulator/EmuTime.h"

#include <bit>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <iterator>
#include <stdexcept>

namespace {

// Formats a function code as 0x and two uppercase hex digits for the notes below.
std::string FunctionText(std::uint8_t function)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(function));
    return text;
}

constexpr std::uint8_t kHeaderVersion = 1;
constexpr std::uint8_t kBodyVersion = 1;
// The high nibble carries the header version: 1 << 4 gives 0x10.
constexpr std::uint8_t kFormatByte = kHeaderVersion << 4;    // image in the EEPROM area (0x12/0x13)
// Offsets in the image header: the channel count byte, the state byte, the 32-bit capacity, and
// the six-byte logging start. The start's 16-bit day is at 20 and its 32-bit half-seconds at 22,
// as LoggingStart reads them.
constexpr std::size_t kChannelCountOffset = 4;
constexpr std::size_t kStateOffset = 6;
constexpr std::size_t kCapacityOffset = 12;
constexpr std::size_t kLoggingStartOffset = 20;
constexpr std::size_t kLabelBytes = 20;
constexpr std::size_t kStartModeOffset = 3;     // in the common part
constexpr std::size_t kStartTimeOffset = 12;
constexpr std::uint8_t kStartAfterSettingUp = 0;
constexpr std::size_t kLevelsOffset = 20;        // in a channel's processing block
constexpr std::size_t kUnitOffset = 70;
constexpr std::size_t kMultiplierOffset = 72;
// The five zone limits, falling from the top zone to the bottom one as the channel page requires.
constexpr float kZoneLimits[] = {40.0f, 30.0f, 20.0f, 10.0f, 0.0f};
constexpr std::uint16_t kDegreesCelsius = 0;     // unit code of "Temperature, °C"
constexpr char kLabel[] = "Label";
constexpr char kClock[] = "Current date/time";
constexpr char kUtcOffset[] = "UTC offset time";
constexpr char kSummerTime[] = "Summer/winter time";

// One map variable: name, type code, element count, address and attribute, as passed to CDevVar.
struct Variable {
    const char* name;
    std::uint8_t type;
    std::uint8_t count;
    std::uint32_t address;
    std::uint16_t attribute;
};

// Archive variables at the addresses the archive logger's default layout keeps them.
constexpr Variable kVariables[] = {
    {"arch_Period", 2, 1, 0x0010, 0},
    {"arch_struct", 0, 90, 0x0100, 0},
    {"arch_points", 0, 9, 0x0200, 0},
    {kLabel, 0, 20, 0x0300, 1},
    {kClock, 8, 1, 0x0320, 1},
    {kUtcOffset, 1, 1, 0x0330, 1},
    {kSummerTime, 0, 1, 0x0331, 1},
    {"Battery", 6, 1, 0x0340, 0},
    {"Temperature", 3, CEmuCompleteLogger::kChannelBlocks, CEmuCompleteLogger::kTemperatureAddress, 0},
};
// Position of "Temperature" in kVariables, which DevMap makes its index; the two must stay in
// step.
constexpr std::uint16_t kTemperatureIndex = 8;
// BuildArchive copies these first three entries from the archive logger, so they must stay at the
// front.
constexpr std::size_t kArchiveVariables = 3;    // the first three

// The identity every part of this logger reports; only the protocol version varies.
CEmuIdentity Identity(std::uint8_t protocolVersion)
{
    CEmuIdentity identity;
    identity.name = CEmuCompleteLogger::kModelName;
    identity.version = CEmuCompleteLogger::kVersion;
    identity.protocolVersion = protocolVersion;
    return identity;
}

// Builds the image the logger starts with. It throws std::invalid_argument for 0 channels or more
// than kChannelBlocks before building any bytes.
std::vector<std::uint8_t> BuildDefaultImage(const CEmuCompleteLoggerSetup& setup)
{
    if (setup.channels == 0 || setup.channels > CEmuCompleteLogger::kChannelBlocks)
        throw std::invalid_argument("an emulated logger has 1 to " +
                                    std::to_string(CEmuCompleteLogger::kChannelBlocks) + " channels");
    using namespace settings_test;
    // Every channel block is built whatever setup.channels is; only the count byte says how many
    // are in use.
    SettingsImage image = BuildImage(kHeaderVersion, kBodyVersion, CEmuCompleteLogger::kChannelBlocks);
    Bytes& bytes = image.bytes;
    bytes[kChannelCountOffset] = setup.channels;
    Put32(bytes, kCapacityOffset, setup.capacity);
    const DevDateTime start = EmuDevDateTime(setup.loggingStart);
    // The same date goes into the header here and into the common part's start time below.
    PutDate(bytes, kLoggingStartOffset, start.day, start.halfSeconds);
    // As the factory leaves it, so that every settings page applies it unchanged: logging started after the
    // setting up, at the logging start; the period inside the header's bounds (2 to 7200 half-seconds).
    Put16(bytes, image.commonAt, setup.periodHalfSeconds);
    bytes[image.commonAt + kStartModeOffset] = kStartAfterSettingUp;
    PutDate(bytes, image.commonAt + kStartTimeOffset, start.day, start.halfSeconds);
    // Channel c carries element c of "Temperature", the variable its archive field samples, in plain degrees
    // Celsius.
    for (std::uint8_t channel = 0; channel < CEmuCompleteLogger::kChannelBlocks; ++channel) {
        // Each descriptor takes 16 bytes after the header: the Temperature address, then the
        // element index. E.g. channel 2 sits at headerLength + 32, with its byte 2 set to 2.
        const std::uint32_t descriptor = image.headerLength + 16u * channel;
        Put16(bytes, descriptor, static_cast<std::uint16_t>(CEmuCompleteLogger::kTemperatureAddress));
        bytes[descriptor + 2] = channel;
        const std::uint32_t processing = image.processingAt[channel];
        // Five 4-byte floats from offset 20 of the processing block, i.e. bytes 20 to 39.
        for (std::size_t zone = 0; zone < std::size(kZoneLimits); ++zone)
            PutFloat(bytes, processing + kLevelsOffset + 4 * zone, kZoneLimits[zone]);
        Put16(bytes, processing + kUnitOffset, kDegreesCelsius);
        bytes[processing + kMultiplierOffset] = 0;
    }
    return bytes;
}

// The float's bit pattern as four bytes, low byte first, as the command registers hand it out.
std::vector<std::uint8_t> Float(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

}  // namespace

// Returns a daily sine of amplitude 100 around 200 + 50 per channel index, plus minute % 13,
// rounded. Once every 211 minutes, 7 minutes earlier per channel, it returns -9990 instead. E.g.
// minute 360 on channel 0: sin of a quarter day is 1 and 360 % 13 is 9, giving 309.
double EmuDefaultValue(std::int64_t utc, std::size_t channel)
{
    const std::int64_t minute = utc / 60;
    if ((minute + static_cast<std::int64_t>(channel) * 7) % 211 == 0)
        return -9990.0;
    const double wave = 100.0 * std::sin(static_cast<double>(minute % 1440) * 2.0 * M_PI / 1440.0);
    return std::round(200.0 + 50.0 * static_cast<double>(channel) + wave + static_cast<double>(minute % 13));
}

// Indices follow table order, so "Temperature" gets kTemperatureIndex.
std::unique_ptr<CDevMap> CEmuCompleteLogger::DevMap()
{
    auto map = std::make_unique<CDevMap>(kModelName, kVersion);
    std::uint16_t index = 0;
    for (const Variable& variable : kVariables) {
        auto var = std::make_unique<CDevVar>(variable.name, variable.type, variable.count, variable.address,
                                             variable.attribute);
        var->SetIndex(index++);
        map->AddVar(std::move(var));
    }
    return map;
}

// Ten event kinds, each with the texts of its two states; SetEvents lays the log out with these.
std::vector<CEmuEventDescription> CEmuCompleteLogger::EventDescriptions()
{
    return {{"Power", "on", "off"},          {"Battery", "low", "normal"},   {"Button", "pressed", "released"},
            {"Logging", "started", "stopped"}, {"Alarm 1", "raised", "cleared"}, {"Alarm 2", "raised", "cleared"},
            {"Alarm 3", "raised", "cleared"}, {"Alarm 4", "raised", "cleared"}, {"Door", "opened", "closed"},
            {"Reset", "done", "cleared"}};
}

CEmuCompleteLogger::CEmuCompleteLogger(const CEmuCompleteLoggerSetup& setup)
    : CEmuCompleteLogger(setup, CTickClock::System())
{
}

// m_defaultImage keeps the image as first built, before any write from the master.
CEmuCompleteLogger::CEmuCompleteLogger(const CEmuCompleteLoggerSetup& setup, CTickClock& tickClock)
    : CEmuLogger(setup.address, Identity(setup.protocolVersion), 0)
    , m_map(DevMap())
    , m_variables(setup.address, Identity(setup.protocolVersion), 0, *m_map, kClock, tickClock)
    , m_settings(setup.address, Identity(setup.protocolVersion), 0, kImageBase, kFormatByte, BuildDefaultImage(setup))
    , m_defaultImage(m_settings.Image())
    , m_values(setup.values ? setup.values : CEmuValueFunction(EmuDefaultValue))
{
    SetSerialNumber(setup.serialNumber);
    SetLabel(setup.label);
    // Host UTC time shifted by clockOffset seconds.
    SetClock(EmuDevDateTime(static_cast<std::int64_t>(std::time(nullptr)) + setup.clockOffset));
    SetEvents(setup.events);

    CEmuCommandRegisters& commands = m_settings.Commands();
    // A write with a nonzero first byte turns calibration mode on; an empty write or a zero byte
    // turns it off.
    commands.SetWriteHandler(kCalibrationModeRegister, [this](std::span<const std::uint8_t> bytes) {
        const bool on = !bytes.empty() && bytes[0] != 0;
        // Only the change from off to on saves the state byte and writes kCalibrationState, so a
        // second "on" keeps the saved state. Turning off writes the saved state back.
        if (on && !m_calibrationMode) {
            m_stateBeforeCalibration = Image()[kStateOffset];
            PutImageByte(kStateOffset, kCalibrationState);
        } else if (!on && m_calibrationMode) {
            PutImageByte(kStateOffset, m_stateBeforeCalibration);
        }
        m_calibrationMode = on;
    });
    // Defaults a test may replace: three calibration points, and 64 ADC readings cycling 8000 to
    // 8007. Once all are read, 8007 is returned from then on.
    SetCalibrationPoints({{-20.0f, 1200.0f}, {0.0f, 8000.0f}, {40.0f, 21500.0f}});
    std::vector<float> codes;
    for (int i = 0; i < 64; ++i)
        codes.push_back(8000.0f + static_cast<float>(i % 8));
    SetAdcCodes(codes);
    // Comes last because it reads channel count, period and capacity from the finished image.
    BuildArchive(setup.loggingStart);
}

CEmuCompleteLogger::~CEmuCompleteLogger() = default;

void CEmuCompleteLogger::SetSerialNumber(const std::string& serialNumber, bool valid)
{
    // The identity block lives in the settings part's memory, not in this logger's own.
    WriteEmuIdentityBlock(m_settings, kEmuIdentityBlockAddress, serialNumber, valid);
}

std::string CEmuCompleteLogger::Label()
{
    const std::vector<std::uint8_t> bytes = m_variables.GetValue(kLabel);
    std::string label(bytes.begin(), bytes.end());
    // Up to the first NUL; a full 20-byte label has none and is kept whole.
    return label.substr(0, label.find('\0'));
}

void CEmuCompleteLogger::SetLabel(const std::string& label)
{
    if (label.size() > kLabelBytes)
        throw std::invalid_argument("a label holds at most 20 bytes: '" + label + "'");
    std::vector<std::uint8_t> bytes(label.begin(), label.end());
    bytes.resize(kLabelBytes, 0);
    m_variables.SetValue(kLabel, bytes);
}

DevDateTime CEmuCompleteLogger::Clock()
{
    return m_variables.GetClock();
}

void CEmuCompleteLogger::SetClock(const DevDateTime& value)
{
    m_variables.SetClock(value);
}

std::int8_t CEmuCompleteLogger::UtcOffsetHours()
{
    // The stored byte read as signed, e.g. 0xFE gives -2.
    return static_cast<std::int8_t>(m_variables.GetValue(kUtcOffset).at(0));
}

std::uint8_t CEmuCompleteLogger::SummerTime()
{
    return m_variables.GetValue(kSummerTime).at(0);
}

// A copy of the image at this moment, so each getter below sees the master's latest writes.
std::vector<std::uint8_t> CEmuCompleteLogger::Image()
{
    return m_settings.Image();
}

std::uint32_t CEmuCompleteLogger::CommonPartOffset()
{
    // Header length by header version, plus 16 bytes for each count in byte 3. With version 1 and
    // byte 3 of 4 that is 80 + 64 = 144.
    const std::uint32_t header = kHeaderVersion == 0 ? 76 : 80;
    return header + 16u * Image()[3];
}

std::uint16_t CEmuCompleteLogger::Period()
{
    // The first 16-bit field of the common part, where BuildDefaultImage puts the period.
    return settings_test::Get16(Image(), CommonPartOffset());
}

std::uint8_t CEmuCompleteLogger::ChannelCount()
{
    return Image()[kChannelCountOffset];
}

std::uint32_t CEmuCompleteLogger::Capacity()
{
    return settings_test::Get32(Image(), kCapacityOffset);
}

std::int64_t CEmuCompleteLogger::LoggingStart()
{
    const std::vector<std::uint8_t> image = Image();
    return EmuUtcOf({settings_test::Get16(image, kLoggingStartOffset),
                     settings_test::Get32(image, kLoggingStartOffset + 2)});
}

// Writes through the EEPROM memory at kImageBase + offset, so the change lands in the image the
// master reads.
void CEmuCompleteLogger::PutImageByte(std::uint32_t offset, std::uint8_t value)
{
    const std::uint8_t bytes[1] = {value};
    m_settings.Memory(0x12).Write(kImageBase + offset, bytes);
}

// The count register gives the number of points as one byte. The values register gives every point
// value as a float, then every ADC code; e.g. three points give 12 bytes of values, then 12 of
// codes.
void CEmuCompleteLogger::SetCalibrationPoints(const std::vector<std::pair<float, float>>& points)
{
    CEmuCommandRegisters& commands = m_settings.Commands();
    commands.SetReadValue(kPointCountRegister, {static_cast<std::uint8_t>(points.size())});
    std::vector<std::uint8_t> values;
    // The point values first, then their ADC codes.
    for (const bool codes : {false, true}) {
        for (const auto& [value, code] : points) {
            const std::vector<std::uint8_t> bytes = Float(codes ? code : value);
            values.insert(values.end(), bytes.begin(), bytes.end());
        }
    }
    commands.SetReadValue(kPointValuesRegister, values);
}

// One read value per code, handed out one per read, with the last one kept.
void CEmuCompleteLogger::SetAdcCodes(const std::vector<float>& codes)
{
    std::vector<std::vector<std::uint8_t>> values;
    for (const float code : codes)
        values.push_back(Float(code));
    m_settings.Commands().SetReadValues(kAdcCodeRegister, std::move(values));
}

const std::vector<CEmuCommandRegisters::Write>& CEmuCompleteLogger::CommandWrites()
{
    return m_settings.Commands().Writes();
}

// The marker is written first. When the record area does not fit, the throw leaves the marker
// written and m_events unchanged.
void CEmuCompleteLogger::SetEvents(const std::vector<CEmuEvent>& events)
{
    const CEmuEventLog log = CEmuEventLog::DescribedRing(kEventLogStart, events, EventDescriptions(), kEventSlots);
    m_settings.Memory(0x12).Write(CEmuEventLog::kMarkerAddress, log.Marker());
    if (!m_settings.Memory(0x12).Write(log.Start(), log.Area()))
        throw std::invalid_argument("the event log does not fit the emulated memory");
    m_events = events;
}

void CEmuCompleteLogger::BuildArchive(std::int64_t loggingStart)
{
    const std::uint8_t channels = ChannelCount();
    std::vector<CEmuArchField> fields;
    for (std::uint8_t channel = 0; channel < channels; ++channel)
        fields.push_back({2, 0, 3, kTemperatureAddress + 2u * channel, kTemperatureIndex, channel, 1, 0});
    const std::uint16_t period = Period();
    CEmuArchive archive(std::move(fields), period, Capacity(), CEmuArchive::Layout::TimeAndDataLast);
    // Record r stands for kEmuUtc2000 + r·period/2 seconds; m_values is copied into the lambda.
    archive.SetValueSource([values = m_values, period](std::uint32_t record, std::size_t field) {
        return values(kEmuUtc2000 + static_cast<std::int64_t>(record) * period / 2, field);
    });
    const DevDateTime start = EmuDevDateTime(loggingStart);
    m_firstRecord = archive.RecordAtOrAfter(start.day, start.halfSeconds);
    // Replaces any earlier archive logger along with its records. It uses the default layout,
    // whose addresses kVariables repeats.
    m_archive = std::make_unique<CEmuArchiveLogger>(Address(), Identity(Format().protocolVersion), 0,
                                                    std::move(archive), CEmuArchiveLogger::Layout{});
    // Protocol versions 1 to 3 read the structure as variables of the map.
    for (std::size_t i = 0; i < kArchiveVariables; ++i) {
        const Variable& variable = kVariables[i];
        std::vector<std::uint8_t> bytes;
        // Each copy is count times ElementSize of the variable's type.
        m_archive->Memory(0x02).Read(variable.address,
                                     variable.count * CEmuFrameCodec::ElementSize(variable.type), bytes);
        m_variables.SetValue(variable.name, bytes);
    }
}

void CEmuCompleteLogger::CatchUpArchive()
{
    CEmuArchive& archive = m_archive->Archive();
    // Clock() also refreshes the clock variable.
    const std::int64_t now = EmuUtcOf(Clock());
    if (now < kEmuUtc2000)
        return;
    // E.g. 1800 s after kEmuUtc2000 with a period of 60 half-seconds gives record 3600 / 60 = 60.
    const auto newest = static_cast<std::uint32_t>((now - kEmuUtc2000) * 2 / archive.Period());
    // Nothing is written while the run's first record is still ahead.
    if (newest >= m_firstRecord)
        archive.Write(m_firstRecord, newest);
}

const CEmuArchive& CEmuCompleteLogger::Archive()
{
    CatchUpArchive();
    return m_archive->Archive();
}

void CEmuCompleteLogger::FollowImage()
{
    const CEmuArchive& archive = m_archive->Archive();
    // A new run starts only when period, channel count or capacity differ from those of the
    // running archive.
    const bool changed = archive.Period() != Period() || archive.Fields().size() != ChannelCount()
                         || archive.Capacity() != Capacity();
    if (!changed)
        return;
    // A new logging run from now; an image that the logger cannot log with keeps the old run.
    if (Period() == 0 || Capacity() == 0 || ChannelCount() == 0 || ChannelCount() > kChannelBlocks) {
        // Period 0 would divide by zero in CatchUpArchive; zero capacity, or a channel count
        // outside 1 to kChannelBlocks, cannot be logged.
        NoteUnexpected("address " + std::to_string(Address()) + ": settings image with period " +
                       std::to_string(Period()) + ", capacity " + std::to_string(Capacity()) + " and " +
                       std::to_string(ChannelCount()) + " channels; logging goes on as before");
        return;
    }
    const DevDateTime now = Clock();
    std::vector<std::uint8_t> start(6);
    settings_test::PutDate(start, 0, now.day, now.halfSeconds);
    // The new run's start goes into the image's logging start, so LoggingStart reports it.
    m_settings.Memory(0x12).Write(kImageBase + kLoggingStartOffset, start);
    BuildArchive(EmuUtcOf(now));
}

std::vector<CEmuFrame> CEmuCompleteLogger::Forward(CEmuLogger& part, const CEmuFrame& request)
{
    // Only the notes the part adds while serving this request are copied.
    const std::size_t noted = part.Unexpected().size();
    std::vector<CEmuFrame> packets = part.Serve(request);
    for (std::size_t i = noted; i < part.Unexpected().size(); ++i)
        NoteUnexpected(part.Unexpected()[i]);
    for (CEmuFrame& packet : packets)
        packet.address = Address();
    return packets;
}

std::vector<CEmuFrame> CEmuCompleteLogger::AnswerPackets(const CEmuFrame& request)
{
    switch (request.function) {
    case 0x20:
    case 0x21:
        return CEmuLogger::AnswerPackets(request);
    case 0x22:
    case 0x23:
    case 0x24:
        // Records due by now are written before any archive function is served.
        CatchUpArchive();
        return Forward(*m_archive, request);
    case 0x25:
    case 0x26:
    case 0x27:
        return Forward(m_variables, request);
    default:
        break;
    }
    const bool read = CEmuFrameCodec::IsMemoryRead(request.function);
    const bool write = CEmuFrameCodec::IsMemoryWrite(request.function);
    // Anything that is neither one of the functions above nor a memory read or write is noted and
    // gets no reply.
    if (!read && !write) {
        NoteUnexpected("address " + std::to_string(Address()) + ": function " + FunctionText(request.function) +
                       " is not served by this logger");
        return {};
    }
    // Area 0x00 outside the command range goes to the variables, where the clock runs.
    if (!CEmuCommandRegisters::IsCommandAddress(request.memAddress) && (request.function & 0xF0) == 0x00)
        return Forward(m_variables, request);
    // Apart from that, only area 0x10 and the command range are served. E.g. area 0x40 at
    // 0x00000100 is noted, while any area at 0xFF000004 reaches the command registers.
    if ((request.function & 0xF0) != 0x10 && !CEmuCommandRegisters::IsCommandAddress(request.memAddress)) {
        NoteUnexpected("address " + std::to_string(Address()) + ": memory area of function " +
                       FunctionText(request.function) + " is not served by this logger");
        return {};
    }
    // The settings part holds both the image in area 0x10 and the command registers.
    std::vector<CEmuFrame> packets = Forward(m_settings, request);
    // Only a command write makes the archive follow the image, so image writes alone take effect
    // at the next command write.
    if (write && CEmuCommandRegisters::IsCommandAddress(request.memAddress))
        FollowImage();
    return packets;
}
