// The fixture of the logger dialogs' tests: the program with the emulated general logger as a dialog finds it.
#pragma once

#include "devices/CDetectedDevice.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/emulatedloggers/CEmulatedLoggers.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"
#include "testing/emulatorline/CEmulatorLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The application started on the program folder with the emulated loggers' ports and device maps, root logged in,
// and the general logger found on its line, its settings read and synchronised with the database, as the program has
// it before a logger dialog opens.
class CEmulatedLoggerFixture : public CApplicationFixture
{
protected:
    explicit CEmulatedLoggerFixture(const CEmulatedLoggers::Options& options = {}) : m_loggers(options) {}

    void SetUp() override
    {
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        LogInWithTheLogger();
    }

    void TearDown() override
    {
        m_device.reset();
        m_lines.clear();
        StopApplication();
    }

    // The login and the logger of SetUp, for a fixture that starts the application on a database of its own.
    void LogInWithTheLogger()
    {
        ASSERT_TRUE(LogInAs(L"root"));
        m_device = emulated_test::SynchronisedLogger(m_loggers.GeneralPort());
        ASSERT_NE(nullptr, m_device);
    }

    CLoggerEmulator& Emulator() { return m_loggers.GeneralEmulator(); }

    // The logger back on a fresh `line` at another port, its faults cleared, as after plugging its adapter in again.
    void Replug(const CEmulatorLine::Options& line)
    {
        Emulator().ClearFaults();
        Emulator().ResetReceivers();
        m_lines.push_back(std::make_unique<CEmulatorLine>(Emulator(), line));
        m_device->SetPortName(m_lines.back()->SlavePathWide());
    }

    CEmulatedLoggers m_loggers;
    std::unique_ptr<CDetectedDevice> m_device;
    // The logger's lines after the first one.
    std::vector<std::unique_ptr<CEmulatorLine>> m_lines;
};
