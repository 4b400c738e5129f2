// Archive download over a pseudo-terminal paced like a 9600 baud line, against an emulated logger.
#include "comm/CDevArchRecordList.h"
#include "comm/CParameterMap.h"
#include "comm/CoQBus.h"
#include "comm/CoSerialPort.h"
#include "comm/CoUART.h"
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/emulatorline/CEmulatorLine.h"
#include "testing/qbusstack/CDevMapLibraryFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kAddress = 7;
constexpr std::uint16_t kPeriod = 120;    // one minute, in half-seconds
// 1 September 2026 00:00 in one-minute records since 2000.
constexpr std::uint32_t kBase = 9740u * 1440u;
// 9600 bit/s at 10 bits a byte.
constexpr double kLineBytesPerSecond = 960.0;

FBC::Timestamp RecordTime(std::uint32_t record)
{
    FBC::Timestamp time(2000, 1, 1, 0, 0, 0, 0);
    time.Add(std::int64_t{record} * kPeriod * 5000);
    return time;
}

// Fields that sample the variables of testing/devmaps/AR-100_1.00.dm2 by index: 2-byte temperatures
// (index 3, four channels) first, then 4-byte pressures (index 8), so that with the 2 checksum bytes a
// record takes `recordSize` bytes (6, 10 or 34).
std::vector<CEmuArchField> FieldsOfRecordSize(std::size_t recordSize)
{
    std::vector<CEmuArchField> fields;
    std::size_t size = 2;
    for (std::uint8_t channel = 0; channel < 4 && size < recordSize; ++channel, size += 2)
        fields.push_back({2, 0, 3, 0x1A00u + 2u * channel, 3, channel, 1, 0});
    for (; size < recordSize; size += 4)
        fields.push_back({8, 0, 6, 0x0400, 8, 0, 0, 0});
    return fields;
}

// One download of range(1) records of range(0) bytes from a protocol-version-4 logger, the device
// identified beforehand. Reported: records per second and their ratio to what the line can carry
// (960 bytes/s over the record size); the time counts the whole download with its structure read.
void DownloadArchive(benchmark::State& state)
{
    const auto recordSize = static_cast<std::size_t>(state.range(0));
    const auto records = static_cast<std::uint32_t>(state.range(1));

    CLoggerEmulator emulator;
    CEmuIdentity identity;
    identity.name = "AR-100";
    identity.version = "1.00";
    identity.protocolVersion = 4;
    CEmuArchive archive(FieldsOfRecordSize(recordSize), kPeriod, 100000, CEmuArchive::Layout::TimeAndDataLast);
    if (archive.RecordSize() != recordSize) {
        state.SkipWithError("the fields do not make a record of the size asked");
        return;
    }
    archive.Write(kBase - 100, kBase + records + 100);
    emulator.AddDevice(std::make_unique<CEmuArchiveLogger>(kAddress, identity, 0, std::move(archive),
                                                           CEmuArchiveLogger::Layout{}));
    CEmulatorLine line(emulator, {.echo = false, .pace9600 = true, .streamAfterCut = std::nullopt});

    CDevMapLibraryFolder devMaps;
    CoSerialPort port;
    port.OpenByName(line.SlavePathWide(), 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    CoUART uart;
    uart.AttachPort(&port);
    CoQBus bus;
    bus.SetDevMapper(&devMaps.Mapper());
    bus.SetConnection(&uart);
    bus.SetDrainWaitMs(100);
    if (bus.ConnectDevice(kAddress) != 1) {
        state.SkipWithError("the emulated logger was not identified");
        return;
    }

    CParameterMap parameters;
    parameters.SetString("PROTOCOL", "QBUS_CLEAN");
    parameters.SetInt("DEVADDR", kAddress);
    parameters.SetTimestamp("FBCTS_FROM", RecordTime(kBase));
    parameters.SetTimestamp("FBCTS_TO", RecordTime(kBase + records - 1));
    const std::size_t valuesPerRecord = FieldsOfRecordSize(recordSize).size();

    double seconds = 0;
    for (auto _ : state) {
        CDevArchRecordList list;
        const auto start = std::chrono::steady_clock::now();
        const std::uint8_t result = bus.DownloadArchive(parameters, list, nullptr);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
        if (result != 1 || list.GetCount() != records * valuesPerRecord) {
            state.SkipWithError(("download ended with " + std::to_string(result) + " and " +
                                 std::to_string(list.GetCount()) + " values of " +
                                 std::to_string(records * valuesPerRecord))
                                    .c_str());
            return;
        }
    }
    const double recordsPerSecond = static_cast<double>(records) * static_cast<double>(state.iterations()) / seconds;
    state.counters["records_per_s"] = recordsPerSecond;
    state.counters["line_limit_records_per_s"] = kLineBytesPerSecond / static_cast<double>(recordSize);
    state.counters["ratio_to_line"] = recordsPerSecond * static_cast<double>(recordSize) / kLineBytesPerSecond;
}

}  // namespace

// About 9 KB of records each, some ten seconds of line time.
BENCHMARK(DownloadArchive)
    ->Args({6, 1500})
    ->Args({10, 900})
    ->Args({34, 270})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
