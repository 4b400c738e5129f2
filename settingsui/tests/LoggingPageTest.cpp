// The Logging page of the logger settings sheet, on a settings image read from the complete emulated logger.
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CDialogInputAttestatInfo.h"
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/CPropertyPageLoggerSettingsCommon.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include "devices/CDetectedDevice.h"
#include "devices/CDeviceBatteryInfo.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "devices/CUserInterface.h"
#include "testing/emulator/EmuTime.h"
#include "testing/uifakes/CFakeDocument.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using Page = CPropertyPageLoggerSettingsCommon;

// Fixture that runs the application against the complete emulated logger and shows one Logging
// page on a copy of that logger's settings image. Tests drive the page with clicks and keys and
// queue the expected dialogs and message boxes through Hooks() before the click that opens them.
class LoggingPageTest : public CApplicationFixture
{
protected:
    static CEmulatedLoggers::Options Options()
    {
        CEmulatedLoggers::Options options;
        // The logger clock runs three hours behind computer time, which lets the synchronisation
        // test tell the states before and after apart.
        options.general.clockOffset = -3 * 3600;
        return options;
    }

    void SetUp() override
    {
        // The program folder is in place before StartApplication runs.
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        // A fatal assertion here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(App().IsConnected());
        // The application object made the database; the document is the test's until the program's own exists,
        // so the device domain reaches both through the recording application, which grants every right.
        Application().SetDatabase(App().GetDatabase());
        Application().SetDocument(&m_document);
        CUserInterface::SetApplication(&Application());
        // As the program has done before the sheet opens: the logger is in the database and its settings read.
        m_device = emulated_test::SynchronisedLogger(m_loggers.GeneralPort());
        ASSERT_NE(nullptr, m_device);
        ASSERT_TRUE(CDeviceExchangeService().ReadTime(*m_device));
        // m_profile is a copy. The page reads and edits this copy through the pointer below, so
        // tests see what the page applied by reading m_profile.
        m_profile = *m_device->GetProfile();
        // The page keeps raw pointers to m_device and m_profile. Both members are declared before
        // m_page, so they are destroyed after it.
        m_page = std::make_unique<Page>(m_device.get(), &m_profile);
        m_page->show();
    }

    void TearDown() override
    {
        // The page goes first, while the document and database it may still use are still set.
        m_page.reset();
        Application().SetDocument(nullptr);
        Application().SetDatabase(nullptr);
    }

    // Looks a widget up by its number on the page. A missing widget throws with that number
    // instead of handing back a null reference.
    template <typename T = QWidget>
    T& Child(int number)
    {
        T* child = FindByNumber<T>(*m_page, number);
        if (child == nullptr)
            throw std::runtime_error("no child " + std::to_string(number));
        return *child;
    }
    // Same lookup inside a dialog shown by a hook, so it needs no fixture state and can run in
    // static lambdas.
    template <typename T = QWidget>
    static T& ChildOf(QWidget& dialog, int number)
    {
        T* child = FindByNumber<T>(dialog, number);
        if (child == nullptr)
            throw std::runtime_error("no child " + std::to_string(number));
        return *child;
    }
    void Click(int number) { QTest::mouseClick(&Child<QPushButton>(number), Qt::LeftButton); }
    // Every dialog here has its OK button as child number 1.
    static void ClickOk(QWidget& dialog) { QTest::mouseClick(&ChildOf<QPushButton>(dialog, 1), Qt::LeftButton); }

    // Counts the requests the emulated logger has received, so a test can prove that an action
    // sent nothing.
    std::size_t LoggerRequests()
    {
        return m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Requests().size(); });
    }
    // The label as stored on the emulated logger, not as shown by the page.
    std::string LoggerLabel()
    {
        return m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Label(); });
    }
    // Answers the label dialog with `text` typed into its drop-down and OK.
    void ExpectLabelTyped(const QString& text)
    {
        // The hook runs later, when the dialog opens, so text is captured by value and outlives
        // this call.
        Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [text](QDialog& shown) {
            ChildOf<QComboBox>(shown, CDialogInputLabel::kLabelCombo).setEditText(text);
            ClickOk(shown);
        });
    }
    void ExpectSuccessBox(const QString& text) { Hooks().ExpectBox(text, QMessageBox::Information); }

    CEmulatedLoggers m_loggers{Options()};
    CFakeDocument m_document;
    std::unique_ptr<CDetectedDevice> m_device;
    CDeviceProfile m_profile;
    std::unique_ptr<Page> m_page;
};

