// Helpers of the KX5 tests: an emulated KX5 logger with its detected device and KX5 record.
#pragma once

#include "comm/CDevMap.h"
#include "devices/CDetectedDevice.h"
#include "devices/CKX5Info.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/CEmuKX5Logger.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx5_test {

inline constexpr std::uint8_t kAddress = 9;

// The record's twelve change flags.
inline std::array<bool, 12> Flags(const CKX5Info& info)
{
    return {info.PeriodChanged,    info.DailyCorrectionChanged, info.ChannelCountChanged, info.SensorTypeChanged,
            info.UnitsChanged,     info.InclineChanged,         info.OffsetChanged,       info.LowLimitChanged,
            info.HighLimitChanged, info.ScaleMinChanged,        info.ScaleMaxChanged,     info.DelayedStartChanged};
}

// A program folder, a user interface and a line; StartLogger puts a KX5 logger on the line at kAddress and
// makes its device "KX-501" with the device's KX5 record.
class KX5LoggerFixture
{
protected:
    // The logger speaks `protocolVersion`: 0 makes the master reach its variables by address, 4 by index.
    void StartLogger(std::uint8_t protocolVersion)
    {
        map = CEmuKX5Logger::DevMap();
        line.emulator.AddDevice(std::make_unique<CEmuKX5Logger>(kAddress, protocolVersion, *map));
        device = exchange_test::MakeDevice(line.Path(), kAddress, L"KX5-03", L"1.00", 0);
        device->SetSerialNumber(L"KX-501");
        info = device->GetKX5Info();
    }

    template <typename F>
    decltype(auto) WithLogger(F&& f)
    {
        return line.emulator.WithDevice(kAddress,
                                        [&](CEmuLogger& logger) { return f(static_cast<CEmuKX5Logger&>(logger)); });
    }

    std::vector<std::string> VariablesWritten()
    {
        return WithLogger([](CEmuKX5Logger& logger) { return logger.VariablesWritten(); });
    }

    exchange_test::ProgramFolder folder;
    CFakeUserInterface ui;
    exchange_test::EmulatedLine line;
    std::unique_ptr<CDevMap> map;
    std::unique_ptr<CDetectedDevice> device;
    CKX5Info* info = nullptr;
};

}  // namespace kx5_test
