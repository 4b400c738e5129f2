// A bus master over the logger emulator on a fake clock.
#include "testing/emuline/CEmulatedBusStack.h"

#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Counts matches, overlapping ones included, because the search resumes one past each hit. For
// example, "aa" in "aaa" counts 2.
std::size_t Occurrences(const std::wstring& haystack, const std::wstring& needle)
{
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::wstring::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

}

// Collects the shared logger's text and the bus's own log text separately, then attaches the
// clock, connection and shared logger to the bus.
CEmulatedBusStack::CEmulatedBusStack(std::uint32_t startMs)
    : clock(startMs)
    , connection(emulator, clock)
{
    sharedLog.SetCallback([this](std::wstring text) { sharedText += text; });
    bus.GetLogger().SetCallback([this](std::wstring text) { ownText += text; });
    bus.SetClock(clock);
    bus.SetConnection(&connection);
    bus.SetSharedLogger(&sharedLog);
}

// Detaches the mapper from the bus before destroying it. It resets the program folder before
// removing the temporary folder, and a removal error is ignored.
CEmulatedBusStack::~CEmulatedBusStack()
{
    bus.SetDevMapper(nullptr);
    bus.SetCurrentDevMap(nullptr);
    m_devMapper.reset();
    if (!m_programFolder.empty()) {
        SetProgramFolder(L"");
        std::error_code error;
        std::filesystem::remove_all(m_programFolder, error);
    }
}

// mkdtemp fills in the pattern with a unique folder. DevMaps are copied there, and the program
// folder is set with a trailing slash before the mapper is made.
void CEmulatedBusStack::UseDevMapLibrary()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-bus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_programFolder = pattern;
    std::filesystem::copy(KELVARO_DEVMAPS_DIR, m_programFolder / "DevMaps");
    SetProgramFolder(FromFileSystemPath(m_programFolder) + L"/");
    m_devMapper = std::make_unique<CvDevMapper>();
    bus.SetDevMapper(m_devMapper.get());
}

std::size_t CEmulatedBusStack::CountOwn(const std::wstring& text) const
{
    return Occurrences(ownText, text);
}

std::size_t CEmulatedBusStack::CountShared(const std::wstring& text) const
{
    return Occurrences(sharedText, text);
}