// Each case sets the remaining minutes and expects the largest unit that fits, truncated. 1439
// gives 23 h, not 24. 1440 gives 1 d. 4000000000 / 1440 = 2777777.7, shown as 2777777 d, near the
// top of the uint32 range.
TEST_F(LoggingPageTest, RemainingTimeIsShownInItsLargestWholeUnit)
{
    struct Case {
        std::uint32_t minutes;
        const char* shown;
    };
    const std::wstring state = CDeviceProfile::GetLoggerStateName(m_profile.Header.LoggerState);
    for (const Case& c : {Case{59, "59 min"}, Case{0, "0 min"}, Case{60, "1 h"}, Case{1439, "23 h"},
                          Case{1440, "1 d"}, Case{4000000000u, "2777777 d"}}) {
        SCOPED_TRACE(c.minutes);
        m_profile.Header.StateTime = c.minutes;
        m_profile.Body.OperatingTemperature = -5;
        // Sent synchronously, so the label is re-read from m_profile before the check.
        QEvent refresh(CSettingsSheetPage::kRefreshEvent);
        QCoreApplication::sendEvent(m_page.get(), &refresh);
        EXPECT_EQ(QString("Remaining operating time at a temperature of -5 °C: ") + c.shown + "\n"
                      + QString::fromStdWString(state),
                  Child<QLabel>(Page::kStateText).text());
    }
}

