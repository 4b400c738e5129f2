/*
 * Checks CDetectedDevice: its empty state, which loggers count as KX5, the per-object records made
 * on demand, the clock estimate and what copying does. A logger counts as KX5 only for the exact
 * model name "KX5-03" with protocol version 0; such a logger gets a KX5 record and no settings
 * image, and any other logger gets the image and no KX5 record. Both are made on first request,
 * kept for later calls and copied deep, while the database link is copied as the same pointer. The
 * device time is an estimate from the logger clock last read plus the time the injected computer
 * clock has advanced since.
 */
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "devices/CKX5Info.h"

#include <gtest/gtest.h>

namespace {

// Only the model name and the protocol version are set: these two decide between the KX5 record
// and the settings image.
CDetectedDevice Logger(const std::wstring& name, std::uint8_t protocolVersion)
{
    CDetectedDevice device;
    device.SetInternalName(name);
    device.m_protocolVersion = protocolVersion;
    return device;
}

TEST(CDetectedDeviceTest, FreshObjectIsEmpty)
{
    const CDetectedDevice device;
    EXPECT_EQ(device.m_busAddress, 0);
    EXPECT_EQ(device.m_protocolVersion, 0);
    EXPECT_EQ(device.m_hasMemoryCard, 0);
    EXPECT_TRUE(device.GetInternalName().empty());
    EXPECT_TRUE(device.GetSerialNumber().empty());
    EXPECT_EQ(device.m_deviceTime, 0);
    // A fresh object has no link to a database device.
    EXPECT_EQ(device.m_device, nullptr);
    EXPECT_TRUE(device.m_eventRecords.empty());
    EXPECT_EQ(device.m_eventRecordsFrom, 0);
    EXPECT_EQ(device.m_eventRecordsTo, 0);
}

TEST(CDetectedDeviceTest, OnlyTheExactModelNameWithProtocolZeroIsKX5)
{
    // The name is matched case-sensitively, in full and without trimming, and only together with
    // protocol version 0.
    const struct {
        const wchar_t* name;
        std::uint8_t protocolVersion;
        bool kx5;
    } cases[] = {
        {L"KX5-03", 0, true},
        {L"KX5-03", 1, false},
        {L"kx5-03", 0, false},
        {L"KX5-03 ", 0, false},
        {L" KX5-03", 0, false},
        {L"KX5-0", 0, false},
        {L"", 0, false},
    };
    for (const auto& c : cases) {
        // The name is narrowed code unit by code unit, enough for these ASCII names.
        SCOPED_TRACE(testing::Message() << "'" << std::string(c.name, c.name + std::wcslen(c.name)) << "' v"
                                        << int(c.protocolVersion));
        CDetectedDevice device = Logger(c.name, c.protocolVersion);
        // Exactly one of the two records exists for each case: the KX5 record for a KX5 logger,
        // the settings image for any other.
        EXPECT_EQ(device.IsKX5(), c.kx5);
        EXPECT_EQ(device.GetKX5Info() != nullptr, c.kx5);
        EXPECT_EQ(device.GetProfile() == nullptr, c.kx5);
    }
}

TEST(CDetectedDeviceTest, KX5RecordIsCreatedClearedOnceAndKept)
{
    CDetectedDevice device = Logger(L"KX5-03", 0);
    // The first call makes the record, with every field at zero or false.
    CKX5Info* info = device.GetKX5Info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Period, 0);
    EXPECT_FALSE(info->UnitsChanged);
    info->Period = 600;
    // Later calls return the same record, with what was written into it.
    EXPECT_EQ(device.GetKX5Info(), info);
    EXPECT_EQ(device.GetKX5Info()->Period, 600);
}

