// A complete emulated KX5 logger.
#include "testing/emulator/CEmuCompleteKX5.h"

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "comm/CTickClock.h"
#include "testing/emulator/CEmuFrameCodec.h"
#include "testing/emulator/EmuIdentityBlock.h"
#include "testing/emulator/EmuTime.h"

#include <bit>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

// Renders a function code as 0x and two uppercase hex digits; the 8-byte buffer holds those four
// characters and the terminator.
std::string FunctionText(std::uint8_t function)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(function));
    return text;
}

constexpr std::uint8_t kProtocolVersion = 0;
constexpr std::size_t kLabelBytes = 20;
constexpr std::size_t kMaxChannels = 3;
// Addresses in the parameter area for the archive structure, point table and period. They are
// passed to the archive logger's layout so that both parts agree on them.
constexpr std::uint32_t kArchStructAddress = 0x0300;
constexpr std::uint32_t kArchPointsAddress = 0x0340;
constexpr std::uint32_t kArchPeriodAddress = 0x0110;    // "arch_Period" of the KX5 map
// EEPROM address and size of the geometry that BuildArchive copies from the archive logger into
// this logger's own EEPROM.
constexpr std::uint32_t kGeometryAddress = 6;
constexpr std::size_t kGeometryBytes = 9;

struct Variable {
    const char* name;
    std::uint8_t type;
    std::uint8_t count;
    std::uint32_t address;
};

// DevMap appends these after the KX5 map's own variables. Each archive field samples one element
// of "aValue", two bytes apart per channel.
constexpr Variable kExtraVariables[] = {
    {"Label", 0, 20, 0x0200},
    {"DateTime", 8, 1, 0x0210},
    {"aValue", 3, 3, CEmuCompleteKX5::kValueAddress},
    {"arch_struct", 0, 30, kArchStructAddress},
    {"arch_points", 0, 3, kArchPointsAddress},
};

std::vector<std::uint8_t> Encode(const DevDateTime& value)
{
    return {static_cast<std::uint8_t>(value.day), static_cast<std::uint8_t>(value.day >> 8),
            static_cast<std::uint8_t>(value.halfSeconds), static_cast<std::uint8_t>(value.halfSeconds >> 8),
            static_cast<std::uint8_t>(value.halfSeconds >> 16), static_cast<std::uint8_t>(value.halfSeconds >> 24)};
}

// Inverse of Encode, with no clamping; needs six bytes.
DevDateTime Decode(const std::vector<std::uint8_t>& bytes)
{
    DevDateTime value;
    value.day = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    value.halfSeconds = static_cast<std::uint32_t>(bytes[2]) | (static_cast<std::uint32_t>(bytes[3]) << 8)
                        | (static_cast<std::uint32_t>(bytes[4]) << 16) | (static_cast<std::uint32_t>(bytes[5]) << 24);
    return value;
}

std::uint64_t Total(const DevDateTime& value)
{
    return std::uint64_t{value.day} * DevDateTime::kHalfSecondsPerDay + value.halfSeconds;
}

}  // namespace

// The first loop only counts the base map's variables, since GetNextVar advances position. The
// five added ones then get the next free indices, e.g. N to N+4 after N base variables.
std::unique_ptr<CDevMap> CEmuCompleteKX5::DevMap()
{
    std::unique_ptr<CDevMap> map = CEmuKX5Logger::DevMap();
    std::uint16_t index = 0;
    for (CDevMap::Position position = map->GetFirstVarPosition(); position != CDevMap::kEndPosition; ++index)
        map->GetNextVar(position);
    for (const Variable& variable : kExtraVariables) {
        auto var = std::make_unique<CDevVar>(variable.name, variable.type, variable.count, variable.address, 1);
        var->SetIndex(index++);
        map->AddVar(std::move(var));
    }
    return map;
}

CEmuCompleteKX5::CEmuCompleteKX5(const CEmuCompleteKX5Setup& setup)
    : CEmuCompleteKX5(setup, CTickClock::System())
{
}