TEST_F(LoggingPageTest, TemperatureOutsideTheRangeIsResetAtOnceAndUpdatesTheForecasts)
{
    m_profile.Header.MinTemperature = -20;
    m_profile.Header.MaxTemperature = 60;
    m_page->Refresh();
    auto& edit = Child<QLineEdit>(Page::kTemperatureEdit);
    auto& forecast = Child<QPlainTextEdit>(Page::kLifeAtTemperature);

    struct Case {
        const char* typed;
        const char* box;
        const char* field;
        std::int8_t applied;
    };
    // Out-of-range values are clamped to the limit with an information box. A comma or a dot is
    // accepted as the decimal sign. The applied int8 value drops the fraction toward zero: 12,7
    // gives 12 and -3.9 gives -3.
    const std::vector<Case> cases = {
        {"-35", "The minimum allowable operating temperature of this data logger: -20 °C.", "-20", -20},
        {"65", "The maximum allowable operating temperature of this data logger: 60 °C.", "60", 60},
        {"12,7", nullptr, "12,7", 12},
        {"-3.9", nullptr, "-3.9", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The field is cleared first so that each case's keys start from an empty field.
        edit.clear();
        if (c.box != nullptr)
            ExpectSuccessBox(c.box);
        QTest::keyClicks(&edit, c.typed);
        // The box was due while typing, before OnApply. So the reset happens at once, not on
        // apply.
        Hooks().VerifyAllUsed();
        EXPECT_EQ(c.field, edit.text());
        // The forecast follows the temperature now in the field.
        const float shown = QString(c.field).replace(',', '.').toFloat();
        EXPECT_EQ(QString::fromStdWString(CDeviceBatteryInfo(m_profile.Header)
                                              .GetLifeText(shown, static_cast<float>(m_profile.Body.Period))),
                  forecast.toPlainText());
        // OnApply copies the field into m_profile.Body.OperatingTemperature.
        ASSERT_TRUE(m_page->OnApply());
        EXPECT_EQ(c.applied, m_profile.Body.OperatingTemperature);
    }
}

TEST_F(LoggingPageTest, LabelOfTwentyCharactersIsWrittenAndOneMoreAsksAgain)
{
    // Twenty characters exactly, the stated maximum.
    const QString twenty = "Freezer 7, shelf 2/A";
    ASSERT_EQ(20, twenty.size());
    // Expectations are queued in the order they must occur: the 21-character label, the too-long
    // box, the dialog shown again with 20 characters, then the success box.
    ExpectLabelTyped(twenty + "B");
    Hooks().ExpectBox("Entered label is too long. Maximum length: 20 characters.", QMessageBox::Information);
    ExpectLabelTyped(twenty);
    ExpectSuccessBox("Task 'Write label' completed successfully.");
    Click(Page::kChangeLabelButton);
    EXPECT_EQ(twenty.toStdString(), LoggerLabel());
    EXPECT_EQ(twenty, Child<QLineEdit>(Page::kLabelEdit).text());
    // A written label reaches three places: the logger, the page's field and the device object.
    EXPECT_EQ(twenty.toStdWString(), m_device->GetLabel());
}

// The label is on the logger; bringing the database up to date fails and is reported twice, once to the
// application's reporter and once with the synchronisation's own text.
TEST_F(LoggingPageTest, WrittenLabelWhoseDatabaseSynchronisationFailsIsReported)
{
    // Without a document, bringing the database up to date after the write fails.
    Application().SetDocument(nullptr);
    ExpectLabelTyped("Cold room");
    ExpectSuccessBox("Task 'Write label' completed successfully.");
    Hooks().ExpectBox("Error. Data Logger #0001 is not synchronized with the database.", QMessageBox::Critical);
    Click(Page::kChangeLabelButton);
    EXPECT_EQ("Cold room", LoggerLabel());
    EXPECT_EQ("Cold room", Child<QLineEdit>(Page::kLabelEdit).text());
    // The application's reporter is called exactly once.
    EXPECT_EQ(1, Application().DatabaseErrorReports());
}

TEST_F(LoggingPageTest, UnchangedOrDeclinedEmptyLabelWritesNothing)
{
    const std::string before = LoggerLabel();
    const std::size_t requests = LoggerRequests();
    // First click: the current label typed again, which must not be written.
    ExpectLabelTyped(QString::fromStdWString(m_device->GetLabel()));
    Click(Page::kChangeLabelButton);

    ExpectLabelTyped("");
    // Second click: an empty label asks for confirmation. Answering No shows the label dialog
    // again, and rejecting it ends the attempt.
    Hooks().ExpectBox("Are you sure you want to delete the label?", QMessageBox::Question, QMessageBox::No);
    Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [](QDialog& shown) { shown.reject(); });
    Click(Page::kChangeLabelButton);

    // Neither path sent any request to the logger.
    EXPECT_EQ(requests, LoggerRequests());
    EXPECT_EQ(before, LoggerLabel());
}

TEST_F(LoggingPageTest, CertificateNumberIsLimitedToTwelveCharactersUpToHeaderVersionOne)
{
    struct Case {
        std::uint8_t version;
        bool limited;
    };
    // Header versions 0 and 1 are limited by the dialog itself. Version 2 passes the dialog and
    // fails on the logger.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(int{c.version});
        m_profile.Header.Version = c.version;
        // The hook captures c by reference. This holds because the click that runs it happens
        // within the same loop iteration.
        Hooks().ExpectDialog(CDialogInputAttestatInfo::kDialogId, [&](QDialog& shown) {
            auto& number = ChildOf<QLineEdit>(shown, CDialogInputAttestatInfo::kNumberEdit);
            EXPECT_EQ(QString::fromStdWString(m_profile.GetCertificateNumber()), number.text());
            // Fourteen characters, two over the 12-character limit.
            number.setText("CERT-2026-0042");
            if (c.limited)
                Hooks().ExpectBox("Entered protocol number is too long. Maximum length of protocol number is 12 "
                                  "characters.",
                                  QMessageBox::Information);
            else {
                // The dialog lets the number through; this logger's own image refuses it, and the page asks again.
                Hooks().ExpectBox("Execution of the task 'Write information about the protocol certification' has "
                                  "failed: The length of the protocol number exceeds the maximum (12 characters).",
                                  QMessageBox::Critical);
                // The page opens the dialog again after the failure. Rejecting it ends the loop.
                Hooks().ExpectDialog(CDialogInputAttestatInfo::kDialogId, [](QDialog& again) { again.reject(); });
            }
            ClickOk(shown);
            // A limited number keeps the dialog open after OK. An accepted one closes it.
            EXPECT_EQ(c.limited, shown.isVisible());
        });
        Click(Page::kCertificateButton);
        // Each version must have used all of its queued boxes and dialogs before the next one is
        // set up.
        Hooks().VerifyAllUsed();
    }
}

