// The exchange service's settings-image operations against an emulated logger with a settings image.
#include "devices/CDeviceExchangeService.h"

#include "devices/CDeviceProfile.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "testing/emulator/CEmuSettingsLogger.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

using namespace exchange_test;
using namespace settings_test;

namespace {

// Bus address shared by the emulated settings logger and the detected device.
constexpr std::uint8_t kAddress = 7;
// Base address the emulator gives the settings image; profiles read from the logger are tied to a
// non-zero base address, unlike the file profile in the refused-write test.
constexpr std::uint32_t kBase = 0x0400;
// 601 half-seconds: an odd count shows the division by two is an integer one.
constexpr std::uint16_t kLoggerPeriod = 601;

// Reduces the recorded events to (action key, text) pairs for whole-list comparison.
std::vector<std::pair<std::wstring, std::wstring>> EventsOf(const CFakeApplication& application)
{
    std::vector<std::pair<std::wstring, std::wstring>> events;
    for (const auto& event : application.UserEvents())
        events.emplace_back(event.actionKey, event.text);
    return events;
}

class ServiceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The built image gets kLoggerPeriod at its common-block offset before it goes to the
        // emulator. built.bytes stays as the reference the tests compare the logger's image
        // against.
        built = BuildImage(1, 1, 3);
        Put16(built.bytes, built.commonAt, kLoggerPeriod);
        line.emulator.AddDevice(std::make_unique<CEmuSettingsLogger>(kAddress, Identity("EMULOGGER", "1.00", 1), 0,
                                                                     kBase, 0x10, built.bytes));
        device = MakeDevice(line.Path(), kAddress);
        device->SetSerialNumber(L"SN-5");
        // Reading the settings once gives the device the profile every test starts from. The
        // asserts check that the period came through and that the read showed no box.
        ASSERT_TRUE(service.ReadSettings(*device));
        ASSERT_EQ(kLoggerPeriod, device->GetProfile()->Body.Period);
        ASSERT_TRUE(ui.messageBoxes.Boxes().empty()) << "the read is quiet";
    }

    // The emulator's current image, fetched under WithDevice.
    Bytes Image()
    {
        return line.emulator.WithDevice(
            kAddress, [](CEmuLogger& logger) { return static_cast<CEmuSettingsLogger&>(logger).Image(); });
    }

    ProgramFolder folder;
    CFakeUserInterface ui;
    EmulatedLine line;
    SettingsImage built;
    std::unique_ptr<CDetectedDevice> device;
    CDeviceExchangeService service;
};

}

