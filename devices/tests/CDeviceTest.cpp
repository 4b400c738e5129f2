/*
 * Tests CDevice's lookup of logic entries by exact variable name or address plus element index,
 * its update-by-id and clear operations, and its two-way link with CDetectedDevice. The fixture
 * fills a device with five entries and marks logic as loaded, and each test reads the entries back
 * through the device's lookups. A failed lookup returns an empty entry whose id is 0 and whose
 * variable address is -1. The link tests check that each side's pointer follows relinking,
 * unlinking and destruction of either object.
 */
#include "devices/CDevice.h"

#include "devices/CDetectedDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Builds a logic entry whose id, element index, variable name and variable address come from the
// arguments; the other descriptor fields are the same for every entry.
CDeviceLogic Logic(std::int32_t id, const std::wstring& varName, std::int32_t varAddr, std::int32_t index)
{
    CDeviceLogic logic(CDBDevLogicDescr(id, 1, 40, index, L"p" + std::to_wstring(id), 1, 1));
    logic.SetVariable(CDBDevVarDescr(40, 5, varName, 6, 3, varAddr, 0));
    return logic;
}

class DeviceTest : public ::testing::Test
{
protected:
    DeviceTest()
    {
        // Entries 3 and 5 share name, address and element 2, so a lookup that returns id 3 shows
        // the first match wins; entry 4 shares element 2 under another variable.
        m_device.m_logic.push_back(Logic(1, L"aValue", 0x100, 0));
        m_device.m_logic.push_back(Logic(2, L"aValue", 0x100, 1));
        m_device.m_logic.push_back(Logic(3, L"aValue", 0x100, 2));
        m_device.m_logic.push_back(Logic(4, L"bValue", 0x200, 2));
        m_device.m_logic.push_back(Logic(5, L"aValue", 0x100, 2));
        m_device.m_logicLoaded = true;
    }

    CDevice m_device{CDBDeviceDescr(1, 5, L"00012345", 0, 1)};
};

TEST_F(DeviceTest, LogicIsFoundByTheVariablesExactNameOrAddressAndTheElement)
{
    EXPECT_EQ(m_device.FindLogicByVariableName(L"aValue", 2).m_id, 3);
    EXPECT_EQ(m_device.FindLogicByVariableName(L"bValue", 2).m_id, 4);
    EXPECT_EQ(m_device.FindLogicByVariableAddress(0x100, 2).m_id, 3);
    EXPECT_EQ(m_device.FindLogicByVariableAddress(0x200, 2).GetVariable().m_varName, L"bValue");

    // Each case misses by a single detail (letter case, a trailing space, element, or address), so
    // both lookups need an exact match.
    for (const CDeviceLogic& missing : {m_device.FindLogicByVariableName(L"avalue", 2),
             m_device.FindLogicByVariableName(L"aValue ", 2), m_device.FindLogicByVariableName(L"aValue", 3),
             m_device.FindLogicByVariableAddress(0x100, 3), m_device.FindLogicByVariableAddress(0x300, 0)}) {
        EXPECT_EQ(missing.m_id, 0);
        EXPECT_EQ(missing.GetVariable().m_varAddr, -1);
    }
}

TEST_F(DeviceTest, UpdateOverwritesTheFirstParameterWithTheSameIdOnly)
{
    // Replacing entry 3 moves it to element 0, so aValue at element 2 now resolves to entry 5.
    CDeviceLogic changed = Logic(3, L"cValue", 0x300, 0);
    changed.m_showText = L"renamed";
    m_device.UpdateLogic(changed);
    EXPECT_EQ(m_device.FindLogicByVariableName(L"cValue", 0).m_showText, L"renamed");
    EXPECT_EQ(m_device.FindLogicByVariableName(L"aValue", 2).m_id, 5);

    // An unknown id is ignored rather than appended, so the count stays at five.
    m_device.UpdateLogic(Logic(9, L"dValue", 0x400, 0));
    ASSERT_EQ(m_device.m_logic.size(), 5u);
    EXPECT_EQ(m_device.FindLogicByVariableName(L"dValue", 0).m_id, 0);

    // Clearing also resets the loaded flag, not only the entries.
    m_device.ClearLogic();
    EXPECT_TRUE(m_device.m_logic.empty());
    EXPECT_FALSE(m_device.m_logicLoaded);
    EXPECT_EQ(m_device.FindLogicByVariableName(L"aValue", 2).m_id, 0);
}

TEST(DeviceLink, LinkingKeepsBothSidesInStep)
{
    CDevice first(CDBDeviceDescr(1, 5, L"1", 0, 0));
    CDevice second(CDBDeviceDescr(2, 5, L"2", 0, 0));
    CDetectedDevice a;
    CDetectedDevice b;

    first.LinkDetectedDevice(&a);
    EXPECT_EQ(first.GetDetectedDevice(), &a);
    EXPECT_EQ(a.m_device, &first);

    // Relinking to another logger clears the back pointer of the previous one.
    first.LinkDetectedDevice(&b);
    EXPECT_EQ(a.m_device, nullptr);
    EXPECT_EQ(b.m_device, &first);

    // Taking over a logger another device held unlinks that device.
    second.LinkDetectedDevice(&b);
    EXPECT_EQ(b.m_device, &second);
    EXPECT_EQ(first.GetDetectedDevice(), nullptr);

    // Linking null unlinks both sides.
    second.LinkDetectedDevice(nullptr);
    EXPECT_EQ(b.m_device, nullptr);
    EXPECT_EQ(second.GetDetectedDevice(), nullptr);
}

TEST(DeviceLink, EitherSideUnlinksTheOtherWhenDestroyed)
{
    CDetectedDevice detected;
    {
        CDevice device(CDBDeviceDescr(1, 5, L"1", 0, 0));
        device.LinkDetectedDevice(&detected);
    }
    // The device's destructor cleared the logger's back pointer.
    EXPECT_EQ(detected.m_device, nullptr);

    CDevice device(CDBDeviceDescr(1, 5, L"1", 0, 0));
    {
        auto linked = std::make_unique<CDetectedDevice>();
        device.LinkDetectedDevice(linked.get());
        // A copy points at the device too, but the device points back at the original only.
        { const CDetectedDevice copy(*linked); }
        EXPECT_EQ(device.GetDetectedDevice(), linked.get());
    }
    // Destroying the copy left the link intact; destroying the original cleared it.
    EXPECT_EQ(device.GetDetectedDevice(), nullptr);
}

}