TEST_F(LoggingPageTest, NewCertificateIsWrittenAndShown)
{
    // Version 1 applies the 12-character limit, which the 9-character number fits.
    m_profile.Header.Version = 1;
    Hooks().ExpectDialog(CDialogInputAttestatInfo::kDialogId, [](QDialog& shown) {
        ChildOf<QLineEdit>(shown, CDialogInputAttestatInfo::kNumberEdit).setText("CERT-0042");
        ClickOk(shown);
    });
    ExpectSuccessBox("Task 'Write information about the protocol certification' completed successfully.");
    Click(Page::kCertificateButton);
    EXPECT_EQ(L"CERT-0042", m_profile.GetCertificateNumber());
    EXPECT_TRUE(Child<QLineEdit>(Page::kCertificateEdit).text().startsWith("Verification #CERT-0042, valid until"))
        << Child<QLineEdit>(Page::kCertificateEdit).text().toStdString();
}

TEST_F(LoggingPageTest, SynchronizeAsksAndYesSetsTheLoggerClock)
{
    // The absolute gap in seconds between the emulated clock, taken as UTC, and computer time.
    const auto loggerOffset = [this] {
        return std::llabs(static_cast<long long>(
            m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { return EmuUtcOf(logger.Clock()); })
            - std::time(nullptr)));
    };
    // The three-hour offset, minus five seconds of slack.
    ASSERT_GT(loggerOffset(), 3 * 3600 - 5);
    Hooks().ExpectBox("Synchronize data logger time with computer time?", QMessageBox::Question, QMessageBox::No);
    Click(Page::kSynchronizeButton);
    // Answering No leaves the clock alone.
    EXPECT_GT(loggerOffset(), 3 * 3600 - 5);

    Hooks().ExpectBox("Synchronize data logger time with computer time?", QMessageBox::Question, QMessageBox::Yes);
    ExpectSuccessBox("Task 'Time synchronization' completed successfully.");
    Click(Page::kSynchronizeButton);
    // After Yes, the clock is within two seconds of computer time.
    EXPECT_LE(loggerOffset(), 2);
}

TEST_F(LoggingPageTest, ChosenPeriodAndModeGoIntoTheImage)
{
    Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [](QDialog& shown) {
        auto& list = ChildOf<QComboBox>(shown, CDialogInputArchPeriod::kPeriodList);
        list.setCurrentIndex(list.findText("10 minutes"));
        // setCurrentIndex does not emit activated, which Qt sends only for a user choice, so the
        // signal is emitted by hand to reach the dialog's handler.
        emit list.activated(list.currentIndex());
        ChildOf<QLineEdit>(shown, CDialogInputArchPeriod::kTemperatureEdit).setText("7,5");
        ClickOk(shown);
    });
    Click(Page::kChangePeriodButton);
    EXPECT_EQ(1200, m_profile.Body.Period);
    EXPECT_EQ("10 minutes", Child<QLineEdit>(Page::kPeriodEdit).text());
    EXPECT_EQ("When logging period is 10 minutes", Child<QGroupBox>(Page::kPeriodGroup).title());
    // The 7,5 typed with a comma is shown back with a dot.
    EXPECT_EQ("7.5", Child<QLineEdit>(Page::kTemperatureEdit).text());
    EXPECT_EQ(QString::fromStdWString(
                  CDeviceArchiveInfo(1200, m_profile.Header.ArchiveCapacity, 2, 7200).GetFillTimeText()),
              Child<QLineEdit>(Page::kFillTime).text());

    auto& mode = Child<QComboBox>(Page::kLoggingModeList);
    // The mode that is not current. Down moves from 0 to 1 and Up moves from 1 to 0. Either change
    // must reach m_profile at once, without OnApply.
    const std::uint32_t other = m_profile.Body.ArchiveMode == 0 ? 1 : 0;
    mode.setFocus();
    QTest::keyClick(&mode, other == 1 ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(other, m_profile.Body.ArchiveMode);
}

