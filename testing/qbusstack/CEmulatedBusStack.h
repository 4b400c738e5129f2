// A bus master over the logger emulator on a fake clock, with both its logs captured.
#pragma once

#include "comm/CoQBus.h"
#include "foundation/CLogger.h"
#include "testing/clock/CFakeTickClock.h"
#include "testing/emulator/CLoggerEmulator.h"
#include "testing/qbusstack/CDevMapLibraryFolder.h"
#include "testing/qbusstack/CEmulatedConnection.h"

#include <cstddef>
#include <memory>
#include <string>

// The stack of a QBus test: add devices to `emulator`, call the bus, look at what reached the logs.
// The bus has its connection, its clock and a shared logger; UseDevMapLibrary gives it the maps of
// testing/devmaps. One thread.
class CEmulatedBusStack
{
public:
    // The fake clock starts at `startMs`.
    explicit CEmulatedBusStack(std::uint32_t startMs = 1000000);
    ~CEmulatedBusStack();
    CEmulatedBusStack(const CEmulatedBusStack&) = delete;
    CEmulatedBusStack& operator=(const CEmulatedBusStack&) = delete;

    // A device-map library over a copy of testing/devmaps as "DevMaps" in a temporary program folder.
    void UseDevMapLibrary();

    // How often the text occurs in everything the bus wrote to its own log or to the shared log.
    std::size_t CountOwn(const std::wstring& text) const;
    std::size_t CountShared(const std::wstring& text) const;

    CFakeTickClock clock;
    CLoggerEmulator emulator;
    CEmulatedConnection connection;
    CLogger sharedLog;
    std::wstring ownText;
    std::wstring sharedText;

private:
    std::unique_ptr<CDevMapLibraryFolder> m_devMaps;

public:
    // Last, so it goes first: its destructor still uses the connection, the logs and the maps.
    CoQBus bus;
};
