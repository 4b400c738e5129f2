// Helpers of the emulated-logger tests: a search over the lines and a program folder with the loggers' maps.
#pragma once

#include "devices/CDetectedDevice.h"
#include "devices/CLoggerSleuthhound.h"
#include "foundation/ModulePath.h"
#include "foundation/tests/TempFolder.h"
#include "testing/emulatedloggers/CEmulatedLoggers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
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
    while (hound.IsAlive())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(hound.HasErrors()) << std::string(hound.GetErrorText().begin(), hound.GetErrorText().end());
    for (std::size_t i = 0; i < hound.GetDeviceCount(); ++i)
        found.push_back(std::make_unique<CDetectedDevice>(hound.GetDevice(i)));
    return found;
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
