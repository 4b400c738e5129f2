// The exchange service's clock and battery operations, which take the logger's device type from a real database.
#include "devices/CDeviceExchangeService.h"

#include "database/tests/CdbLoggersFixture.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <functional>

using namespace exchange_test;

namespace {

constexpr std::uint8_t kAddress = 6;

// A logger on an emulated line and the application's database with the schema; the fixture's program folder
// holds the device maps.
class ServiceDatabaseTest : public CdbLoggersFixture
{
protected:
    void SetUp() override
    {
        CdbLoggersFixture::SetUp();
        ui.application.SetDatabase(&m_db);
        line.emulator.AddDevice(kAddress, Identity("KT-400", "4.00", 1), 0);
        device = MakeDevice(line.Path(), kAddress, L"KT-400", L"4.00", 1);
        device->SetSerialNumber(L"SN-2024");
    }

    CFakeUserInterface ui;
    EmulatedLine line;
    std::unique_ptr<CDetectedDevice> device;
    CDeviceExchangeService service;
};

}

TEST_F(ServiceDatabaseTest, TypeWithoutExtendedInformationRunsNoTask)
{
    using Operation = std::function<bool(CDeviceExchangeService&, CDetectedDevice&)>;
    const struct {
        const char* name;
        Operation operation;
    } cases[] = {
        {"time synchronisation", [](auto& s, auto& d) { return s.SynchronizeTime(d); }},
        {"time read", [](auto& s, auto& d) { return s.ReadTime(d); }},
        {"battery", [](auto& s, auto& d) { return s.ReplaceBattery(d, 1200.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeUserInterface own;
        own.application.SetDatabase(&m_db);

        EXPECT_FALSE(c.operation(service, *device));

        // The synchronisation's own box, none of the service's.
        const auto boxes = own.messageBoxes.Boxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(L"No binary data for this type of devices. It is necessaty to synchronize the device type.",
                  boxes[0].text);
        EXPECT_EQ(0, own.modalWait.WaitCount());
        EXPECT_TRUE(own.application.UserEvents().empty());
        EXPECT_EQ(0u, line.line.ReceivedByteCount());
    }
    // The type was added on the way.
    CDBDeviceTypeDescr row;
    ASSERT_TRUE(m_db.FindDeviceType(L"KT-400", L"4.00", row));
    EXPECT_NE(0, row.m_id);
}