// m_map is declared before m_variables, so it is built first; m_variables serves it by reference.
CEmuCompleteKX5::CEmuCompleteKX5(const CEmuCompleteKX5Setup& setup, CTickClock& tickClock)
    : CEmuLogger(setup.address, [] {
          CEmuIdentity identity;
          identity.name = CEmuKX5Logger::kModelName;
          identity.version = CEmuKX5Logger::kVersion;
          identity.protocolVersion = kProtocolVersion;
          return identity;
      }(), 0)
    , m_map(DevMap())
    , m_variables(setup.address, kProtocolVersion, *m_map)
    , m_tickClock(tickClock)
    , m_capacity(setup.capacity)
    , m_values(setup.values ? setup.values : CEmuValueFunction(EmuDefaultValue))
{
    // Channel count and unit bytes are checked before any variable is written.
    if (setup.channels == 0 || setup.channels > kMaxChannels)
        throw std::invalid_argument("an emulated KX5 has 1 to 3 channels");
    if (setup.unitBytes.size() != kMaxChannels)
        throw std::invalid_argument("an emulated KX5 takes one unit byte for each of its 3 channels");
    m_variables.SetValue("Channels", std::vector<std::uint8_t>{setup.channels});
    m_variables.SetValue("ScaleUnits", setup.unitBytes);
    if (setup.sensorTypes.size() != kMaxChannels)
        throw std::invalid_argument("an emulated KX5 takes one sensor type for each of its 3 channels");
    m_variables.SetValue("SensType", setup.sensorTypes);
    // Written low byte first; Period() reads it back the same way for BuildArchive.
    const std::uint16_t period = setup.periodHalfSeconds;
    m_variables.SetValue("arch_Period", std::vector<std::uint8_t>{static_cast<std::uint8_t>(period),
                                                                  static_cast<std::uint8_t>(period >> 8)});
    // As the factory leaves it: logging started at its delayed start, the logging start (none when unset).
    if (setup.loggingStart > 0)
        m_variables.SetValue("arch_Starting", Encode(EmuDevDateTime(setup.loggingStart)));
    // Channels and arch_Period are already set, which BuildArchive reads, so BuildArchive comes
    // last.
    SetSerialNumber(setup.serialNumber);
    SetLabel(setup.label);
    SetBattery(setup.battery);
    // The clock starts at the host's present UTC time shifted by clockOffset seconds.
    SetClock(EmuDevDateTime(static_cast<std::int64_t>(std::time(nullptr)) + setup.clockOffset));
    SetEvents(setup.events);
    // CatchUpArchive fills only records from loggingStart on.
    BuildArchive(setup.loggingStart);
}

CEmuCompleteKX5::~CEmuCompleteKX5() = default;

void CEmuCompleteKX5::SetSerialNumber(const std::string& serialNumber, bool valid)
{
    WriteEmuIdentityBlock(*this, kEmuKX5IdentityBlockAddress, serialNumber, valid);
}

// Stops at the first NUL. A label of exactly 20 bytes has none, so find returns npos and all 20
// bytes are kept.
std::string CEmuCompleteKX5::Label()
{
    const std::vector<std::uint8_t> bytes = m_variables.GetValue("Label");
    std::string label(bytes.begin(), bytes.end());
    return label.substr(0, label.find('\0'));
}

void CEmuCompleteKX5::SetLabel(const std::string& label)
{
    // Shorter labels are padded with NULs to the variable's 20 bytes; Label strips them again.
    if (label.size() > kLabelBytes)
        throw std::invalid_argument("a label holds at most 20 bytes: '" + label + "'");
    std::vector<std::uint8_t> bytes(label.begin(), label.end());
    bytes.resize(kLabelBytes, 0);
    m_variables.SetValue("Label", bytes);
}

// The tick difference is unsigned, and only whole half-seconds of 500 ms count. E.g. a start of
// 3·kHalfSecondsPerDay + 5 with 2600 ms elapsed gives day 3, half-second 10.
DevDateTime CEmuCompleteKX5::RefreshClock()
{
    const std::uint32_t elapsedMs = m_tickClock.Now() - m_clockTick;
    const std::uint64_t total = m_clockStart + elapsedMs / 500;
    const DevDateTime now{static_cast<std::uint16_t>(total / DevDateTime::kHalfSecondsPerDay),
                          static_cast<std::uint32_t>(total % DevDateTime::kHalfSecondsPerDay)};
    m_variables.SetValue("DateTime", Encode(now));
    return now;
}

DevDateTime CEmuCompleteKX5::Clock()
{
    return RefreshClock();
}

