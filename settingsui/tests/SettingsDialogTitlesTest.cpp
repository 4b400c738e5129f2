// The title of every dialog of the logger settings, the input dialogs and the device-type catalogue, whole in the
// window manager's title bar in English, Ukrainian and Russian, with the emulated general logger and its device type
// in the program's embedded database.
#include "settingsui/CDialogChangeBattery.h"
#include "settingsui/CDialogChannelCalibration.h"
#include "settingsui/CDialogClockCalibration.h"
#include "settingsui/CDialogDeviceLogic.h"
#include "settingsui/CDialogDeviceTemplate.h"
#include "settingsui/CDialogDeviceTypeManager.h"
#include "settingsui/CDialogDeviceTypeSettings.h"
#include "settingsui/CDialogDeviceVariables.h"
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CDialogInputAttestatInfo.h"
#include "settingsui/CDialogInputChannelCount.h"
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/CDialogInputValue.h"
#include "settingsui/CDialogKX5Settings.h"
#include "settingsui/CDialogLoggerChannelCalibrationSettings.h"
#include "settingsui/CDialogLoggerChannelFactorySettings.h"
#include "settingsui/CDialogLoggerChannelUserSettings.h"
#include "settingsui/CDialogLoggerFactorySettings.h"
#include "settingsui/CDialogLoggerOnlineList.h"
#include "settingsui/CDialogLoggerPhisicalChannelIndexes.h"
#include "settingsui/CDialogLoggerReadArchive.h"
#include "settingsui/CDialogLoggerSettings.h"
#include "settingsui/CDialogSelectSensorTypeList.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "settingsui/tests/CEmulatedLoggerFixture.h"
#include "settingsui/tests/KX5PageTestSupport.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"

#include "app/shell/CDialogOpeners.h"
#include "database/CDBDeviceTypeDescr.h"
#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "devices/CDeviceArchiveInfo.h"
#include "devices/CDeviceBatteryInfo.h"
#include "devices/CDeviceChannelSettings.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceType.h"
#include "foundation/ResourceStrings.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class SettingsDialogTitlesTest : public CEmulatedLoggerFixture
{
protected:
    // The logger's device type as the catalogue's dialogs are given it.
    CDBDeviceTypeDescr LoggerType()
    {
        CDBDeviceTypeDescr type;
        EXPECT_TRUE(App().GetDatabase()->GetDeviceType(m_device->m_device->m_devTypeId, type));
        return type;
    }

    CDeviceChannelSettings& FirstChannel() { return m_device->GetProfile()->Body.Channels.front(); }

    CKX5TestLogger m_kx5;
};

// A dialog as its caller makes it, in the texts of the language in use, before it is shown.
struct TitledDialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // A dialog that sets its title once it has loaded what it shows is checked after that.
    std::function<bool(QDialog&)> loaded = {};
};

}

// Reproduces the Ukrainian title "Створення но...екстової мітки" of the dialog that creates a text label, which a
// window manager's title bar cut: the dialog was as wide as its line edit.
TEST_F(SettingsDialogTitlesTest, TheNewLabelDialogShowsItsTitleWholeInEveryLanguage)
{
    RegisterSettingsOpeners();
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        QString value = QString::fromStdWString(LoadResourceString(40372));
        DialogRequest request;
        request.caption = QString::fromStdWString(LoadResourceString(40370));
        request.prompt = QString::fromStdWString(LoadResourceString(40371));
        request.value = &value;
        Hooks().ExpectDialog(CDialogInputValue::kDialogId, [&](QDialog& shown) {
            EXPECT_EQ(request.caption, shown.windowTitle());
            EXPECT_TRUE(TitleFits(shown));
        });
        CDialogOpeners::Open(ShellDialog::InputValue, request);
    }
    CDialogOpeners::Clear();
}

TEST_F(SettingsDialogTitlesTest, EveryDialogShowsItsTitleWholeInEveryLanguage)
{
    CDetectedDevice* logger = m_device.get();
    const TitledDialog dialogs[] = {
        {"battery", [&] { return std::make_unique<CDialogChangeBattery>(logger); }},
        {"channel calibration", [&] { return std::make_unique<CDialogChannelCalibration>(logger); }},
        {"clock calibration", [&] { return std::make_unique<CDialogClockCalibration>(logger); }},
        {"logical parameters", [&] { return std::make_unique<CDialogDeviceLogic>(logger->m_device); },
         [](QDialog& dialog) { return dynamic_cast<CDialogDeviceLogic&>(dialog).IsLoaded(); }},
        {"device template", [&] { return std::make_unique<CDialogDeviceTemplate>(LoggerType()); }},
        {"device types", [] { return std::make_unique<CDialogDeviceTypeManager>(); }},
        {"device type settings",
         [&] { return std::make_unique<CDialogDeviceTypeSettings>(CDeviceType(LoggerType())); }},
        {"device variables", [&] { return std::make_unique<CDialogDeviceVariables>(LoggerType()); }},
        {"logging period",
         [] {
             return std::make_unique<CDialogInputArchPeriod>(CDeviceArchiveInfo(120, 10000, 2, 7200),
                                                             CDeviceBatteryInfo(50.0f, 3000.0f, 10.0f, 1200.0f, 1));
         }},
        {"protocol number", [] { return std::make_unique<CDialogInputAttestatInfo>("N-1", 12, 1798761600); }},
        {"channel count", [] { return std::make_unique<CDialogInputChannelCount>(); }},
        {"label", [] { return std::make_unique<CDialogInputLabel>(); }},
        {"value", [] { return std::make_unique<CDialogInputValue>(QString()); }},
        // The factory settings dialog's own caption of the value it asks for.
        {"new value",
         [] { return std::make_unique<CDialogInputValue>(QString::fromStdWString(LoadResourceString(40591))); }},
        {"KX5 settings", [&] { return std::make_unique<CDialogKX5Settings>(m_kx5.Device()); }},
        {"channel calibration constants",
         [&] { return std::make_unique<CDialogLoggerChannelCalibrationSettings>(&FirstChannel()); }},
        {"channel factory settings",
         [&] { return std::make_unique<CDialogLoggerChannelFactorySettings>(logger, &FirstChannel(), 1); }},
        {"channel settings", [&] { return std::make_unique<CDialogLoggerChannelUserSettings>(&FirstChannel(), 1); }},
        {"factory settings", [&] { return std::make_unique<CDialogLoggerFactorySettings>(logger); }},
        {"connected loggers", [] { return std::make_unique<CDialogLoggerOnlineList>(); }},
        {"physical channel indexes", [&] { return std::make_unique<CDialogLoggerPhisicalChannelIndexes>(logger); }},
        {"download", [&] { return std::make_unique<CDialogLoggerReadArchive>(logger); }},
        // The sheet takes the logger's serial number into its title as it reads the settings, before it shows.
        {"logger settings",
         [&] {
             auto sheet = std::make_unique<CDialogLoggerSettings>(logger);
             EXPECT_TRUE(sheet->OnInitDialog());
             return sheet;
         }},
        {"sensor types", [] { return std::make_unique<CDialogSelectSensorTypeList>(std::vector<int>{1, 2, 3}); }},
    };
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        for (const TitledDialog& titled : dialogs) {
            SCOPED_TRACE(titled.name);
            const std::unique_ptr<QDialog> dialog = titled.make();
            dialog->show();
            if (titled.loaded)
                ASSERT_TRUE(QTest::qWaitFor([&] { return titled.loaded(*dialog); }, 30000));
            EXPECT_FALSE(dialog->windowTitle().isEmpty());
            EXPECT_TRUE(TitleFits(*dialog));
        }
    }
}