TEST(CDetectedDeviceTest, ClockEstimateAdvancesWithTheComputersClock)
{
    CTime now = 1'700'000'000;
    CDetectedDevice device;
    // The lambda holds `now` by reference, so advancing `now` advances the clock the device sees.
    device.SetClock([&now] { return now; });
    EXPECT_EQ(device.GetDeviceTime(), 0);
    now += 3600;
    // Before any SetDeviceTime the estimate stays 0, however far the clock moves.
    EXPECT_EQ(device.GetDeviceTime(), 0) << "never read stays 0 whatever the time";

    const CTime loggerClock = 1'600'000'000;
    // Stores the logger's clock together with the computer's time of the reading.
    device.SetDeviceTime(loggerClock);
    EXPECT_EQ(device.m_deviceTime, loggerClock);
    EXPECT_EQ(device.m_readingTime, now);
    EXPECT_EQ(device.GetDeviceTime(), loggerClock);
    now += 90;
    // Estimate = logger clock + (now - reading time): 1600000000 + 90 after 90 seconds.
    EXPECT_EQ(device.GetDeviceTime(), loggerClock + 90);

    // A copy keeps the clock pair and the clock source.
    const CDetectedDevice copy(device);
    now += 10;
    // The copy reads the same `now`: 90 + 10 seconds after the reading gives loggerClock + 100.
    EXPECT_EQ(copy.GetDeviceTime(), loggerClock + 100);
}

TEST(CDetectedDeviceTest, CopyIsDeepAndKeepsTheDatabaseLink)
{
    CDevice device(CDBDeviceDescr(5, 1, L"SN-000123", 0, 0));
    CDetectedDevice source = Logger(L"KX5-03", 0);
    source.m_busAddress = 17;
    source.m_hasMemoryCard = 1;
    source.SetFirmwareVersion(L"2.01");
    source.SetPortName(L"/dev/ttyUSB3");
    source.SetLabel(L"м'ясо");
    source.SetSerialNumber(L"SN-000123");
    source.m_deviceTime = 100;
    source.m_readingTime = 200;
    source.GetKX5Info()->SensorType = {13, 52, 0};
    source.GetKX5Info()->UnitsChanged = true;
    // Not owned by the detected device: both the source and the copy point at this local.
    CDevice* twin = &device;
    source.m_device = twin;
    source.m_eventRecords.emplace_back(5, 1000, 1, 2, 1, L"Power on");
    source.m_eventRecords.emplace_back(5, 1001, 2, 3, 0, L"Power off");
    source.m_eventRecordsFrom = 900;
    source.m_eventRecordsTo = 1100;

    const CDetectedDevice copy(source);
    EXPECT_EQ(copy.m_busAddress, 17);
    EXPECT_EQ(copy.m_hasMemoryCard, 1);
    EXPECT_EQ(copy.GetInternalName(), L"KX5-03");
    EXPECT_EQ(copy.GetFirmwareVersion(), L"2.01");
    EXPECT_EQ(copy.GetPortName(), L"/dev/ttyUSB3");
    // Non-ASCII text in the label survives the copy unchanged.
    EXPECT_EQ(copy.GetLabel(), L"м'ясо");
    EXPECT_EQ(copy.GetSerialNumber(), L"SN-000123");
    EXPECT_EQ(copy.m_deviceTime, 100);
    EXPECT_EQ(copy.m_readingTime, 200);
    // The link is the same pointer, not a new CDevice.
    EXPECT_EQ(copy.m_device, twin);
    ASSERT_EQ(copy.m_eventRecords.size(), 2u);
    EXPECT_EQ(copy.m_eventRecords[1].m_text, L"Power off");
    EXPECT_EQ(copy.m_eventRecordsFrom, 900);
    EXPECT_EQ(copy.m_eventRecordsTo, 1100);

    // GetKX5Info is called on a non-const object, as it may make the record, so the const copy is
    // cast back.
    CDetectedDevice& mutableCopy = const_cast<CDetectedDevice&>(copy);
    ASSERT_NE(mutableCopy.GetKX5Info(), nullptr);
    // A record of its own, with the source's contents.
    EXPECT_NE(mutableCopy.GetKX5Info(), source.GetKX5Info());
    EXPECT_EQ(mutableCopy.GetKX5Info()->SensorType, source.GetKX5Info()->SensorType);
    EXPECT_TRUE(mutableCopy.GetKX5Info()->UnitsChanged);
    mutableCopy.GetKX5Info()->Period = 9;
    // Writing through the copy leaves the source's record untouched.
    EXPECT_EQ(source.GetKX5Info()->Period, 0);
}

