// The Start, Buttons and Report pages of the logger settings sheet, on a settings image of their own.
#include "settingsui/CPropertyPageLoggerSettingsButtons.h"
#include "settingsui/CPropertyPageLoggerSettingsReport.h"
#include "settingsui/CPropertyPageLoggerSettingsStart.h"
#include "testing/appfixture/CApplicationFixture.h"

#include "devices/CDetectedDevice.h"
#include "devices/CDeviceProfile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Start = CPropertyPageLoggerSettingsStart;
using Buttons = CPropertyPageLoggerSettingsButtons;
using Report = CPropertyPageLoggerSettingsReport;

// Fixture that gives each test a detected device and a profile image; the pages get pointers to
// both, and the tests read the profile back after a key click or OnApply to see what the page
// wrote.
class SheetPagesTest : public CApplicationFixture
{
protected:
    // These defaults carry into later tests: report language 2 is the second code in the header's
    // list {0, 2}, which the report test sees shown as English, and start delay 3600 and alarm
    // delay 60 are the values the refusal test expects to find untouched.
    void SetUp() override
    {
        m_profile.Header.Version = 1;
        m_profile.Header.BodyVersion = 2;
        m_profile.Body.BodyVersion = 2;
        m_profile.Header.Languages = {0, 2};
        m_profile.Header.ReportFormatSelectable = 1;
        m_profile.Body.StartMode = 0;
        m_profile.Body.StartDelay = 3600;
        m_profile.Body.AlarmDelay = 60;
        m_profile.Body.ButtonActions = 1;
        m_profile.Body.ReportLanguage = 2;
        m_profile.Body.ReportFormat = 1;
        m_profile.Body.ReportRange = 1;
        m_device.SetSerialNumber(L"0001");
    }

    // Looks a page control up by its numeric id and throws when none is found, so a missing
    // control fails the test with its id in the message instead of dereferencing null; the default
    // type QWidget is enough for the enabled-state checks.
    template <typename T = QWidget>
    static T& Child(QWidget& page, int number)
    {
        T* child = FindByNumber<T>(page, number);
        if (child == nullptr)
            throw std::runtime_error("no child " + std::to_string(number));
        return *child;
    }
    // The logger clock as last read, standing still at `time`.
    void SetLoggerClock(CTime time)
    {
        m_device.SetClock([time] { return time; });
        m_device.SetDeviceTime(time);
    }
    // The date and the time of day go into their own editors; the start test shows that applying
    // stores the two combined, since clock + 60 set this way comes back as StartTime clock + 60.
    static void SetStart(Start& page, const QDateTime& start)
    {
        Child<QDateEdit>(page, Start::kStartDate).setDate(start.date());
        Child<QTimeEdit>(page, Start::kStartTimeOfDay).setTime(start.time());
    }

    CDetectedDevice m_device;
    CDeviceProfile m_profile;
};

TEST_F(SheetPagesTest, SpansAreShownInTheirLargestWholeUnit)
{
    struct Case {
        std::uint32_t seconds;
        const char* value;
        const char* unit;
    };
    // Each span is shown in the largest unit that divides it exactly: 7200 is 2 hours, 86400 + 60
    // is 1441 minutes because it is not whole hours, 90 stays in seconds because it is not whole
    // minutes, and 0 and the 32-bit maximum 4294967295 fall back to seconds.
    for (const Case& c : {Case{7200, "2", "Hours"}, Case{90, "90", "Seconds"}, Case{0, "0", "Seconds"},
                          Case{86400 * 3, "3", "Days"}, Case{120, "2", "Minutes"}, Case{86400 + 60, "1441", "Minutes"},
                          Case{4294967295u, "4294967295", "Seconds"}}) {
        SCOPED_TRACE(c.seconds);
        m_profile.Body.StartDelay = c.seconds;
        m_profile.Body.AlarmDelay = c.seconds;
        // A new page for each case, since the edits and unit lists are filled from the profile
        // when the page is built.
        Start page(&m_device, &m_profile);
        EXPECT_EQ(c.value, Child<QLineEdit>(page, Start::kStartDelayEdit).text());
        EXPECT_EQ(c.unit, Child<QComboBox>(page, Start::kStartDelayUnit).currentText());
        EXPECT_EQ(c.value, Child<QLineEdit>(page, Start::kAlarmDelayEdit).text());
        EXPECT_EQ(c.unit, Child<QComboBox>(page, Start::kAlarmDelayUnit).currentText());
        // Applying gives the same span back.
        ASSERT_TRUE(page.OnApply());
        EXPECT_EQ(c.seconds, m_profile.Body.StartDelay);
        EXPECT_EQ(c.seconds, m_profile.Body.AlarmDelay);
    }
}

