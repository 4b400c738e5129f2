// A bus master over the logger emulator on a fake clock.
#include "testing/qbusstack/CEmulatedBusStack.h"

#include "testing/qbusstack/CountOccurrences.h"

CEmulatedBusStack::CEmulatedBusStack(std::uint32_t startMs)
    : clock(startMs)
    , connection(emulator, clock)
{
    // Each callback appends the text it receives, so ownText and sharedText grow with all the
    // output that CountOwn and CountShared search.
    sharedLog.SetCallback([this](std::wstring text) { sharedText += text; });
    bus.GetLogger().SetCallback([this](std::wstring text) { ownText += text; });
    bus.SetClock(clock);
    bus.SetConnection(&connection);
    bus.SetSharedLogger(&sharedLog);
}

CEmulatedBusStack::~CEmulatedBusStack()
{
    // The bus drops its pointers to the mapper and the current map before m_devMaps is reset, so
    // it holds nothing into the deleted library.
    bus.SetDevMapper(nullptr);
    bus.SetCurrentDevMap(nullptr);
    m_devMaps.reset();
}

void CEmulatedBusStack::UseDevMapLibrary()
{
    m_devMaps = std::make_unique<CDevMapLibraryFolder>();
    bus.SetDevMapper(&m_devMaps->Mapper());
}

std::size_t CEmulatedBusStack::CountOwn(const std::wstring& text) const
{
    return CountOccurrences(ownText, text);
}

std::size_t CEmulatedBusStack::CountShared(const std::wstring& text) const
{
    return CountOccurrences(sharedText, text);
}