void CEmuCompleteKX5::SetClock(const DevDateTime& value)
{
    // Base, tick and variable are set together, so a read right after returns value.
    m_clockStart = Total(value);
    m_clockTick = m_tickClock.Now();
    m_variables.SetValue("DateTime", Encode(value));
}

void CEmuCompleteKX5::SetBattery(float volts)
{
    // The float's bit pattern, stored low byte first.
    const auto bits = std::bit_cast<std::uint32_t>(volts);
    m_variables.SetValue("Battery", std::vector<std::uint8_t>{static_cast<std::uint8_t>(bits),
                                                              static_cast<std::uint8_t>(bits >> 8),
                                                              static_cast<std::uint8_t>(bits >> 16),
                                                              static_cast<std::uint8_t>(bits >> 24)});
}

void CEmuCompleteKX5::SetEvents(const std::vector<CEmuFixedEvent>& events)
{
    // Lays out a fixed-record log at kEventLogStart with room for kEventCapacity records. The
    // marker goes to its own address, and the record area goes to where the log starts.
    const CEmuEventLog log = CEmuEventLog::FixedRecords(kEventLogStart, events, kEventCapacity);
    const std::array<std::uint8_t, 9> marker = log.Marker();
    Memory(0x12).Write(CEmuEventLog::kMarkerAddress, marker);
    Memory(0x12).Write(log.Start(), log.Area());
    m_events = events;
}

std::uint8_t CEmuCompleteKX5::ChannelCount()
{
    // at(0) throws std::out_of_range if the variable holds no bytes.
    return m_variables.GetValue("Channels").at(0);
}

