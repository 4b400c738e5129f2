// The channel user-settings and calibration-constants dialogs on the caller's channel settings.
#include "settingsui/CDialogLoggerChannelCalibrationSettings.h"
#include "settingsui/CDialogLoggerChannelUserSettings.h"

#include "devices/CDeviceChannelSettings.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Dialogs here are built directly on a local channel settings object, so each test compares that
// object before and after OK or Cancel without any device.
class ChannelSettingsDialogsTest : public CApplicationFixture
{
protected:
    // An external channel that may change its sensor type and correction.
    static CDeviceChannelSettings Channel(std::vector<int> allowed, std::uint8_t sensorType)
    {
        // The other fields set here get distinct values so tests can tell which are shown and
        // kept: incline 1.25 appears as "1.25" and the lower scale limit 0.1 as "0.1".
        CDeviceChannelSettings channel;
        channel.AllowedSensorTypes = std::move(allowed);
        channel.SensorType = sensorType;
        channel.SensorTypeChangeable = true;
        channel.CorrectionAllowed = true;
        channel.Internal = false;
        channel.Incline = 1.25f;
        channel.Offset = -0.5f;
        channel.ScaleMax = 100.0f;
        channel.ScaleMin = 0.1f;
        return channel;
    }

    // Finds a dialog control by its numeric id and reports a missing one together with that id.
    template <typename T = QWidget>
    static T& Control(QDialog& dialog, int number)
    {
        T* control = FindByNumber<T>(dialog, number);
        EXPECT_NE(nullptr, control) << number;
        return *control;
    }

    // Clears the edit with select-all and delete, then types key by key so the edit's validator
    // applies as for a user; setText, used elsewhere, is not validated.
    static void Type(QLineEdit& edit, const QString& text)
    {
        edit.selectAll();
        edit.del();
        QTest::keyClicks(&edit, text);
    }

    // Shown and active, so that the focus can be checked.
    static void Show(QDialog& dialog)
    {
        // qWaitForWindowActive fails the check when the window never becomes active, since the
        // later hasFocus checks only hold for an active window.
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Buttons are addressed by id: 1 acts as OK and 2 as Cancel here, as the Accepted and Rejected
    // results show.
    static void Press(QDialog& dialog, int button)
    {
        QTest::mouseClick(&Control<QPushButton>(dialog, button), Qt::LeftButton);
    }

    using User = CDialogLoggerChannelUserSettings;
    using Calibration = CDialogLoggerChannelCalibrationSettings;
};

}