TEST(CDetectedDeviceTest, CopyOfAKX5LoggerWithoutRecordMakesItsOwnLater)
{
    CDetectedDevice source = Logger(L"KX5-03", 0);
    CDetectedDevice copy(source);
    // The source never made its record, so each copy makes one of its own on first request; they
    // are not shared.
    ASSERT_NE(copy.GetKX5Info(), nullptr);
    CDetectedDevice second(source);
    EXPECT_NE(second.GetKX5Info(), copy.GetKX5Info());
}

TEST(CDetectedDeviceTest, CopyingOntoAUsedObjectReplacesWhatItHeld)
{
    // The sanitizer's leak check fails this test if a replaced record is not freed.
    CDetectedDevice target = Logger(L"KX5-03", 0);
    target.GetKX5Info()->Period = 77;
    target.m_eventRecords.emplace_back(1, 10, 1, 0, 1, L"old");

    CDetectedDevice kx5 = Logger(L"KX5-03", 0);
    kx5.GetKX5Info()->Period = 12;
    kx5.m_eventRecords.emplace_back(2, 20, 1, 0, 1, L"new");
    kx5.m_eventRecordsFrom = 15;
    kx5.m_eventRecordsTo = 25;
    // Everything the target held is replaced by the source's: record contents, events and their
    // range.
    target = kx5;
    ASSERT_NE(target.GetKX5Info(), nullptr);
    EXPECT_EQ(target.GetKX5Info()->Period, 12);
    ASSERT_EQ(target.m_eventRecords.size(), 1u);
    EXPECT_EQ(target.m_eventRecords[0].m_text, L"new");
    EXPECT_EQ(target.m_eventRecordsFrom, 15);
    EXPECT_EQ(target.m_eventRecordsTo, 25);

    // A general logger as source leaves no KX5 record behind.
    CDetectedDevice general = Logger(L"KT-100", 3);
    // Assigning a general logger drops the KX5 record and clears the event list and its range.
    target = general;
    EXPECT_FALSE(target.IsKX5());
    EXPECT_EQ(target.GetKX5Info(), nullptr);
    EXPECT_TRUE(target.m_eventRecords.empty());
    EXPECT_EQ(target.m_eventRecordsFrom, 0);
    EXPECT_EQ(target.m_eventRecordsTo, 0);

    const CDetectedDevice* self = &target;
    // Self-assignment through a pointer must leave the object as it was.
    target = *self;
    EXPECT_EQ(target.GetInternalName(), L"KT-100");
}

}

namespace {

TEST(CDetectedDeviceTest, SettingsImageIsMadeOnceAndCopiedDeep)
{
    // The KX5 name with protocol 1 is a general logger, so it gets a settings image.
    CDetectedDevice general = Logger(L"KX5-03", 1);
    CDeviceProfile* profile = general.GetProfile();
    ASSERT_NE(profile, nullptr);
    // A new image starts with BaseAddress 0.
    EXPECT_EQ(profile->BaseAddress, 0u);
    profile->BaseAddress = 0x1000;
    EXPECT_EQ(general.GetProfile(), profile);

    const CDetectedDevice copy(general);
    CDetectedDevice& mutableCopy = const_cast<CDetectedDevice&>(copy);
    ASSERT_NE(mutableCopy.GetProfile(), nullptr);
    // The copy has its own image, holding the source's value.
    EXPECT_NE(mutableCopy.GetProfile(), profile);
    EXPECT_EQ(mutableCopy.GetProfile()->BaseAddress, 0x1000u);

    // Copying a KX5 logger over it drops the image; copying the general one back brings a new one.
    CDetectedDevice kx5 = Logger(L"KX5-03", 0);
    mutableCopy = kx5;
    EXPECT_EQ(mutableCopy.GetProfile(), nullptr);
    // Assigning the general logger back makes a new image holding its 0x1000.
    mutableCopy = general;
    ASSERT_NE(mutableCopy.GetProfile(), nullptr);
    EXPECT_EQ(mutableCopy.GetProfile()->BaseAddress, 0x1000u);
}

}
