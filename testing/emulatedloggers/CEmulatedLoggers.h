// A complete general logger and a complete KX5 on pseudo-terminal lines, set up in a few lines of a test.
#pragma once

#include "testing/emulator/CEmuCompleteKX5.h"
#include "testing/emulator/CEmuCompleteLogger.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/emulatorline/CEmulatorLine.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// By default each logger has a line of its own (a search finds one logger a port): the general logger first,
// then the KX5, then the further general loggers. With oneLine both sit on one line at their bus addresses, for
// tests that address them without a search. Everything a test sets or reads goes through the line's emulator
// lock (WithGeneral, WithKX5). Stops the lines before the loggers go.
class CEmulatedLoggers
{
public:
    struct Options {
        CEmuCompleteLoggerSetup general = DefaultGeneral();
        CEmuCompleteKX5Setup kx5 = DefaultKX5();
        std::size_t moreGeneral = 0;    // serial numbers "0002" and up, each on a line of its own
        bool oneLine = false;
        CEmulatorLine::Options line;
    };

    // Two days of records at a 60-second period up to now, twenty events within them, the clock with the
    // computer's.
    static CEmuCompleteLoggerSetup DefaultGeneral();
    static CEmuCompleteKX5Setup DefaultKX5();
    static std::vector<CEmuEvent> DefaultEvents(std::int64_t from);
    static std::vector<CEmuFixedEvent> DefaultFixedEvents(std::int64_t from);

    CEmulatedLoggers();
    explicit CEmulatedLoggers(Options options);
    ~CEmulatedLoggers();
    CEmulatedLoggers(const CEmulatedLoggers&) = delete;
    CEmulatedLoggers& operator=(const CEmulatedLoggers&) = delete;

    // Port paths: general logger `index` (0 the first), the KX5, and every line in order.
    std::wstring GeneralPort(std::size_t index = 0) const;
    std::wstring KX5Port() const;
    std::vector<std::wstring> Ports() const;
    // The value of "settings.ini" [Ports] "extra" that lists every line.
    std::string PortsValue() const;
    std::uint8_t GeneralAddress(std::size_t index = 0) const { return m_generalAddresses.at(index); }
    std::uint8_t KX5Address() const { return m_kx5Address; }
    std::size_t GeneralCount() const { return m_generalAddresses.size(); }
    // Serial numbers as set up (a swap does not change them).
    const std::string& GeneralSerialNumber(std::size_t index = 0) const { return m_generalSerials.at(index); }
    const std::string& KX5SerialNumber() const { return m_kx5Serial; }

    CLoggerEmulator& GeneralEmulator(std::size_t index = 0);
    CLoggerEmulator& KX5Emulator();

    // Runs f(CEmuCompleteLogger&) or f(CEmuCompleteKX5&) under the line's lock.
    template <typename F>
    decltype(auto) WithGeneral(F&& f, std::size_t index = 0)
    {
        return GeneralEmulator(index).WithDevice(GeneralAddress(index), [&](CEmuLogger& logger) {
            return f(static_cast<CEmuCompleteLogger&>(logger));
        });
    }
    template <typename F>
    decltype(auto) WithKX5(F&& f)
    {
        return KX5Emulator().WithDevice(KX5Address(),
                                        [&](CEmuLogger& logger) { return f(static_cast<CEmuCompleteKX5&>(logger)); });
    }

    // Another logger at the same port: the general logger answers with this serial number from now on.
    void SwapSerialNumber(const std::string& serialNumber, std::size_t index = 0);
    // The logger at the line answers `replies` more requests, then nothing.
    static void SilenceAfter(CLoggerEmulator& emulator, std::size_t replies);
    // The line of general logger `index` hangs up for good, as when the logger is unplugged: its port then reads
    // EIO.
    void HangUpGeneral(std::size_t index = 0);

    // Writes both device maps into `folder` (created when missing).
    static void WriteDevMaps(const std::filesystem::path& folder);
    // The serial ports a search of a test goes through: those the program lists, less the machine's own, so that
    // only the pseudo-terminals of emulated loggers are searched.
    static void ListEmulatedPorts(std::vector<std::wstring>& ports);
    // Sets "settings.ini" [Ports] "extra" of the program folder to the lines and copies the device maps into
    // its "DevMaps"; other lines of "settings.ini" stay. Throws std::runtime_error when a file cannot be written.
    void WriteProgramFolder(const std::filesystem::path& folder) const;

private:
    struct Line {
        CLoggerEmulator emulator;
        std::unique_ptr<CEmulatorLine> line;
    };

    Line& AddLine(const CEmulatorLine::Options& options);

    std::vector<std::unique_ptr<Line>> m_lines;
    std::vector<std::size_t> m_generalLines;
    std::vector<std::uint8_t> m_generalAddresses;
    std::vector<std::string> m_generalSerials;
    std::string m_kx5Serial;
    std::size_t m_kx5Line = 0;
    std::uint8_t m_kx5Address = 0;
};
