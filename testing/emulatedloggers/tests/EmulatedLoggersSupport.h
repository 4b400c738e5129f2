// Helpers of the emulated-logger tests: a search over the lines and a program folder with the loggers' maps.
#pragma once

#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CLoggerSleuthhound.h"
#include "foundation/ModulePath.h"
#include "foundation/tests/TempFolder.h"
#include "testing/emulatedloggers/CEmulatedLoggers.h"
#include "testing/pty/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace emulated_test {

// The loggers the landed search finds on `ports`, in port order.
inline std::vector<std::unique_ptr<CDetectedDevice>> Search(const std::vector<std::wstring>& ports)
{
    CLoggerSleuthhound hound;
    hound.SetPortLister([ports](std::vector<std::wstring>& list) { list = ports; });
    hound.SetAnswerPause(std::chrono::milliseconds(0));
    std::vector<std::unique_ptr<CDetectedDevice>> found;
    if (!hound.Start()) {
        ADD_FAILURE() << "the search did not start";
        return found;
    }
    // The search ends by itself, at the latest at its own limit.
    if (!WaitUntil([&hound] { return !hound.IsAlive(); }, CLoggerSleuthhound::kDefaultSearchLimit * 2)) {
        ADD_FAILURE() << "the search did not end";
        return found;
    }
    EXPECT_FALSE(hound.HasErrors()) << std::string(hound.GetErrorText().begin(), hound.GetErrorText().end());
    for (std::size_t i = 0; i < hound.GetDeviceCount(); ++i)
        found.push_back(std::make_unique<CDetectedDevice>(hound.GetDevice(i)));
    return found;
}

// The one logger the search finds on `port`, its settings read and the logger synchronised with the database, as
// the program has it before a logger dialog opens; null, with the failure added, when a step fails.
inline std::unique_ptr<CDetectedDevice> SynchronisedLogger(const std::wstring& port)
{
    auto found = Search({port});
    if (found.size() != 1) {
        ADD_FAILURE() << "the search found " << found.size() << " loggers on one port";
        return nullptr;
    }
    std::unique_ptr<CDetectedDevice> logger = std::move(found.front());
    CDeviceExchangeService service;
    if (!(logger->IsKX5() ? service.ReadKX5Settings(*logger) : service.ReadSettings(*logger))) {
        ADD_FAILURE() << "the logger's settings could not be read";
        return nullptr;
    }
    CDeviceSynchronizeTool tool;
    if (!tool.Synchronize(logger.get()) || logger->m_device == nullptr) {
        ADD_FAILURE() << "the synchronisation failed: " << std::string(tool.GetErrorText().begin(), tool.GetErrorText().end());
        return nullptr;
    }
    return logger;
}

// A temporary program folder with the emulated loggers' device maps while it lives.
class LoggersFolder
{
public:
    LoggersFolder()
    {
        CEmulatedLoggers::WriteDevMaps(m_folder.Path("DevMaps"));
        SetProgramFolder(m_folder.Wide());
    }
    ~LoggersFolder() { SetProgramFolder(L""); }
    LoggersFolder(const LoggersFolder&) = delete;
    LoggersFolder& operator=(const LoggersFolder&) = delete;

    const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
};

}  // namespace emulated_test
