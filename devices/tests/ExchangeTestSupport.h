// Helpers of the exchange-tool tests: a program folder, loggers on emulated lines, device maps, log capture.
#pragma once

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "comm/CSerialException.h"
#include "comm/CSerialPort.h"
#include "comm/tests/DevMapTestSupport.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeTool.h"
#include "devices/CExchangeTask.h"
#include "foundation/CLogger.h"
#include "foundation/ModulePath.h"
#include "foundation/tests/TempFolder.h"
#include "testing/emulator/CEmuVariableLogger.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/emulatorline/CEmulatorLine.h"

#include <memory>
#include <string>
#include <vector>

namespace exchange_test {

// A temporary program folder for the tool's device-map library and "debug.ini" while it lives.
class ProgramFolder
{
public:
    ProgramFolder() { SetProgramFolder(m_folder.Wide()); }
    ~ProgramFolder() { SetProgramFolder(L""); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
};

using devmap_test::LineRecorder;

// A detected logger as the search would leave it.
inline std::unique_ptr<CDetectedDevice> MakeDevice(const std::wstring& portName, int busAddress,
                                                   const std::wstring& name = L"EMULOGGER",
                                                   const std::wstring& version = L"1.00",
                                                   std::uint8_t protocolVersion = 1, bool hasMemoryCard = true)
{
    auto device = std::make_unique<CDetectedDevice>();
    device->SetPortName(portName);
    device->m_busAddress = busAddress;
    device->SetInternalName(name);
    device->SetFirmwareVersion(version);
    device->m_protocolVersion = protocolVersion;
    device->m_hasMemoryCard = hasMemoryCard ? 1 : 0;
    return device;
}

inline CEmuIdentity Identity(const std::string& name, const std::string& version, std::uint8_t protocolVersion)
{
    CEmuIdentity identity;
    identity.name = name;
    identity.version = version;
    identity.protocolVersion = protocolVersion;
    return identity;
}

// A variable of a hand-made device map.
inline void AddVar(CDevMap& map, const std::string& name, std::uint8_t type, std::uint8_t count, std::uint32_t address,
                   std::uint16_t index)
{
    auto var = std::make_unique<CDevVar>(name, type, count, address, 1);
    var->SetIndex(index);
    map.AddVar(std::move(var));
}

// Whether the port is held by someone else right now: a second open is refused.
inline bool IsPortBusy(const std::wstring& path)
{
    CSerialPort probe;
    try {
        probe.Open(path, 9600, SerialParity::None, 8, SerialStopBits::One, SerialFlowControl::None);
    } catch (const CSerialException&) {
        return true;
    }
    probe.Close();
    return false;
}

// One logger of the emulator on a pseudo-terminal line.
struct EmulatedLine {
    explicit EmulatedLine(const CEmulatorLine::Options& options = {}) : line(emulator, options) {}

    CLoggerEmulator emulator;
    CEmulatorLine line;

    std::wstring Path() const { return line.SlavePathWide(); }
};

}