TEST_F(LoggingPageTest, ClockAdvancesWhileShownAndItsTimerGoesWithThePage)
{
    auto& clock = Child<QLineEdit>(Page::kClockEdit);
    const QString first = clock.text();
    EXPECT_FALSE(first.isEmpty());
    // The page owns exactly one timer, ticking every 1000 ms. The clock text must change within 30
    // seconds.
    const QList<QTimer*> timers = m_page->findChildren<QTimer*>();
    ASSERT_EQ(1, timers.size());
    EXPECT_TRUE(timers.front()->isActive());
    EXPECT_EQ(1000, timers.front()->interval());
    EXPECT_TRUE(QTest::qWaitFor([&] { return clock.text() != first; }, 30000));

    // QPointer turns null once the timer is deleted, which proves the page destroys it.
    QPointer<QTimer> timer = timers.front();
    m_page.reset();
    EXPECT_TRUE(timer.isNull());
}

TEST_F(LoggingPageTest, PageAtItsMinimumSizeAndLarger)
{
    // The minimum size is checked before any layout checks run.
    EXPECT_EQ(QSize(400, 460), m_page->minimumSize());
    m_page->resize(400, 460);
    QCoreApplication::processEvents();
    ExpectNoMissingTexts(*m_page);
    EXPECT_EQ(QString::fromStdWString(m_device->GetLabel()), Child<QLineEdit>(Page::kLabelEdit).text());
    EXPECT_FALSE(Child<QLineEdit>(Page::kPeriodEdit).text().isEmpty());
    EXPECT_FALSE(Child<QLineEdit>(Page::kFillTime).text().isEmpty());
    EXPECT_TRUE(Child<QPlainTextEdit>(Page::kBatteryLife).toPlainText().contains("At the temperature 25 °C"));
    Screenshot(*m_page, "settingsui/logging-page-minimum");

    // Geometries at the minimum size, to compare after the resize.
    const QRect group = Child(Page::kStateGroup).geometry();
    const QRect button = Child(Page::kSynchronizeButton).geometry();
    const QRect fill = Child(Page::kFillTime).geometry();
    m_page->resize(640, 560);
    QCoreApplication::processEvents();
    // 640 - 400 = 240. Each group keeps its left edge and grows by exactly the added width.
    for (int number : {Page::kStateGroup, Page::kSettingsGroup, Page::kPeriodGroup}) {
        SCOPED_TRACE(number);
        const QRect now = Child(number).geometry();
        EXPECT_EQ(now.top(), Child(number).geometry().top());
        EXPECT_EQ(group.left(), now.left());
        EXPECT_EQ(group.width() + 240, now.width());
    }
    EXPECT_EQ(group.top(), Child(Page::kStateGroup).geometry().top());
    // The synchronise button moves right by 240 without resizing. The fill-time field stretches by
    // 240.
    EXPECT_EQ(button.translated(240, 0), Child(Page::kSynchronizeButton).geometry());
    EXPECT_EQ(fill.adjusted(0, 0, 240, 0), Child(Page::kFillTime).geometry());
    Screenshot(*m_page, "settingsui/logging-page-larger");
    EXPECT_TRUE(TextsFit(*m_page));
}

}  // namespace
