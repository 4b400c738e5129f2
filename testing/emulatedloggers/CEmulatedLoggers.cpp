// A complete general logger and a complete KX5 on pseudo-terminal lines.
#include "testing/emulatedloggers/CEmulatedLoggers.h"

#include "comm/CDevMap.h"
#include "comm/EnumComPorts.h"
#include "foundation/CIniFile.h"
#include "foundation/Utf8.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

// The default setups start logging this long before the current time, so each default logger holds
// two days of data when it is first read.
constexpr std::int64_t kTwoDays = 2 * 86400;
// Each default event follows the previous one by two hours: twenty events end 40 hours after the
// logging start, inside the two days.
constexpr std::int64_t kEventSpacing = 2 * 3600;
constexpr std::size_t kDefaultEvents = 20;

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

// Builds twenty events: for k from 0 to 9 the event sets bit k, and for k from 10 to 19 it clears
// bit k % 10, in the same bit order.
std::vector<CEmuEvent> CEmulatedLoggers::DefaultEvents(std::int64_t from)
{
    // Bits 0 to 9 set one after the other, then cleared; every fifth event with a text of its own.
    std::vector<CEmuEvent> events;
    for (std::size_t k = 0; k < kDefaultEvents; ++k) {
        CEmuEvent event;
        // The first event comes one spacing after `from`, not at it: k = 0 gives from + 7200.
        event.time = from + static_cast<std::int64_t>(k + 1) * kEventSpacing;
        event.bit = static_cast<std::uint8_t>(k % 10);
        event.active = k < 10;
        // Events k = 4, 9, 14 and 19 carry "Checked 5", "Checked 10", "Checked 15" and "Checked
        // 20"; the others keep an empty text.
        if (k % 5 == 4)
            event.text = "Checked " + std::to_string(k + 1);
        events.push_back(event);
    }
    return events;
}

std::vector<CEmuFixedEvent> CEmulatedLoggers::DefaultFixedEvents(std::int64_t from)
{
    // Power, measuring inputs, digital inputs and outputs, with every source kind.
    static constexpr std::pair<std::uint8_t, std::uint8_t> kEvents[] = {
        {255, 0x81}, {0, 0x11}, {1, 0x14}, {2, 0x12}, {0, 0x18}, {0, 0x21}, {0, 0x20}, {1, 0x31}, {1, 0x30},
        {0, 0x83},   {0, 0x84}, {1, 0x85}, {7, 0x80}, {255, 0x82}, {2, 0x19}, {1, 0x11}, {1, 0x20},
        {2, 0x21},   {255, 0x80}, {255, 0x81},
    };
    std::vector<CEmuFixedEvent> events;
    // One event per table entry, 20 in all, timed like the general logger's events: entry k at
    // from + (k + 1) * 7200.
    for (std::size_t k = 0; k < std::size(kEvents); ++k) {
        const std::int64_t time = from + static_cast<std::int64_t>(k + 1) * kEventSpacing;
        events.push_back({time, kEvents[k].first, kEvents[k].second});
    }
    return events;
}

CEmuCompleteLoggerSetup CEmulatedLoggers::DefaultGeneral()
{
    CEmuCompleteLoggerSetup setup;
    // Both default setups take their own reading of the clock, so their starts can differ by a
    // second.
    const std::int64_t start = Now() - kTwoDays;
    setup.loggingStart = start;
    setup.events = DefaultEvents(start);
    return setup;
}

CEmuCompleteKX5Setup CEmulatedLoggers::DefaultKX5()
{
    CEmuCompleteKX5Setup setup;
    const std::int64_t start = Now() - kTwoDays;
    setup.loggingStart = start;
    setup.events = DefaultFixedEvents(start);
    return setup;
}

CEmulatedLoggers::CEmulatedLoggers() : CEmulatedLoggers(Options{})
{
}

CEmulatedLoggers::CEmulatedLoggers(Options options)
{
    Line& first = AddLine(options.line);
    m_generalAddresses.push_back(first.emulator.AddDevice(std::make_unique<CEmuCompleteLogger>(options.general)));
    m_generalLines.push_back(0);
    m_generalSerials.push_back(options.general.serialNumber);
    m_kx5Serial = options.kx5.serialNumber;

    m_kx5Line = options.oneLine ? 0 : m_lines.size();
    Line& kx5 = options.oneLine ? first : AddLine(options.line);
    m_kx5Address = kx5.emulator.AddDevice(std::make_unique<CEmuCompleteKX5>(options.kx5));

    // The further general loggers each get a new line, even with oneLine, so they never share the
    // first line's bus.
    for (std::size_t i = 0; i < options.moreGeneral; ++i) {
        CEmuCompleteLoggerSetup setup = options.general;
        char serial[16];
        // i + 2 in four digits: i = 0 gives "0002" and i = 9 gives "0011". The label becomes
        // "Logger 0002".
        std::snprintf(serial, sizeof serial, "%04zu", i + 2);
        setup.serialNumber = serial;
        setup.label = "Logger " + setup.serialNumber;
        m_generalLines.push_back(m_lines.size());
        m_generalSerials.push_back(setup.serialNumber);
        Line& line = AddLine(options.line);
        m_generalAddresses.push_back(line.emulator.AddDevice(std::make_unique<CEmuCompleteLogger>(setup)));
    }
}

