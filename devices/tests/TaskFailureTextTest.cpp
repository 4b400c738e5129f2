// Every way an exchange task can fail leaves a text that says why.
#include "devices/CDeviceExchangeTool.h"

#include "devices/CExchangeTask.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace exchange_test;

namespace {

// The emulated logger answers only at this address, so the loggers built for kAddress + 1 or for a
// missing port fail without any exchange with it.
constexpr std::uint8_t kAddress = 7;

TEST(TaskFailureText, EveryFailedTaskCarriesAReason)
{
    CFakeUserInterface ui;
    EmulatedLine line;
    line.emulator.AddDevice(kAddress, Identity("EMULOGGER", "1.00", 4), 0);
    const std::unique_ptr<CDetectedDevice> device = MakeDevice(line.Path(), kAddress, L"EMULOGGER", L"1.00", 4);
    device->SetSerialNumber(L"SN-5");
    // One address past the emulated device: nothing on the line answers it, so its cases end on
    // the reply timeout.
    const std::unique_ptr<CDetectedDevice> absent = MakeDevice(line.Path(), kAddress + 1, L"EMULOGGER", L"1.00", 4);
    const std::unique_ptr<CDetectedDevice> noPort =
        MakeDevice(L"/dev/kelvaro-no-such-port", kAddress, L"EMULOGGER", L"1.00", 4);

    struct Case {
        const char* name;
        std::uint8_t type;
        CDetectedDevice* logger;
        // Null is used where the wording comes from the port or from the line rather than from the
        // tool.
        const wchar_t* text;    // the whole text, or null when only its presence is checked
    };
    const Case cases[] = {
        {"no data logger", 1, nullptr, L"The task names no data logger"},
        {"no task type", 0, device.get(), L"Error in parameters. Task type is not specified."},
        {"unknown task type", 99, device.get(), L"Task type is not supported."},
        {"port that does not exist", 1, noPort.get(), nullptr},
        {"archive without a record list", 6, device.get(), L"No record list was given to receive the archive"},
        {"event log of a logger that does not answer", 7, absent.get(), nullptr},
        {"clock set without the device type", 8, device.get(),
            L"The device type of data logger #SN-5 has no extended information: its clock cannot be read or set"},
        {"clock read without the device type", 9, device.get(),
            L"The device type of data logger #SN-5 has no extended information: its clock cannot be read or set"},
        {"calibration points without a buffer", 145, device.get(), L"No buffer was given for the calibration points"},
        {"serial number of a logger that does not answer", 1, absent.get(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh task and tool for each case, so a failure left by one case cannot carry into the
        // next.
        CExchangeTask task(c.logger, c.type, false);
        CDeviceExchangeTool tool(ui.application.GetProgramLog());
        // A short reply wait keeps the cases whose logger never answers from slowing the test.
        tool.GetBus().SetReplyTimeout(100);
        tool.AddTask(task);
        tool.RunModal();
        // Every case must end failed with some text, even where the exact words are not pinned
        // down.
        EXPECT_EQ(task.m_result, CExchangeTask::kResultFailed);
        EXPECT_FALSE(task.GetErrorText().empty());
        if (c.text != nullptr) {
            EXPECT_EQ(task.GetErrorText(), c.text);
        }
    }
}

}  // namespace
