// The exchange service's clock and battery operations, which take the logger's device type from a real database.
#include "devices/CDeviceExchangeService.h"

#include "comm/CvDevMapper.h"
#include "database/tests/CdbLoggersFixture.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceType.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "foundation/CharacterSetConvertTool.h"
#include "testing/emulator/CEmuClockLogger.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>

using namespace exchange_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The emulator and the detected device are both given this bus address, so the service's requests
// go to the emulated clock logger.
constexpr std::uint8_t kAddress = 6;
// The battery tests expect the capacity to be written to this command register as four float
// bytes, in exactly one write.
constexpr std::uint32_t kBatteryCommand = 0xFF000010;

// A logger with a clock variable on an emulated line.
struct ClockLogger {
    // The map is built and registered in CvDevMapper before the logger and device exist. The
    // emulated logger and the detected device get the same name, version "4.00" and protocol
    // version. The serial number set last is the "#SN-2024" that appears in the battery event
    // text.
    ClockLogger(const std::string& name, std::uint8_t protocolVersion)
    {
        map = std::make_unique<CDevMap>(name, "4.00");
        AddVar(*map, "Clock", 8, 1, 0x200, 0);
        CvDevMapper().AddDevMap(*map);
        line.emulator.AddDevice(std::make_unique<CEmuClockLogger>(
            kAddress, Identity(name, "4.00", protocolVersion), 0, *map, "Clock"));
        device = MakeDevice(line.Path(), kAddress, CharacterSetConvertTool::ToWide(name), L"4.00", protocolVersion);
        device->SetSerialNumber(L"SN-2024");
    }

    // Reads the emulator's record of command-register writes under WithDevice. The battery tests
    // expect one write when the capacity is sent and none when the clock fails first.
    std::vector<CEmuCommandRegisters::Write> CommandWrites()
    {
        return line.emulator.WithDevice(kAddress, [](CEmuLogger& logger) { return logger.Commands().Writes(); });
    }

    // Owned here and passed by reference to the emulator and the mapper. It is declared first, so
    // it is destroyed after the line and the device.
    std::unique_ptr<CDevMap> map;
    EmulatedLine line;
    std::unique_ptr<CDetectedDevice> device;
};

// The application's database with the schema; the fixture's program folder holds the device maps.
class ServiceDatabaseTest : public CdbLoggersFixture
{
protected:
    // The base fixture's SetUp runs first, so m_db is ready before its address is handed to the
    // fake application.
    void SetUp() override
    {
        CdbLoggersFixture::SetUp();
        ui.application.SetDatabase(&m_db);
    }

    // Stores the logger's device type with the variables "Clock" (which the logger has) and "LostClock" (which
    // it lacks) and extended information whose clock is `clockVariable`.
    void StoreType(const std::wstring& name, std::uint8_t protocolVersion, const std::wstring& clockVariable)
    {
        // The row is saved twice: first to get the id that the variable rows refer to, then again
        // with the extended information attached. The second save must return the same id, so it
        // updates the row rather than adding one.
        CDeviceType type(CDBDeviceTypeDescr(0, protocolVersion, name, L"4.00", 1, 0));
        const std::int32_t typeId = m_db.SaveDeviceType(type);
        // A failed ASSERT here only leaves this helper, which is why every caller wraps StoreType
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(0, typeId);
        type.m_id = typeId;
        // Stays 0 unless clockVariable names one of the two variables. With "LostClock" the
        // extended information points at a variable the emulated logger does not have.
        std::int32_t clockId = 0;
        for (const std::wstring variable : {L"Clock", L"LostClock"}) {
            const std::int32_t id = m_db.AddDevVar(CDBDevVarDescr(0, typeId, variable, 8, 1, 0x200, 1));
            ASSERT_NE(0, id);
            if (variable == clockVariable)
                clockId = id;
        }
        // Time-zone support is off and the date-time variable is the chosen id. StoreTypeInfo runs
        // before the second save, which writes the information into the stored row.
        CDeviceTypeInfo* info = type.ResetTypeInfo();
        info->m_timeZoneSupported = 0;
        info->m_dateTimeVariableId = clockId;
        type.StoreTypeInfo();
        ASSERT_EQ(typeId, m_db.SaveDeviceType(type));
    }

    // The fixture's own fake, given the database in SetUp. Loops create a further
    // CFakeUserInterface per case and read boxes and events from that one.
    CFakeUserInterface ui;
    CDeviceExchangeService service;
};

// The float's four bytes in memory order, as the command write carries them, so 1200.5f compares
// byte for byte with the recorded write.
Bytes FloatBytes(float value)
{
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(value);
    return Bytes(bytes.begin(), bytes.end());
}

}

// StoreType is not called here, so the database has no extended information for KT-400. Each of
// the three operations must fail with one box, with no modal wait, no user event and no byte sent
// to the logger.
TEST_F(ServiceDatabaseTest, TypeWithoutExtendedInformationRunsNoTask)
{
    ClockLogger logger("KT-400", 1);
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
        // A fresh fake per case, given the database again, so each case's boxes and events are
        // counted from zero.
        CFakeUserInterface own;
        own.application.SetDatabase(&m_db);

        EXPECT_FALSE(c.operation(service, *logger.device));

        // The synchronisation's own box, none of the service's.
        const auto boxes = own.messageBoxes.Boxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(L"No binary data for this type of devices. It is necessaty to synchronize the device type.",
                  boxes[0].text);
        EXPECT_EQ(0, own.modalWait.WaitCount());
        EXPECT_TRUE(own.application.UserEvents().empty());
        // No byte reached the line, so the refusal comes before any exchange with the logger.
        EXPECT_EQ(0u, logger.line.line.ReceivedByteCount());
    }
    // The type was added on the way.
    CDBDeviceTypeDescr row;
    // The lookup finds KT-400/4.00 with a non-zero id, so the failed operations still stored the
    // type row.
    ASSERT_TRUE(m_db.FindDeviceType(L"KT-400", L"4.00", row));
    EXPECT_NE(0, row.m_id);
}

