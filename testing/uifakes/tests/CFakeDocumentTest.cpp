/*
 * Tests CFakeDocument's bookkeeping: what it keeps and finds, the order and objects of its hints,
 * which devices RemoveDevice refuses, and how it cleans up after the ones it removes.
 */
#include "testing/uifakes/CFakeDocument.h"

#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CLabel.h"

#include <gtest/gtest.h>

namespace {

// Builds a device whose id and serial number each test chooses; the other descriptor fields are
// fixed.
std::unique_ptr<CDevice> Device(std::int32_t id, const std::wstring& serialNo)
{
    return std::make_unique<CDevice>(CDBDeviceDescr(id, 1, serialNo, 0, 0));
}

}

TEST(CFakeDocumentTest, KeepsWhatIsAddedAndRecordsHintsInOrder)
{
    CFakeDocument document;
    CLabel* label = document.AddLabel(std::make_unique<CLabel>(CDBLabelDescr(7, L"Fridge")), true);
    CDevice* device = document.AddDevice(Device(3, L"KLV-1"), true);
    // This device is added without notify, so it records no hint but can still be found.
    document.AddDevice(Device(4, L"KLV-2"), false);
    CDetectedDevice detected;
    // The test expects both sides to be linked afterwards: detected.m_device is the device, and
    // the device's GetDetectedDevice is `detected`.
    document.LinkDetectedDevice(&detected, device);
    document.UpdateAllViews(CDocumentServices::kHintCurrentDataReset, nullptr);

    EXPECT_EQ(label, document.FindLabel(7));
    EXPECT_EQ(nullptr, document.FindLabel(8));
    EXPECT_EQ(device, document.FindDevice(3));
    EXPECT_EQ(L"KLV-2", document.FindDevice(4)->m_serialNo);
    EXPECT_EQ(device, detected.m_device);
    EXPECT_EQ(&detected, device->GetDetectedDevice());
    // Five calls give four hints: the label add 10101, the first device add 10103, the link 10105
    // and the direct 10111. The device added without notify records none.
    EXPECT_EQ((std::vector<std::uint32_t>{10101, 10103, 10105, 10111}), document.HintNumbers());
    EXPECT_EQ(label, document.Hints()[0].label);
    EXPECT_EQ(device, document.Hints()[1].device);
    EXPECT_EQ(device, document.Hints()[2].device);
    EXPECT_EQ(nullptr, document.Hints()[3].device);
}

TEST(CFakeDocumentTest, RemovesOnlyADeviceThatNoConnectedLoggerUses)
{
    CFakeDocument document;
    CDevice* connected = document.AddDevice(Device(1, L"KLV-1"), false);
    CDevice* current = document.AddDevice(Device(2, L"KLV-2"), false);
    CDevice* other = document.AddDevice(Device(3, L"KLV-3"), false);
    CLabel* label = document.AddLabel(std::make_unique<CLabel>(CDBLabelDescr(7, L"Fridge")), false);
    label->m_deviceLink = current;
    CDetectedDevice detected;
    connected->LinkDetectedDevice(&detected);
    document.SetCurrentDevice(current);

    // The device linked to a detected device is refused: it stays findable and no hint is
    // recorded.
    document.RemoveDevice(connected);
    EXPECT_EQ(connected, document.FindDevice(1));
    EXPECT_TRUE(document.Hints().empty());

    document.RemoveDevice(current);
    EXPECT_EQ(nullptr, document.FindDevice(2));
    EXPECT_EQ(nullptr, document.GetCurrentDevice());
    EXPECT_EQ(nullptr, label->m_deviceLink);
    // Removing the current device records the reset 10111 with no device, then the removal 10104
    // carrying the removed pointer. The label's link to that device is cleared.
    ASSERT_EQ((std::vector<std::uint32_t>{10111, 10104}), document.HintNumbers());
    EXPECT_EQ(nullptr, document.Hints()[0].device);
    EXPECT_EQ(current, document.Hints()[1].device);

    document.ClearHints();
    // A device that is neither current nor linked records only the removal hint, leaving the
    // connected device as the one left.
    document.RemoveDevice(other);
    EXPECT_EQ((std::vector<std::uint32_t>{10104}), document.HintNumbers());
    EXPECT_EQ(1u, document.Devices().size());
}