TEST_F(SheetPagesTest, StartModeEnablesDelayOrTimeAndGoesIntoTheImageAtOnce)
{
    Start page(&m_device, &m_profile);
    // The page is shown so that setFocus takes effect and the key clicks change the list as a
    // user's choice would.
    page.show();
    auto& mode = Child<QComboBox>(page, Start::kStartModeList);
    ASSERT_EQ(3, mode.count());
    for (int chosen : {2, 1, 0}) {
        SCOPED_TRACE(chosen);
        mode.setFocus();
        // One Up or Down at a time until the chosen index is reached; the order 2, 1, 0 passes
        // through every mode, and each change must reach StartMode without any OnApply.
        while (mode.currentIndex() != chosen)
            QTest::keyClick(&mode, chosen < mode.currentIndex() ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(static_cast<std::uint32_t>(chosen), m_profile.Body.StartMode);
        // Mode 2 is the one with a fixed start time: it enables the date and time editors and
        // disables the delay controls, and modes 0 and 1 do the reverse.
        const bool delayed = chosen != 2;
        for (int number : {Start::kStartDelayCaption, Start::kStartDelayEdit, Start::kStartDelayUnit})
            EXPECT_EQ(delayed, Child(page, number).isEnabled()) << number;
        for (int number : {Start::kStartTimeCaption, Start::kStartDate, Start::kStartTimeOfDay})
            EXPECT_EQ(!delayed, Child(page, number).isEnabled()) << number;
    }
    auto& alarm = Child<QComboBox>(page, Start::kAlarmStateList);
    alarm.setFocus();
    // A single Down on the alarm list must set AlarmOn in the image right away, as the start mode
    // list does.
    QTest::keyClick(&alarm, Qt::Key_Down);
    EXPECT_EQ(1u, m_profile.Body.AlarmOn);
}

TEST_F(SheetPagesTest, StartInModeTwoMustLieAMinuteAfterTheLoggerClock)
{
    const CTime clock = QDateTime(QDate(2027, 3, 1), QTime(10, 0, 0)).toSecsSinceEpoch();
    SetLoggerClock(clock);
    m_profile.Body.StartMode = 2;
    Start page(&m_device, &m_profile);

    // 59 seconds after the logger clock is one short of the required minute, so the page refuses
    // with the box and leaves the sentinel 0 in StartTime.
    SetStart(page, QDateTime::fromSecsSinceEpoch(clock + 59));
    Hooks().ExpectBox("Logging start time must be greater than the data logger current time. Please change the "
                      "start time.",
                      QMessageBox::Critical);
    m_profile.Body.StartTime = 0;
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(0, m_profile.Body.StartTime);
    Hooks().VerifyAllUsed();

    // Exactly 60 seconds ahead is accepted, so the bound is inclusive.
    SetStart(page, QDateTime::fromSecsSinceEpoch(clock + 60));
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(clock + 60, m_profile.Body.StartTime);

    // In modes 0 and 1 a start long past is stored without a test.
    for (std::uint32_t mode : {0u, 1u}) {
        m_profile.Body.StartMode = mode;
        SetStart(page, QDateTime::fromSecsSinceEpoch(clock - 86400));
        EXPECT_TRUE(page.OnApply()) << mode;
        EXPECT_EQ(clock - 86400, m_profile.Body.StartTime);
    }
}

TEST_F(SheetPagesTest, UnsetStartTimeShowsTheCurrentTimeAndApplyingStoresIt)
{
    // A StartTime of 0 counts as unset; before and after bracket the page's construction, and
    // since OnApply runs after `after`, the stored value must be the time the page took when
    // built, not the time of applying.
    m_profile.Body.StartTime = 0;
    const CTime before = QDateTime::currentSecsSinceEpoch();
    Start page(&m_device, &m_profile);
    const CTime after = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(page.OnApply());
    EXPECT_GE(m_profile.Body.StartTime, before);
    EXPECT_LE(m_profile.Body.StartTime, after);
}

TEST_F(SheetPagesTest, SpanWithoutUnitOrBeyondThirtyTwoBitsIsRefusedNamingTheField)
{
    struct Case {
        int edit;
        int unit;
        const char* typed;
        int unitIndex;
        const char* box;
    };
    // A unit index of -1 leaves the unit list with no selection; 50000 at index 3 (days, as the
    // 49,710 case shows) is 4,320,000,000 seconds, above the 32-bit maximum, and 4294967296 is
    // 2^32, already one too many as seconds and more so in any larger unit.
    const Case cases[] = {
        {Start::kStartDelayEdit, Start::kStartDelayUnit, "5", -1, "Not specified units for the logging start delay."},
        {Start::kAlarmDelayEdit, Start::kAlarmDelayUnit, "5", -1, "Not specified units for the alarm delay."},
        {Start::kStartDelayEdit, Start::kStartDelayUnit, "50000", 3,
         "The start delay is too long. The largest value is 4294967295 seconds (49710 days)."},
        {Start::kAlarmDelayEdit, Start::kAlarmDelayUnit, "4294967296", 0,
         "The alarm delay is too long. The largest value is 4294967295 seconds (49710 days)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Reset before each page is built, because a refused apply must leave both delays as the
        // page found them.
        m_profile.Body.StartDelay = 3600;
        m_profile.Body.AlarmDelay = 60;
        Start page(&m_device, &m_profile);
        Child<QLineEdit>(page, c.edit).setText(c.typed);
        Child<QComboBox>(page, c.unit).setCurrentIndex(c.unitIndex);
        Hooks().ExpectBox(c.box, QMessageBox::Critical);
        EXPECT_FALSE(page.OnApply());
        Hooks().VerifyAllUsed();
        // Nothing wrapped into the image.
        EXPECT_EQ(3600u, m_profile.Body.StartDelay);
        EXPECT_EQ(60u, m_profile.Body.AlarmDelay);
    }
    // 49,710 days fit.
    Start page(&m_device, &m_profile);
    Child<QLineEdit>(page, Start::kStartDelayEdit).setText("49710");
    Child<QComboBox>(page, Start::kStartDelayUnit).setCurrentIndex(3);
    EXPECT_TRUE(page.OnApply());
    // 49710 × 86400 = 4,294,944,000 seconds, 23,295 under the 32-bit maximum, so the largest whole
    // number of days is accepted.
    EXPECT_EQ(49710u * 86400u, m_profile.Body.StartDelay);
}

TEST_F(SheetPagesTest, StartTimeBeyondTheLoggersDateRangeIsRefused)
{
    m_profile.Body.StartMode = 0;
    const CTime stored = QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    m_profile.Body.StartTime = stored;
    Start page(&m_device, &m_profile);
    auto& date = Child<QDateEdit>(page, Start::kStartDate);
    // The picker offers no day after the last one the logger can carry.
    date.setDate(QDate(2080, 1, 1));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(Start::kLastStartTime).date(), date.date());
    // On that last day, a time after its end in UTC is still refused.
    SetStart(page, QDateTime::fromSecsSinceEpoch(Start::kLastStartTime + 1));
    Hooks().ExpectBox("The logging start time must lie between Fri 2 Jan 1970 03:00:00 and Mon 5 Jun 2079 02:59:59.",
                      QMessageBox::Critical);
    EXPECT_FALSE(page.OnApply());
    Hooks().VerifyAllUsed();
    EXPECT_EQ(stored, m_profile.Body.StartTime);
    SetStart(page, QDateTime::fromSecsSinceEpoch(Start::kLastStartTime));
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(Start::kLastStartTime, m_profile.Body.StartTime);
}

TEST_F(SheetPagesTest, ButtonHintSpellsOutEachFunction)
{
    const QString head = "With this configuration, the following functions are available:\n"
                         "- Select mode when connect to PC (USB flash drive/COM port).\n"
                         "- Indication of the result of transportation and the current state of the data logger.\n";
    struct Case {
        std::uint32_t value;
        int selected;
        QString hint;
    };
    // Values 0 to 3 select the entry of the same index; 4 has no entry, so the list shows no
    // selection and the hint says the functionality is unknown, yet applying writes 4 back
    // unchanged.
    const Case cases[] = {
        {0, 0, head + "Other functions will be locked."},
        {1, 1, head + "- Start logging.\nOther functions will be locked."},
        {2, 2,
         head + "- Start logging.\n- Single Enable/Disable alarm (can enable only one time).\n"
                "Other functions will be locked."},
        {3, 3, head + "- Start logging.\n- Repeated Enable/Disable alarm (without limitation)."},
        {4, -1, "Functionality unknown."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        m_profile.Body.ButtonActions = c.value;
        Buttons page(&m_device, &m_profile);
        EXPECT_EQ(c.selected, Child<QComboBox>(page, Buttons::kActionList).currentIndex());
        EXPECT_EQ(c.hint, Child<QLabel>(page, Buttons::kHintText).text());
        EXPECT_TRUE(page.OnApply());
        EXPECT_EQ(c.value, m_profile.Body.ButtonActions);
    }
    // A choice goes into the image at once and changes the hint.
    m_profile.Body.ButtonActions = 4;
    Buttons page(&m_device, &m_profile);
    auto& list = Child<QComboBox>(page, Buttons::kActionList);
    list.setFocus();
    // From no selection, End jumps to the last entry, index 3, which goes straight into
    // ButtonActions and brings up the hint of value 3.
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(3u, m_profile.Body.ButtonActions);
    EXPECT_EQ(cases[3].hint, Child<QLabel>(page, Buttons::kHintText).text());
}

TEST_F(SheetPagesTest, ReportChoicesFollowTheHeaderAndBodyVersion)
{
    {
        Report page(&m_device, &m_profile);
        auto& language = Child<QComboBox>(page, Report::kLanguageList);
        // The list has one entry per code in Header.Languages, and the body stores the code, not
        // the index: code 2 is the second entry, English, and choosing index 0 stores code 0.
        ASSERT_EQ(2, language.count());
        EXPECT_EQ("Russian", language.itemText(0));
        EXPECT_EQ("English", language.currentText());
        EXPECT_TRUE(language.isEnabled());
        EXPECT_TRUE(Child(page, Report::kFormatList).isEnabled());
        EXPECT_TRUE(Child(page, Report::kRangeList).isEnabled());
        language.setCurrentIndex(0);
        Child<QComboBox>(page, Report::kFormatList).setCurrentIndex(0);
        Child<QComboBox>(page, Report::kRangeList).setCurrentIndex(0);
        ASSERT_TRUE(page.OnApply());
        EXPECT_EQ(0, m_profile.Body.ReportLanguage);
        EXPECT_EQ(0u, m_profile.Body.ReportFormat);
        EXPECT_EQ(0u, m_profile.Body.ReportRange);
    }
    // No language list, no format flag, body version 1: Russian shown disabled, stored values written back as
    // they were, even a range the list cannot name.
    m_profile.Header.Languages.clear();
    m_profile.Header.ReportFormatSelectable = 0;
    m_profile.Header.BodyVersion = 1;
    m_profile.Body.BodyVersion = 1;
    m_profile.Body.ReportLanguage = 7;
    m_profile.Body.ReportFormat = 1;
    m_profile.Body.ReportRange = 5;
    Report page(&m_device, &m_profile);
    auto& language = Child<QComboBox>(page, Report::kLanguageList);
    // With an empty header list, one Russian entry remains, and code 7, which no entry names,
    // still survives OnApply because the disabled lists write back the stored values.
    EXPECT_EQ(1, language.count());
    EXPECT_EQ("Russian", language.currentText());
    EXPECT_FALSE(language.isEnabled());
    EXPECT_FALSE(Child(page, Report::kFormatList).isEnabled());
    EXPECT_FALSE(Child(page, Report::kRangeList).isEnabled());
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(7, m_profile.Body.ReportLanguage);
    EXPECT_EQ(1u, m_profile.Body.ReportFormat);
    EXPECT_EQ(5u, m_profile.Body.ReportRange);
}

TEST_F(SheetPagesTest, ReportListLeftEmptyIsRefusedWithAMessage)
{
    struct Case {
        int list;
        const char* field;
    };
    for (const Case& c : {Case{Report::kLanguageList, "Report Language"}, Case{Report::kFormatList, "Report Format"},
                          Case{Report::kRangeList, "Report Range"}}) {
        SCOPED_TRACE(c.field);
        // One list at a time is cleared to no selection; the body is copied after the page is
        // built, so the check is only that a refused apply changes none of the three report
        // fields.
        Report page(&m_device, &m_profile);
        Child<QComboBox>(page, c.list).setCurrentIndex(-1);
        const CDeviceProfileBody before = m_profile.Body;
        Hooks().ExpectBox(QString("Page 'Report': no value is selected in the field '%1'.").arg(c.field),
                          QMessageBox::Critical);
        EXPECT_FALSE(page.OnApply());
        Hooks().VerifyAllUsed();
        EXPECT_EQ(before.ReportLanguage, m_profile.Body.ReportLanguage);
        EXPECT_EQ(before.ReportFormat, m_profile.Body.ReportFormat);
        EXPECT_EQ(before.ReportRange, m_profile.Body.ReportRange);
    }
}

}  // namespace