std::uint16_t CEmuCompleteKX5::Period()
{
    const std::vector<std::uint8_t> bytes = m_variables.GetValue("arch_Period");
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void CEmuCompleteKX5::BuildArchive(std::int64_t loggingStart)
{
    const std::uint8_t channels = ChannelCount();
    const std::uint16_t period = Period();
    std::vector<CEmuArchField> fields;
    for (std::uint8_t channel = 0; channel < channels; ++channel)
        fields.push_back({2, 0, 3, kValueAddress + 2u * channel, 0, channel, 0, 0});
    CEmuArchive archive(std::move(fields), period, m_capacity, CEmuArchive::Layout::TimeFirst);
    // Record r stands for kEmuUtc2000 + r·period/2 seconds. E.g. with period 120, record 10 asks
    // for the value 600 s after that point. m_values is copied into the lambda.
    archive.SetValueSource([values = m_values, period](std::uint32_t record, std::size_t field) {
        return values(kEmuUtc2000 + static_cast<std::int64_t>(record) * period / 2, field);
    });
    const DevDateTime start = EmuDevDateTime(loggingStart);
    // The first record at or after the logging start; CatchUpArchive writes from here on.
    m_firstRecord = archive.RecordAtOrAfter(start.day, start.halfSeconds);
    CEmuArchiveLogger::Layout layout;
    layout.memStart = 0;
    layout.memAreaFlag = true;
    layout.archStructAddress = kArchStructAddress;
    layout.archPointsAddress = kArchPointsAddress;
    layout.archPeriodAddress = kArchPeriodAddress;
    CEmuIdentity identity;
    identity.name = CEmuKX5Logger::kModelName;
    identity.version = CEmuKX5Logger::kVersion;
    identity.protocolVersion = kProtocolVersion;
    // Replaces any earlier archive logger, together with its records.
    m_archive = std::make_unique<CEmuArchiveLogger>(Address(), identity, 0, std::move(archive), layout);

    // The structure as variables of the map, the geometry in the EEPROM beside the event log's.
    for (const char* name : {"arch_struct", "arch_points"}) {
        // Copies the archive logger's structure bytes into the matching variables, sized by the
        // variables themselves.
        const std::uint32_t address = m_map->GetAddressByName(name);
        const std::size_t size = m_variables.GetValue(name).size();
        std::vector<std::uint8_t> bytes;
        m_archive->Memory(0x02).Read(address, size, bytes);
        m_variables.SetValue(name, bytes);
    }
    std::vector<std::uint8_t> geometry;
    // The archive logger's geometry becomes this logger's EEPROM geometry, so both describe the
    // same ring.
    m_archive->Memory(0x12).Read(kGeometryAddress, kGeometryBytes, geometry);
    Memory(0x12).Write(kGeometryAddress, geometry);
}

void CEmuCompleteKX5::CatchUpArchive()
{
    CEmuArchive& archive = m_archive->Archive();
    // Clock() also refreshes "DateTime".
    const std::int64_t now = EmuUtcOf(Clock());
    if (now < kEmuUtc2000)
        return;
    // Index of the record due now. E.g. 3600 s after kEmuUtc2000 with a period of 120 half-seconds
    // gives 7200 / 120 = 60.
    const auto newest = static_cast<std::uint32_t>((now - kEmuUtc2000) * 2 / archive.Period());
    // Nothing is written while the newest due record is still before the run's first record.
    if (newest >= m_firstRecord)
        archive.Write(m_firstRecord, newest);
}

const CEmuArchive& CEmuCompleteKX5::Archive()
{
    CatchUpArchive();
    return m_archive->Archive();
}

void CEmuCompleteKX5::FollowParameters()
{
    const CEmuArchive& archive = m_archive->Archive();
    // Only a change of period or channel count starts a new run; other parameter writes leave the
    // archive alone.
    if (archive.Period() == Period() && archive.Fields().size() == ChannelCount())
        return;
    // Period 0 would divide by zero in CatchUpArchive, and more than three channels would run past
    // the three elements of "aValue".
    if (Period() == 0 || ChannelCount() == 0 || ChannelCount() > kMaxChannels) {
        NoteUnexpected("address " + std::to_string(Address()) + ": period " + std::to_string(Period()) + " and " +
                       std::to_string(ChannelCount()) + " channels written; logging goes on as before");
        return;
    }
    // A new run starts from the present clock; the old run's records go with the old archive
    // logger.
    BuildArchive(EmuUtcOf(Clock()));
}

std::vector<CEmuFrame> CEmuCompleteKX5::Forward(CEmuLogger& part, const CEmuFrame& request)
{
    // Only the notes the part adds while serving this request are copied, by starting from the
    // count it held before.
    const std::size_t noted = part.Unexpected().size();
    std::vector<CEmuFrame> packets = part.Serve(request);
    for (std::size_t i = noted; i < part.Unexpected().size(); ++i)
        NoteUnexpected(part.Unexpected()[i]);
    // Replies go out under this logger's address.
    for (CEmuFrame& packet : packets)
        packet.address = Address();
    return packets;
}

std::vector<CEmuFrame> CEmuCompleteKX5::AnswerPackets(const CEmuFrame& request)
{
    const bool memory =
        CEmuFrameCodec::IsMemoryRead(request.function) || CEmuFrameCodec::IsMemoryWrite(request.function);
    // The high nibble of a memory function picks the area: 0x00 the parameters, 0x10 the EEPROM,
    // 0x40 the archive.
    const std::uint8_t area = request.function & 0xF0;
    // Functions 0x20 and 0x21, and any EEPROM request, go to the base CEmuLogger, whose memory
    // holds the identity block, geometry and event log.
    if (request.function == 0x20 || request.function == 0x21 || (memory && area == 0x10))
        return CEmuLogger::AnswerPackets(request);
    // Only archive reads are served; an archive write falls through and is noted as unexpected.
    if (memory && area == 0x40 && CEmuFrameCodec::IsMemoryRead(request.function)) {
        CatchUpArchive();
        return Forward(*m_archive, request);
    }
    if (memory && area == 0x00) {
        // The clock bytes are brought up to date before the parameter model answers. If the
        // request leaves different bytes behind, a write set the clock, and it restarts from them.
        const DevDateTime before = RefreshClock();
        std::vector<CEmuFrame> packets = Forward(m_variables, request);
        const DevDateTime after = Decode(m_variables.GetValue("DateTime"));
        if (!(after == before))
            SetClock(after);
        // Any parameter write may have changed arch_Period or Channels.
        if (CEmuFrameCodec::IsMemoryWrite(request.function))
            FollowParameters();
        return packets;
    }
    // Any other function is noted and gets no reply.
    NoteUnexpected("address " + std::to_string(Address()) + ": function " + FunctionText(request.function) +
                   " is not served by a KX5 logger");
    return {};
}