TEST_F(ChannelSettingsDialogsTest, TheChannelsFlagsAndAllowedTypesDecideWhatCanBeChanged)
{
    // Each row sets the allowed types, sensor type and three channel flags, then gives the
    // expected list state, selected text and whether the correction and scale edits are enabled.
    struct Case {
        const char* name;
        std::vector<int> allowed;
        std::uint8_t sensorType;
        bool changeable;
        bool correctionAllowed;
        bool internal;
        bool listEnabled;
        QString selected;
        bool correctionEnabled;
        bool scaleEnabled;
    };
    // An empty allowed list or a type that is not changeable disables the list; a code missing
    // from the list leaves no selection; the correction edits need correction allowed on an
    // external channel; the scale edits are enabled only in the analog voltage row.
    const Case cases[] = {
        {"no allowed types", {}, 13, true, true, false, false, "", true, false},
        {"code not in the list", {0, 13, 41}, 52, true, true, false, true, "", true, false},
        {"thermocouple", {13, 20, 41}, 20, true, true, false, true, "020 - Thermocouple Type K", true, false},
        {"voltage sensor not changeable", {13, 41}, 41, false, true, false, false, "041 - Analog Voltage Input AN2 (0-5 V)", true, true},
        {"no correction", {13}, 13, true, false, false, true, "013 - RTD TSP Pt1000 W100=1,3850", false, false},
        {"internal", {13}, 13, true, true, true, true, "013 - RTD TSP Pt1000 W100=1,3850", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceChannelSettings channel = Channel(c.allowed, c.sensorType);
        channel.SensorTypeChangeable = c.changeable;
        channel.CorrectionAllowed = c.correctionAllowed;
        channel.Internal = c.internal;
        // Copy taken before the dialog so OK can be compared with it.
        const CDeviceChannelSettings before = channel;
        // The 3 is the channel number the dialog shows in its title, as the title check expects.
        User dialog(&channel, 3);
        dialog.show();
        auto& list = Control<QComboBox>(dialog, User::kSensorTypeList);
        EXPECT_EQ("Settings of the channel 3", dialog.windowTitle());
        EXPECT_EQ(c.listEnabled, list.isEnabled());
        // ASSERT rather than EXPECT, so a wrong count stops the whole test instead of only this
        // row before the selection check.
        ASSERT_EQ(static_cast<int>(c.allowed.size()), list.count());
        EXPECT_EQ(c.selected, list.currentText());
        EXPECT_EQ(c.correctionEnabled, Control(dialog, User::kInclineEdit).isEnabled());
        EXPECT_EQ(c.correctionEnabled, Control(dialog, User::kOffsetEdit).isEnabled());
        EXPECT_EQ(c.scaleEnabled, Control(dialog, User::kScaleMaxEdit).isEnabled());
        EXPECT_EQ(c.scaleEnabled, Control(dialog, User::kScaleMinEdit).isEnabled());
        ExpectNoMissingTexts(dialog);

        // OK with nothing touched stores what was shown: the channel stays as it was.
        Press(dialog, 1);
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        EXPECT_TRUE(before == channel);
    }
}

TEST_F(ChannelSettingsDialogsTest, TheScaleLimitsFollowTheChosenSensorType)
{
    // Eight allowed codes in no sorted order; item 2 being code 30 shows the list keeps this order
    // rather than sorting by code.
    CDeviceChannelSettings channel = Channel({13, 20, 30, 41, 44, 50, 52, 60}, 13);
    User dialog(&channel, 1);
    Show(dialog);
    auto& list = Control<QComboBox>(dialog, User::kSensorTypeList);
    // Entries in the order of the allowed list.
    EXPECT_EQ("030 - Thermocouple Type M", list.itemText(2));
    // Alternates scaled and unscaled codes so each switch must flip the scale edits both ways; the
    // last one chosen, 52, is what OK stores.
    for (const auto& [code, scaled] : {std::pair{20, false}, std::pair{41, true}, std::pair{30, false},
                                       std::pair{44, true}, std::pair{60, false}, std::pair{50, true},
                                       std::pair{13, false}, std::pair{52, true}}) {
        list.setCurrentIndex(list.findData(code));
        EXPECT_EQ(scaled, Control(dialog, User::kScaleMaxEdit).isEnabled()) << code;
        EXPECT_EQ(scaled, Control(dialog, User::kScaleMinEdit).isEnabled()) << code;
    }
    Screenshot(dialog, QStringLiteral("settingsui/channel-user-settings"));
    EXPECT_TRUE(TextsFit(dialog));
    Press(dialog, 1);
    EXPECT_EQ(52, channel.SensorType);
}

TEST_F(ChannelSettingsDialogsTest, TypedNumbersAreReadWithACommaAndTextCountsAsZero)
{
    // The texts for incline, offset, upper and lower limit, and the four floats OK must store in
    // that order.
    struct Case {
        const char* incline;
        const char* offset;
        const char* upper;
        const char* lower;
        std::array<float, 4> stored;
    };
    // A lower limit above the upper one is stored as entered.
    const Case cases[] = {
        {"1,5", " 2.25 ", "1", "5", {1.5f, 2.25f, 1.0f, 5.0f}},
        {"abc", "", "5x", "+3", {0.0f, 0.0f, 0.0f, 3.0f}},
        {"-0,125", "1e3", "3.4e38", "-1e-3", {-0.125f, 1000.0f, 3.4e38f, -1e-3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.incline);
        // A thermocouple: the scale edits are disabled and are stored nonetheless.
        CDeviceChannelSettings channel = Channel({20}, 20);
        User dialog(&channel, 1);
        dialog.show();
        // The edits start from the fixture's values, formatted without trailing zeros.
        EXPECT_EQ("1.25", Control<QLineEdit>(dialog, User::kInclineEdit).text());
        EXPECT_EQ("0.1", Control<QLineEdit>(dialog, User::kScaleMinEdit).text());
        // Incline and offset are typed key by key, while the disabled scale edits take no key
        // events and are filled with setText.
        Type(Control<QLineEdit>(dialog, User::kInclineEdit), c.incline);
        Type(Control<QLineEdit>(dialog, User::kOffsetEdit), c.offset);
        Control<QLineEdit>(dialog, User::kScaleMaxEdit).setText(c.upper);
        Control<QLineEdit>(dialog, User::kScaleMinEdit).setText(c.lower);
        Press(dialog, 1);
        EXPECT_EQ(QDialog::Accepted, dialog.result());
        // Compared as one array so a failing row shows all four stored values together.
        EXPECT_EQ(c.stored, (std::array<float, 4>{channel.Incline, channel.Offset, channel.ScaleMax, channel.ScaleMin}));
    }
}

TEST_F(ChannelSettingsDialogsTest, ANumberAFloatCannotHoldIsRefusedNamingTheField)
{
    struct Case {
        int edit;
        const char* text;
        const char* field;
    };
    // Rows cover a value above float range, NaN, infinity, a negative value below float range and
    // one beyond double range, spread over the edits so the message names each field.
    const Case cases[] = {
        {User::kInclineEdit, "1e40", "Incline"},
        {User::kOffsetEdit, "nan", "Offset"},
        {User::kScaleMaxEdit, "inf", "The upper limit of scale"},
        {User::kScaleMinEdit, "-1e39", "The lower limit of scale"},
        {User::kInclineEdit, "1e400", "Incline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDeviceChannelSettings channel = Channel({13, 41, 42}, 41);
        const CDeviceChannelSettings before = channel;
        User dialog(&channel, 1);
        Show(dialog);
        // A valid change elsewhere is not stored either.
        auto& list = Control<QComboBox>(dialog, User::kSensorTypeList);
        list.setCurrentIndex(list.findData(42));
        // The valid 7 goes to incline when the bad text is on offset and to offset otherwise, so
        // it never lands on the edit under test.
        Control<QLineEdit>(dialog, c.edit == User::kOffsetEdit ? User::kInclineEdit : User::kOffsetEdit).setText("7");
        Control<QLineEdit>(dialog, c.edit).setText(c.text);
        // The message quotes the field name and the text exactly as entered, e.g. "Incline":
        // "1e40".
        Hooks().ExpectBox(QStringLiteral("\"%1\": \"%2\" is not a number the logger can store. Enter a finite number "
                                         "from -3.40282e+38 to 3.40282e+38.")
                              .arg(c.field, c.text),
                          QMessageBox::Warning);
        Press(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(QDialog::Accepted, dialog.result());
        EXPECT_TRUE(before == channel);
        // After the warning the edit holding the bad text has the focus, so it can be corrected at
        // once.
        EXPECT_TRUE(Control(dialog, c.edit).hasFocus());
    }
}

// The first two parameters are shown as stored and the rest multiplied by ten: 123 in slot 2 shows
// as 1230 and 65535 in slot 4 as 655350.
TEST_F(ChannelSettingsDialogsTest, CalibrationParametersAreShownInOhmsAndStoredInTens)
{
    CDeviceChannelSettings channel;
    channel.CalibrationParams = {100, 65535, 123, 0, 65535, 7, 1};
    {
        // The first dialog lives in its own scope so it is destroyed before the stored values are
        // checked and a second dialog is built.
        Calibration dialog(&channel);
        dialog.show();
        QStringList shown;
        for (int i = 0; i < 7; ++i)
            shown << Control<QLineEdit>(dialog, Calibration::kFirstEdit + i).text();
        EXPECT_EQ((QStringList{"100", "65535", "1230", "0", "655350", "70", "10"}), shown);
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("settingsui/channel-calibration-settings"));
        EXPECT_TRUE(TextsFit(dialog));

        // Only digits can be typed.
        Type(Control<QLineEdit>(dialog, Calibration::kFirstEdit + 2), "12a-34");
        EXPECT_EQ("1234", Control<QLineEdit>(dialog, Calibration::kFirstEdit + 2).text());
        // On OK, slots 2 to 6 are divided by ten with the remainder dropped: 1234 stores 123,
        // 655359 stores 65535 and 9 stores 0; slot 1 takes 65535 as typed.
        Type(Control<QLineEdit>(dialog, Calibration::kFirstEdit + 1), "65535");
        Type(Control<QLineEdit>(dialog, Calibration::kFirstEdit + 6), "655359");
        Type(Control<QLineEdit>(dialog, Calibration::kFirstEdit + 3), "9");
        Press(dialog, 1);
        EXPECT_EQ(QDialog::Accepted, dialog.result());
    }
    EXPECT_EQ((std::array<std::uint16_t, 7>{100, 65535, 123, 0, 65535, 7, 65535}), channel.CalibrationParams);

    // A new dialog on the stored values shows slot 2 as 1230, so the typed 1234 comes back with
    // its last digit lost.
    Calibration again(&channel);
    EXPECT_EQ("1230", Control<QLineEdit>(again, Calibration::kFirstEdit + 2).text());
}

TEST_F(ChannelSettingsDialogsTest, ACalibrationValueBeyondItsFieldIsRefusedAndCancelKeepsTheChannel)
{
    struct Case {
        int index;
        const char* text;
        const char* message;
    };
    // The first two slots take 0 to 65535 and the others 0 to 655359, whose tenth is 65535; an
    // empty field and a number too long for any integer are refused as well.
    const Case cases[] = {
        {0, "65536", "\"Point 1. Bottom, Om\" must be a whole number from 0 to 65535."},
        {1, "", "\"Point 2. Top, Om\" must be a whole number from 0 to 65535."},
        {2, "655360", "\"Parameter 1. R1, Om\" must be a whole number from 0 to 655359."},
        {6, "99999999999999999999999", "\"Parameter 5. Rref2, Om\" must be a whole number from 0 to 655359."},
    };
    CDeviceChannelSettings channel;
    channel.CalibrationParams = {1, 2, 3, 4, 5, 6, 7};
    const CDeviceChannelSettings before = channel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Calibration dialog(&channel);
        Show(dialog);
        // Another slot first gets a valid 500 (slot 1 when the bad one is slot 0), so the test
        // shows a refused OK stores none of it.
        Type(Control<QLineEdit>(dialog, Calibration::kFirstEdit + (c.index == 0 ? 1 : 0)), "500");
        Type(Control<QLineEdit>(dialog, Calibration::kFirstEdit + c.index), c.text);
        Hooks().ExpectBox(c.message, QMessageBox::Warning);
        Press(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(Control(dialog, Calibration::kFirstEdit + c.index).hasFocus());
        EXPECT_TRUE(before == channel);

        // Cancel after the refusal rejects the dialog and still leaves the channel as it was.
        Press(dialog, 2);
        EXPECT_EQ(QDialog::Rejected, dialog.result());
        EXPECT_TRUE(before == channel);
    }
}

// While its edit is disabled a value from the logger that fails the check is kept, so OK succeeds
// for the thermocouple; once a type enables the scale edits, the same NaN blocks OK and the type
// change is not stored.
TEST_F(ChannelSettingsDialogsTest, AValueTheLoggerSentThatNoEditCanTakeStaysWhileItsEditIsDisabled)
{
    // A thermocouple channel whose scale limits came from the logger as NaN and infinity.
    CDeviceChannelSettings channel = Channel({20, 41}, 20);
    channel.ScaleMax = std::numeric_limits<float>::quiet_NaN();
    channel.ScaleMin = -std::numeric_limits<float>::infinity();
    User dialog(&channel, 1);
    Show(dialog);
    Control<QLineEdit>(dialog, User::kInclineEdit).setText("2");
    Press(dialog, 1);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(2.0f, channel.Incline);
    // Checked with isnan because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(channel.ScaleMax));
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), channel.ScaleMin);

    // Once the sensor type makes the edit usable, the value must be mended before OK.
    User again(&channel, 1);
    Show(again);
    auto& list = Control<QComboBox>(again, User::kSensorTypeList);
    list.setCurrentIndex(list.findData(41));
    Hooks().ExpectBox(QStringLiteral("\"The upper limit of scale\": \"nan\" is not a number the logger can store. "
                                     "Enter a finite number from -3.40282e+38 to 3.40282e+38."),
                      QMessageBox::Warning);
    Press(again, 1);
    EXPECT_TRUE(again.isVisible());
    // The refused OK leaves the channel at the earlier type 20.
    EXPECT_EQ(20, channel.SensorType);
}