TEST_F(ServiceSettingsTest, PeriodChangeIsRecordedBeforeTheSettingsChangeAndTheSameImageRecordsNothing)
{
    // The delay as read from the logger, so the cases can change it relative to what is there.
    const std::uint32_t startDelay = device->GetProfile()->Body.StartDelay;
    // The same period and delay produce no event. A delay 60 above gives one LOGGER_CONFIG event.
    // Period 7200 then adds ARCH_PERIOD first, showing the old 601 half-seconds as 300 sec and the
    // new period as 3600 sec.
    const struct {
        const char* name;
        std::uint16_t period;
        std::uint32_t startDelay;
        std::vector<std::pair<std::wstring, std::wstring>> events;
    } cases[] = {
        // In this order: each case starts from what the one before left in the logger.
        {"same image", kLoggerPeriod, startDelay, {}},
        {"another start delay", kLoggerPeriod, startDelay + 60,
         {{L"LOGGER_CONFIG", L"The settings of the data logger #SN-5 are changed."}}},
        {"new period", 7200, startDelay + 60,
         {{L"ARCH_PERIOD",
           L"The logging period of the data logger #SN-5 is changed. Old period: 300 sec. New period: 3600 sec."},
          {L"LOGGER_CONFIG", L"The settings of the data logger #SN-5 are changed."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeUserInterface own;
        // Each case copies the device's current profile, so the values the previous case wrote
        // form its base.
        CDeviceProfile profile(*device->GetProfile());
        profile.Body.Period = c.period;
        profile.Body.StartDelay = c.startDelay;

        EXPECT_TRUE(service.WriteSettings(*device, profile));

        EXPECT_EQ(c.events, EventsOf(own.application));
        EXPECT_EQ(c.period, device->GetProfile()->Body.Period);
        // The period is checked both in the device's profile and at the common-block offset of the
        // logger's image.
        EXPECT_EQ(c.period, Get16(Image(), built.commonAt));
        const auto boxes = own.messageBoxes.Boxes();
        // The success box is expected first; the test does not pin the total count.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(L"Task 'Write settings' completed successfully.", boxes[0].text);
    }
}

TEST_F(ServiceSettingsTest, RefusedWriteLeavesTheDeviceAsItWas)
{
    // A profile from a file (no base address) made for a logger with another channel count.
    CDeviceProfile profile(*device->GetProfile());
    // BaseAddress 0 marks the profile as one loaded from a file. With a channel count one above
    // the logger's, the write is refused.
    profile.BaseAddress = 0;
    profile.Body.Period = 7200;
    profile.Header.ChannelCount = static_cast<std::uint8_t>(profile.Header.ChannelCount + 1);

    EXPECT_FALSE(service.WriteSettings(*device, profile));

    // Nothing has changed: the period in the profile, the event list, and the logger's image byte
    // for byte.
    EXPECT_EQ(kLoggerPeriod, device->GetProfile()->Body.Period);
    EXPECT_TRUE(ui.application.UserEvents().empty());
    const auto boxes = ui.messageBoxes.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Execution of the task 'Write settings' has failed: Number of channels in the data logger and profile "
              L"does not match.",
              boxes[0].text);
    EXPECT_EQ(built.bytes, Image());
}

TEST_F(ServiceSettingsTest, ChannelCountCertificationAndDefaults)
{
    // Kept for the "Was:" part of the FACTORY event text.
    const std::uint8_t oldCount = device->GetProfile()->Header.ChannelCount;
    EXPECT_TRUE(service.WriteChannelCount(*device, 1));
    EXPECT_EQ(1, device->GetProfile()->Header.ChannelCount);
    EXPECT_EQ(1, device->GetProfile()->Body.ChannelCount);
    // Byte 4 of the logger's image holds the channel count.
    EXPECT_EQ(1, Image()[4]);

    // The certification text before the write, for the "Previous" part of the event.
    const std::wstring before = device->GetProfile()->GetCertificationText();
    EXPECT_TRUE(service.WriteCertificationInfo(*device, L"C-17", 1'800'000'000));
    EXPECT_EQ(L"C-17", device->GetProfile()->GetCertificateNumber());
    EXPECT_EQ(1'800'000'000, device->GetProfile()->Header.CertificateValidUntil);

    // Restoring defaults brings the logger's image back to the bytes it started with, after the
    // channel-count and certification writes changed it.
    EXPECT_TRUE(service.RestoreDefaults(*device));
    EXPECT_EQ(built.bytes, Image());

    const auto events = EventsOf(ui.application);
    // Three events, one per operation, in call order.
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(std::make_pair(std::wstring(L"FACTORY"),
                             L"The number of channels of the data logger #SN-5 is set. Was: " +
                                 std::to_wstring(oldCount) + L". Set: 1."),
              events[0]);
    const std::wstring after = device->GetProfile()->GetCertificationText();
    EXPECT_NE(std::wstring::npos, after.find(L"C-17"));
    EXPECT_EQ(std::make_pair(std::wstring(L"ATTESTAT_INFO"),
                             L"The new protocol of certification for the data logger #SN-5 is entered. Previous: '" +
                                 before + L"'. New: '" + after + L"'."),
              events[1]);
    EXPECT_EQ(std::make_pair(std::wstring(L"LOGGER_CONFIG"),
                             std::wstring(L"Default settings are restored for the data logger #SN-5.")),
              events[2]);
}