// With the stored type, the clock variable is "Clock", which the emulated logger has.
TEST_F(ServiceDatabaseTest, ClockIsSetAndReadWithTheStoredType)
{
    ClockLogger logger("KT-400", 1);
    ASSERT_NO_FATAL_FAILURE(StoreType(L"KT-400", 1, L"Clock"));

    EXPECT_TRUE(service.SynchronizeTime(*logger.device));
    const DevDateTime set =
        logger.line.emulator.WithDevice(kAddress, [](CEmuLogger& l) { return static_cast<CEmuClockLogger&>(l).GetClock(); });
    EXPECT_NE(0, set.day);
    // Zeroed first, so a non-zero value after ReadTime can only have come from the read.
    logger.device->m_deviceTime = 0;
    EXPECT_TRUE(service.ReadTime(*logger.device));
    EXPECT_NE(0, logger.device->m_deviceTime);

    // Two successful operations produce one box in all: the synchronisation's.
    const auto boxes = ui.messageBoxes.Boxes();
    ASSERT_EQ(1u, boxes.size()) << "the read is quiet";
    EXPECT_EQ(L"Task 'Time synchronization' completed successfully.", boxes[0].text);
}

// The capacity goes into the image's header of a logger that has one; a KX5 logger keeps it nowhere in memory.
TEST_F(ServiceDatabaseTest, BatteryIsRecordedAfterTheClock)
{
    // The same capacity goes to a KT-400 with protocol version 1 and a KX5-03 with protocol
    // version 0. Only the profile check differs between them.
    for (const auto& [name, protocolVersion] : {std::pair<std::string, std::uint8_t>{"KT-400", 1}, {"KX5-03", 0}}) {
        SCOPED_TRACE(name);
        CFakeUserInterface own;
        own.application.SetDatabase(&m_db);
        ClockLogger logger(name, protocolVersion);
        ASSERT_NO_FATAL_FAILURE(StoreType(CharacterSetConvertTool::ToWide(name), protocolVersion, L"Clock"));

        EXPECT_TRUE(service.ReplaceBattery(*logger.device, 1200.5f));

        const auto writes = logger.CommandWrites();
        ASSERT_EQ(1u, writes.size());
        EXPECT_EQ(kBatteryCommand, writes[0].address);
        EXPECT_EQ(FloatBytes(1200.5f), writes[0].bytes);
        // The protocol-0 device has no profile, so the capacity lives only in the logger's command
        // register. The protocol-1 device also gets it in its profile header.
        if (protocolVersion == 0)
            EXPECT_EQ(nullptr, logger.device->GetProfile());
        else
            EXPECT_EQ(1200.5f, logger.device->GetProfile()->Header.BatteryCapacity);
        // One BATTERY event, naming the serial number and the capacity printed as 1200.5.
        const auto events = own.application.UserEvents();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(L"BATTERY", events[0].actionKey);
        EXPECT_EQ(L"The battery of the data logger #SN-2024 is replaced. The capacity of the installed battery 1200.5 "
                  L"mAh is set.",
                  events[0].text);
        const auto boxes = own.messageBoxes.Boxes();
        ASSERT_EQ(1u, boxes.size()) << "the clock is set quietly";
        EXPECT_EQ(L"Task 'Change battery' completed successfully.", boxes[0].text);
    }
}

// StoreType with "LostClock" makes the time synchronisation fail, and that failure must stop the
// battery operation before its command is sent.
TEST_F(ServiceDatabaseTest, BatteryIsNotRecordedWhenTheClockFails)
{
    ClockLogger logger("KT-400", 1);
    ASSERT_NO_FATAL_FAILURE(StoreType(L"KT-400", 1, L"LostClock"));
    // A known old capacity, to show that the failed operation leaves the header untouched.
    logger.device->GetProfile()->Header.BatteryCapacity = 900.0f;

    EXPECT_FALSE(service.ReplaceBattery(*logger.device, 1200.5f));

    EXPECT_TRUE(logger.CommandWrites().empty());
    EXPECT_EQ(900.0f, logger.device->GetProfile()->Header.BatteryCapacity);
    EXPECT_TRUE(ui.application.UserEvents().empty());
    const auto boxes = ui.messageBoxes.Boxes();
    // Two boxes in order: the synchronisation's failure, then the battery operation's own error
    // explaining why the capacity was not set.
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ(L"Execution of the task 'Time synchronization' has failed: Error while writing time: Incorrect variable "
              L"address or variable is absent.",
              boxes[0].text);
    EXPECT_EQ(L"The capacity of the new battery is not set, as there were errors while time synchronization.",
              boxes[1].text);
    EXPECT_EQ(MessageBoxIcon::Error, boxes[1].icon);
}