// Resets every line first, while every emulator still exists, so that no line is left running
// against an emulator that is being destroyed.
CEmulatedLoggers::~CEmulatedLoggers()
{
    for (const auto& line : m_lines)
        line->line.reset();
}

CEmulatedLoggers::Line& CEmulatedLoggers::AddLine(const CEmulatorLine::Options& options)
{
    auto line = std::make_unique<Line>();
    // The line is built on the emulator of its own Line, which lives on the heap, so it stays at
    // the same address as m_lines grows.
    line->line = std::make_unique<CEmulatorLine>(line->emulator, options);
    m_lines.push_back(std::move(line));
    return *m_lines.back();
}

std::wstring CEmulatedLoggers::GeneralPort(std::size_t index) const
{
    // at() throws std::out_of_range for an index past the general loggers instead of reading
    // beyond the vectors.
    return m_lines.at(m_generalLines.at(index))->line->SlavePathWide();
}

std::wstring CEmulatedLoggers::KX5Port() const
{
    return m_lines.at(m_kx5Line)->line->SlavePathWide();
}

std::vector<std::wstring> CEmulatedLoggers::Ports() const
{
    std::vector<std::wstring> ports;
    for (const auto& line : m_lines)
        ports.push_back(line->line->SlavePathWide());
    return ports;
}

std::string CEmulatedLoggers::PortsValue() const
{
    std::string value;
    for (const std::wstring& port : Ports())
        value += (value.empty() ? "" : ";") + Narrow(port);
    return value;
}

CLoggerEmulator& CEmulatedLoggers::GeneralEmulator(std::size_t index)
{
    return m_lines.at(m_generalLines.at(index))->emulator;
}

CLoggerEmulator& CEmulatedLoggers::KX5Emulator()
{
    return m_lines.at(m_kx5Line)->emulator;
}

void CEmulatedLoggers::SwapSerialNumber(const std::string& serialNumber, std::size_t index)
{
    // Only the emulated logger changes; m_generalSerials keeps the serial number it was set up
    // with.
    WithGeneral([&serialNumber](CEmuCompleteLogger& logger) { logger.SetSerialNumber(serialNumber); }, index);
}

void CEmulatedLoggers::HangUpGeneral(std::size_t index)
{
    m_lines.at(m_generalLines.at(index))->line->HangUp();
}

// Queues one default fault for each reply still to be given. After those, the persistent Silence
// fault applies to every later request.
void CEmulatedLoggers::SilenceAfter(CLoggerEmulator& emulator, std::size_t replies)
{
    for (std::size_t i = 0; i < replies; ++i)
        emulator.QueueFault(CEmuFault{});
    emulator.SetPersistentFault(CEmuFault::Silence());
}

void CEmulatedLoggers::ListEmulatedPorts(std::vector<std::wstring>& ports)
{
    EnumComPorts(ports);
    // Keeps only the ports under /dev/pts/, so the machine's own serial ports drop out of the
    // list.
    std::erase_if(ports, [](const std::wstring& port) { return !port.starts_with(L"/dev/pts/"); });
}

void CEmulatedLoggers::WriteDevMaps(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::wstring path = FromFileSystemPath(folder);
    // Both maps are static and do not depend on an instance. If the general logger's map fails,
    // the KX5 map is not attempted, and either failure throws.
    if (!CEmuCompleteLogger::DevMap()->SaveToFolder(path, L"") || !CEmuCompleteKX5::DevMap()->SaveToFolder(path, L""))
        throw std::runtime_error("cannot write the emulated loggers' device maps into " + folder.string());
}

void CEmulatedLoggers::WriteProgramFolder(const std::filesystem::path& folder) const
{
    WriteDevMaps(folder / "DevMaps");
    const std::string settings = (folder / "settings.ini").string();
    CIniFile ini;
    // settings.ini is created empty only when it is missing, so an existing file keeps its other
    // lines. Only the "extra" key of [Ports] is set.
    if ((!std::filesystem::exists(folder / "settings.ini") && !ini.CreateEmptyFile(settings))
        || !ini.SetValue("extra", PortsValue(), "Ports", settings))
        throw std::runtime_error("cannot write the [Ports] line into " + settings);
}
