// The KX5 settings sheet with its Logging and Delayed Start pages, against the complete emulated KX5 and the
// application's embedded database, and the two pages on a record of their own.
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/CDialogKX5Settings.h"
#include "settingsui/CPropertyPageKX5SettingsChannel.h"
#include "settingsui/CPropertyPageKX5SettingsCommon.h"
#include "settingsui/CPropertyPageKX5SettingsStart.h"
#include "settingsui/CPropertyPageLoggerSettingsStart.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "settingsui/tests/KX5PageTestSupport.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include "app/shell/CDialogOpeners.h"
#include "app/shell/CKelvaroApp.h"
#include "app/document/CKelvaroDoc.h"
#include "app/document/CUpdateHint.h"
#include "comm/DevDateTime.h"
#include "database/CdbLoggers.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDocumentServices.h"
#include "devices/CDeviceArchiveInfo.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CKX5Info.h"
#include "devices/CUserInterface.h"
#include "foundation/ResourceStrings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Sheet = CDialogKX5Settings;
using Common = CPropertyPageKX5SettingsCommon;
using Start = CPropertyPageKX5SettingsStart;

// Matches the root itself first when its object name is the number. Otherwise it searches the
// children by that name, and it throws std::runtime_error when neither matches.
template <typename T = QWidget>
T& Child(QWidget& root, int number)
{
    T* child = root.objectName() == QString::number(number) ? qobject_cast<T*>(&root) : nullptr;
    if (child == nullptr)
        child = root.findChild<T*>(QString::number(number));
    if (child == nullptr)
        throw std::runtime_error("no child " + std::to_string(number));
    return *child;
}

// A real mouse click, so the button's clicked handlers run as they would for a user.
void Click(QWidget& root, int number)
{
    QTest::mouseClick(&Child<QPushButton>(root, number), Qt::LeftButton);
}

// Tab captions in tab order, as the sheet built them.
QStringList TabTexts(QWidget& sheet)
{
    auto& tabs = Child<QTabWidget>(sheet, Sheet::kTabs);
    QStringList texts;
    for (int i = 0; i < tabs.count(); ++i)
        texts << tabs.tabText(i);
    return texts;
}

// The two pages on a record of their own; no logger behind them.
class KX5PagesTest : public CApplicationFixture
{
protected:
    // Each test starts from a record with period 120 and an archive size of 8 * 4096. Tests
    // compare against 120 to show that nothing was applied.
    void SetUp() override
    {
        m_logger.Info().Period = 120;
        m_logger.Info().ArchiveSize = 8 * 4096;
    }
    // Joins the date edit and the time-of-day edit into the single local time the page shows.
    static QDateTime Shown(Start& page)
    {
        return QDateTime(Child<QDateEdit>(page, Start::kStartDate).date(),
                         Child<QTimeEdit>(page, Start::kStartTimeOfDay).time());
    }
    // Writes a local time into both edits, as a user picking a date and a time would.
    static void SetShown(Start& page, const QDateTime& time)
    {
        Child<QDateEdit>(page, Start::kStartDate).setDate(time.date());
        Child<QTimeEdit>(page, Start::kStartTimeOfDay).setTime(time.time());
    }

    // A new fixture, and so a new logger record with three channels and every flag clear, is made
    // for each test.
    CKX5TestLogger m_logger;
};

// The period dialog must offer 60 to 14400 only. A choice changes the page's period and fill-time
// texts, but reaches the record only on OnApply, and then with PeriodChanged as its only flag.
TEST_F(KX5PagesTest, ThePeriodDialogOffersOnlyWhatAKX5TakesAndTheChoiceWaitsForApply)
{
    Common page(m_logger.Device());
    const QString fillBefore = Child<QLineEdit>(page, Common::kFillTime).text();
    std::vector<std::uint32_t> offered;
    // Records the data of every offered item, then picks 14400 and emits activated so the dialog's
    // handler runs as on a user's pick.
    Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [&offered](QDialog& dialog) {
        auto& periods = Child<QComboBox>(dialog, CDialogInputArchPeriod::kPeriodList);
        for (int i = 0; i < periods.count(); ++i)
            offered.push_back(periods.itemData(i).toUInt());
        periods.setCurrentIndex(periods.findData(14400u));
        emit periods.activated(periods.currentIndex());
        Click(dialog, 1);
    });
    Click(page, Common::kChangePeriodButton);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(60u, offered.front());
    EXPECT_EQ(14400u, offered.back());
    // The expected texts come from an archive info built with the chosen period, so the page must
    // compute the same texts from 14400.
    const CDeviceArchiveInfo chosen(14400, 4096, 2, 7200);
    EXPECT_EQ(QString::fromStdWString(chosen.GetPeriodText()), Child<QLineEdit>(page, Common::kPeriodEdit).text());
    EXPECT_EQ(QString::fromStdWString(chosen.GetFillTimeText()), Child<QLineEdit>(page, Common::kFillTime).text());
    EXPECT_NE(fillBefore, Child<QLineEdit>(page, Common::kFillTime).text());
    // Before OnApply the record keeps period 120 and no flag is raised.
    EXPECT_EQ(120, m_logger.Info().Period);
    EXPECT_FALSE(m_logger.AnyFlag());

    // A refresh, as after "Read", drops the choice; applied, it reaches the record with its flag alone.
    page.OnSettingsRefresh();
    // After the refresh the earlier choice is gone, so this OnApply changes nothing.
    EXPECT_TRUE(page.OnApply());
    EXPECT_FALSE(m_logger.AnyFlag());
    Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [](QDialog& dialog) {
        auto& periods = Child<QComboBox>(dialog, CDialogInputArchPeriod::kPeriodList);
        periods.setCurrentIndex(periods.findData(240u));
        emit periods.activated(periods.currentIndex());
        Click(dialog, 1);
    });
    Click(page, Common::kChangePeriodButton);
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(240, m_logger.Info().Period);
    EXPECT_TRUE(m_logger.Info().PeriodChanged);
    // Clearing the flag by hand and applying again must raise nothing, because the page no longer
    // sees a difference from the record.
    m_logger.Info().PeriodChanged = false;
    EXPECT_TRUE(page.OnApply());
    EXPECT_FALSE(m_logger.AnyFlag());
}

// A page for a record with no start shows the current time. Its first OnApply stores exactly that
// time with DelayedStartChanged raised.
TEST_F(KX5PagesTest, AnUnsetStartShowsNowAndIsStoredOnceWithItsFlag)
{
    // One second earlier, so a shown time cut to whole seconds still compares as not before it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    Start page(m_logger.Device());
    const QDateTime shown = Shown(page);
    EXPECT_LE(before, shown);
    EXPECT_LE(shown, QDateTime::currentDateTime());
    ASSERT_TRUE(page.OnApply());
    EXPECT_TRUE(m_logger.Info().DelayedStartChanged);
    EXPECT_EQ(LocalTimeToDevDateTime(shown.toSecsSinceEpoch()), m_logger.Info().DelayedStart);

    // The shown time applied again, by the same page or a new one, raises no flag.
    m_logger.ClearFlags();
    ASSERT_TRUE(page.OnApply());
    // A new page reads the stored start back and shows the same second, so its OnApply also raises
    // no flag.
    Start again(m_logger.Device());
    EXPECT_EQ(shown.toSecsSinceEpoch(), Shown(again).toSecsSinceEpoch());
    ASSERT_TRUE(again.OnApply());
    EXPECT_FALSE(m_logger.AnyFlag());
}

// For each picked time the stored start must lie within an hour of the pick. Reading it back must
// show the converted time, and applying that unchanged must raise no flag.
TEST_F(KX5PagesTest, DaylightSavingChangesRoundTripAsTheLocalTimeConversionGivesThem)
{
    struct Case {
        const char* name;
        QDateTime picked;
    };
    for (const Case& c : {Case{"skipped hour", QDateTime(QDate(2024, 3, 31), QTime(3, 30))},
                          Case{"repeated hour", QDateTime(QDate(2024, 10, 27), QTime(3, 30))}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty start and clear flags, with a new page.
        m_logger.Info().DelayedStart = {};
        m_logger.ClearFlags();
        Start page(m_logger.Device());
        SetShown(page, c.picked);
        ASSERT_TRUE(page.OnApply());
        EXPECT_TRUE(m_logger.Info().DelayedStartChanged);
        const CTime stored = DevDateTimeToLocalTime(m_logger.Info().DelayedStart);
        const QDateTime converted = QDateTime::fromSecsSinceEpoch(stored);
        // Within an hour of the picked time, whichever way the system resolved it.
        EXPECT_LE(std::llabs(stored - c.picked.toSecsSinceEpoch()), 3600) << stored;
        // The refresh shows the stored value as converted, which can differ from what was typed.
        page.OnSettingsRefresh();
        EXPECT_EQ(converted.date(), Shown(page).date());
        EXPECT_EQ(converted.time().toString(), Shown(page).time().toString());
        m_logger.ClearFlags();
        ASSERT_TRUE(page.OnApply());
        EXPECT_FALSE(m_logger.Info().DelayedStartChanged);
        EXPECT_EQ(stored, DevDateTimeToLocalTime(m_logger.Info().DelayedStart));
        // The picked time again, as a user who did not read the page back would enter it.
        SetShown(page, c.picked);
        ASSERT_TRUE(page.OnApply());
        // Checked only when the conversion kept the picked time of day. Where the system moved it,
        // typing the pick again is a real change.
        if (converted.time() == c.picked.time()) {
            EXPECT_FALSE(m_logger.Info().DelayedStartChanged);
        }
    }
}

// The date edit stops at the date of kLastStartTime. A start of 23:00 on that date lies after the
// latest time the message names, so OnApply refuses with a critical box and leaves the record
// alone.
TEST_F(KX5PagesTest, AStartBeyondTheLoggersDatesIsRefusedAndThePickerStopsAtThem)
{
    const DevDateTime kept = LocalTimeToDevDateTime(QDateTime(QDate(2030, 1, 2), QTime(8, 0)).toSecsSinceEpoch());
    m_logger.Info().DelayedStart = kept;
    Start page(m_logger.Device());
    auto& date = Child<QDateEdit>(page, Start::kStartDate);
    // 2080 lies past the maximum date, so the edit keeps a date before it.
    date.setDate(QDate(2080, 1, 1));
    EXPECT_LT(date.date(), QDate(2080, 1, 1));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(CPropertyPageLoggerSettingsStart::kLastStartTime).date(),
              date.maximumDate());
    Child<QTimeEdit>(page, Start::kStartTimeOfDay).setTime(QTime(23, 0));
    Hooks().ExpectBox("The delayed start must lie between Fri 2 Jan 1970 03:00:00 and Mon 5 Jun 2079 02:59:59, the "
                      "times the data logger can keep.",
                      QMessageBox::Critical);
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(kept, m_logger.Info().DelayedStart);
    EXPECT_FALSE(m_logger.AnyFlag());
}

// The sheet against the emulated KX5, its database twin synchronised with its logical parameters.
class KX5SettingsSheetTest : public CApplicationFixture
{
protected:
    // Writes the program folder with the emulated loggers before the application starts. It then
    // opens the database, gets the logger on the KX5 port with its database twin synchronised, and
    // reads its time.
    void SetUp() override
    {
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        m_device = emulated_test::SynchronisedLogger(m_loggers.KX5Port());
        ASSERT_NE(nullptr, m_device);
        ASSERT_TRUE(m_device->IsKX5());
        ASSERT_TRUE(CDeviceExchangeService().ReadTime(*m_device));
    }
    // The sheet goes first, while the openers it may use are still registered.
    void TearDown() override
    {
        m_sheet.reset();
        CDialogOpeners::Clear();
    }

    // Replaces any earlier sheet. OnInitDialog runs before show(), so the pages exist before the
    // sheet appears.
    Sheet& OpenSheet()
    {
        m_sheet = std::make_unique<Sheet>(m_device.get());
        m_sheet->OnInitDialog();
        m_sheet->show();
        return *m_sheet;
    }
    // Adds a user with code "code" and allows each listed action by its key, so login and rights
    // queries find the user.
    std::int32_t AddUser(const std::wstring& name, std::initializer_list<const wchar_t*> rights)
    {
        CdbLoggers& db = *App().GetDatabase();
        const std::int32_t id = db.AddUser(CDBUserDescr(name), L"code");
        EXPECT_NE(id, 0);
        for (const wchar_t* key : rights)
            EXPECT_TRUE(db.AllowAction(id, App().FindActionDescr(key).m_id));
        return id;
    }
    // Builds, for elements 0 to 2 of "aValue", the caption a channel tab should carry. This is the
    // logic's show text, or "Unknown parameter" when no logic is found and the id is 0.
    QStringList ChannelCaptions()
    {
        QStringList captions;
        for (int n = 0; n < 3; ++n) {
            const CDeviceLogic logic = m_device->m_device->FindLogicByVariableName(L"aValue", n);
            captions << (logic.m_id == 0 ? QStringLiteral("Unknown parameter")
                                         : QString::fromStdWString(logic.m_showText));
        }
        return captions;
    }
    // Names of the variables written to the emulated KX5, in order. Tests drop the first
    // writesBefore entries to keep only one Apply's writes.
    std::vector<std::string> Written()
    {
        return m_loggers.WithKX5([](CEmuCompleteKX5& logger) { return logger.VariablesWritten(); });
    }
    std::size_t RequestCount()
    {
        return m_loggers.WithKX5([](CEmuCompleteKX5& logger) { return logger.Requests().size(); });
    }
    // Selects the Logging tab, then answers the period dialog by picking the entry whose data is
    // the period and pressing OK.
    void ChoosePeriod(std::uint32_t period)
    {
        Child<QTabWidget>(*m_sheet, Sheet::kTabs).setCurrentIndex(0);
        Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [period](QDialog& dialog) {
            auto& periods = Child<QComboBox>(dialog, CDialogInputArchPeriod::kPeriodList);
            periods.setCurrentIndex(periods.findData(period));
            emit periods.activated(periods.currentIndex());
            Click(dialog, 1);
        });
        Click(*m_sheet, Common::kChangePeriodButton);
    }

    // m_sheet is declared last, so it is destroyed before the device its pages read.
    CEmulatedLoggers m_loggers;
    std::unique_ptr<CDetectedDevice> m_device;
    std::unique_ptr<Sheet> m_sheet;
};

}  // namespace

// Without a login, or with LOGIN alone, the sheet shows Logging, one tab per channel and Delayed
// Start. A user who also has FACTORY adds Factory Settings.
TEST_F(KX5SettingsSheetTest, ThePagesFollowTheLogicalParametersAndTheFactoryRight)
{
    AddUser(L"Koval", {L"LOGIN"});
    AddUser(L"Melnyk", {L"LOGIN", L"FACTORY"});
    const QStringList captions = ChannelCaptions();
    EXPECT_FALSE(captions.contains("Unknown parameter")) << captions.join(", ").toStdString();
    const QStringList plain = QStringList{"Logging"} + captions + QStringList{"Delayed Start"};
    struct Case {
        const wchar_t* user;
        QStringList tabs;
    };
    for (const Case& c : {Case{nullptr, plain}, Case{L"Koval", plain},
                          Case{L"Melnyk", plain + QStringList{"Factory Settings"}}}) {
        SCOPED_TRACE(c.user == nullptr ? "nobody" : QString::fromWCharArray(c.user).toStdString());
        if (c.user != nullptr) {
            // Logged out first, so each case runs as exactly one user.
            App().OnUserLogout();
            ASSERT_TRUE(LogInAs(c.user));
        }
        OpenSheet();
        EXPECT_EQ(c.tabs, TabTexts(*m_sheet));
        EXPECT_EQ("Settings of KX5 Data Logger #K0001", m_sheet->windowTitle());
    }

    // A parameter missing for one element, then none loaded at all.
    m_device->m_device->m_logic.remove_if([](const CDeviceLogic& logic) {
        // Drops element 1 of "aValue", so the second channel tab, at index 2, falls back to
        // "Unknown parameter".
        return logic.m_variable.m_varName == L"aValue" && logic.m_devVarIndex == 1;
    });
    OpenSheet();
    EXPECT_EQ("Unknown parameter", TabTexts(*m_sheet).at(2));
    // With no logic and no database only the Logging and Delayed Start tabs remain. The
    // application is switched back to App() at the end.
    m_device->m_device->ClearLogic();
    Application().SetDatabase(nullptr);
    CUserInterface::SetApplication(&Application());
    OpenSheet();
    EXPECT_EQ((QStringList{"Logging", "Delayed Start"}), TabTexts(*m_sheet));
    CUserInterface::SetApplication(&App());
}

// With the connection closed, the rights query fails even for root. The sheet omits Factory
// Settings, and the log gains exactly one line with the resource text.
TEST_F(KX5SettingsSheetTest, AFailedRightsQueryIsReportedAndShowsNoFactoryPage)
{
    ASSERT_TRUE(LogInAs(L"root"));
    const std::wstring text = LoadResourceString(45005);
    // Built character by character from the wide resource text, to match the text as it appears in
    // the log file.
    const std::string reported(text.begin(), text.end());
    const std::size_t before = CountLogFile(reported);
    App().GetDatabase()->GetConnection().Close();
    OpenSheet();
    EXPECT_EQ(QStringList{"Logging"} + ChannelCaptions() + QStringList{"Delayed Start"}, TabTexts(*m_sheet));
    EXPECT_EQ(before + 1, CountLogFile(reported));
}

// Applying a freshly read sheet writes only Low and High. The twelve listed variables keep their
// bytes, and no ERROR line is logged.
TEST_F(KX5SettingsSheetTest, AsTheLoggerComesFromTheFactoryEveryPageAppliesUnchanged)
{
    ASSERT_TRUE(LogInAs(L"root"));
    OpenSheet();
    EXPECT_EQ((QStringList{"Logging"} + ChannelCaptions() + QStringList{"Delayed Start", "Factory Settings"}),
              TabTexts(*m_sheet));
    const auto parameters = [this] {
        return m_loggers.WithKX5([](CEmuCompleteKX5& logger) {
            std::vector<std::vector<std::uint8_t>> values;
            for (const char* name : {"arch_Period", "SensType", "HalfSecPlus", "Channels", "ScaleUnits", "kV", "dV",
                                     "Low", "High", "MinScale", "MaxScale", "arch_Starting"})
                values.push_back(logger.Value(name));
            return values;
        });
    };
    const auto before = parameters();
    const std::size_t writesBefore = Written().size();
    // Counted before the click, so only errors from this Apply would change the count.
    const std::size_t errorsBefore = CountLogFile("  ERROR: ");
    Hooks().ExpectBox("The settings of the data logger #K0001 are successfully applied.", QMessageBox::Information);
    Click(*m_sheet, Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    // Only the limits, which every Apply sends, are written; the logger holds what it held.
    std::vector<std::string> written = Written();
    // Keeps only the writes made by this Apply.
    written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(writesBefore));
    EXPECT_EQ((std::vector<std::string>{"Low", "High"}), written);
    EXPECT_EQ(before, parameters());
    EXPECT_EQ(errorsBefore, CountLogFile("  ERROR: "));
}

// Making the logger the document's current device lets the test see the data-reset hint sent after
// Apply.
TEST_F(KX5SettingsSheetTest, ApplyWritesTheFlaggedParametersAndHandsTheReadBackToTheLogger)
{
    ASSERT_TRUE(LogInAs(L"root"));
    CKelvaroDoc& document = *App().GetCurrentDocument();
    ASSERT_TRUE(document.SetCurrentDevice(m_device->m_device));
    QObject context;
    std::vector<std::pair<std::uint32_t, CDevice*>> hints;
    // The connection is tied to context, so it ends when the test's context object goes.
    QObject::connect(&document, &CKelvaroDoc::UpdateHint, &context,
                     [&hints](const CUpdateHint& hint) { hints.emplace_back(hint.Number(), hint.Device()); });
    OpenSheet();
    ChoosePeriod(240);
    EXPECT_EQ(120, m_device->GetKX5Info()->Period) << "nothing reaches the logger before Apply";
    const std::size_t writesBefore = Written().size();
    Hooks().ExpectBox("The settings of the data logger #K0001 are successfully applied.", QMessageBox::Information);
    Click(*m_sheet, Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    std::vector<std::string> written = Written();
    written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(writesBefore));
    // The period, and the limits, which every Apply sends.
    EXPECT_EQ((std::vector<std::string>{"arch_Period", "Low", "High"}), written);
    EXPECT_EQ(240, m_loggers.WithKX5([](CEmuCompleteKX5& logger) { return logger.Period(); }));
    const CKX5Info& connected = *m_device->GetKX5Info();
    EXPECT_EQ(240, connected.Period);
    // Copies the connected record into a test logger to reuse AnyFlag, which shows that the
    // read-back left no flag raised.
    CKX5TestLogger flags;
    flags.Info() = connected;
    EXPECT_FALSE(flags.AnyFlag());
    // The views of the document's current logger are told its data changed.
    EXPECT_NE(hints.end(), std::find(hints.begin(), hints.end(),
                                     std::make_pair(CDocumentServices::kHintCurrentDataReset, m_device->m_device)));
}

// A silent logger fails the first Apply but keeps PeriodChanged in the sheet's copy. The next
// Apply writes the period again even though the sensor-type read after the write gets no reply.
TEST_F(KX5SettingsSheetTest, AFailedWriteOrSensorReadLeavesTheLoggerAndKeepsTheFlagsForTheNextApply)
{
    ASSERT_TRUE(LogInAs(L"root"));
    OpenSheet();
    ChoosePeriod(240);

    // The logger does not answer: nothing changes but the copy's flags stay.
    CEmulatedLoggers::SilenceAfter(m_loggers.KX5Emulator(), 0);
    Hooks().ExpectBox("Error: Execution of the task 'Write logging period' has failed: Error while reading: No "
                      "response. when applying the settings of the data logger #K0001",
                      QMessageBox::Critical);
    Click(*m_sheet, Sheet::kApplyButton);
    m_loggers.KX5Emulator().ClearFaults();
    Hooks().VerifyAllUsed();
    EXPECT_EQ(120, m_device->GetKX5Info()->Period);
    // The sheet's copy still holds the flag, so the next Apply writes the period again.
    EXPECT_TRUE(m_sheet->Copy().GetKX5Info()->PeriodChanged);

    // The write goes through, the sensor-type read after it does not.
    const std::size_t before = RequestCount();
    {
        // A trial write from a copy of the sheet's copy counts how many requests a successful
        // write takes. Silencing the emulator after that many then lets the write through and
        // fails only the sensor-type read that follows.
        CDetectedDevice trial(m_sheet->Copy());
        Hooks().ExpectBox("The settings of the data logger #K0001 are successfully applied.",
                          QMessageBox::Information);
        ASSERT_TRUE(CDeviceExchangeService().WriteKX5Settings(trial));
        Hooks().VerifyAllUsed();
    }
    const std::size_t writeReplies = RequestCount() - before;
    CEmulatedLoggers::SilenceAfter(m_loggers.KX5Emulator(), writeReplies);
    // Counted after the trial, so only the sheet's Apply writes are compared.
    const std::size_t writesBefore = Written().size();
    Hooks().ExpectBox("The settings of the data logger #K0001 are successfully applied.", QMessageBox::Information);
    Hooks().ExpectBox("Execution of the task 'Read type of sensors' has failed: Error while reading: No response.",
                      QMessageBox::Critical);
    Click(*m_sheet, Sheet::kApplyButton);
    m_loggers.KX5Emulator().ClearFaults();
    Hooks().VerifyAllUsed();
    // The connected record keeps 120, since the read after the write failed.
    EXPECT_EQ(120, m_device->GetKX5Info()->Period);
    // The parameter the first Apply left flagged, written once more.
    std::vector<std::string> written = Written();
    written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(writesBefore));
    EXPECT_EQ((std::vector<std::string>{"arch_Period", "Low", "High"}), written);
}

TEST_F(KX5SettingsSheetTest, SynchronizeSetsTheClockAtOnceAndTheLabelLoopWritesTwentyCharacters)
{
    ASSERT_TRUE(LogInAs(L"root"));
    OpenSheet();
    // Sets a clock on the emulator far from the current time, so a successful synchronisation is
    // visible.
    const DevDateTime wrong{40000, 0};
    m_loggers.WithKX5([&wrong](CEmuCompleteKX5& logger) { logger.SetClock(wrong); });
    Hooks().ExpectBox("Task 'Time synchronization' completed successfully.", QMessageBox::Information);
    Click(*m_sheet, Common::kSynchronizeButton);
    Hooks().VerifyAllUsed();
    const DevDateTime clock = m_loggers.WithKX5([](CEmuCompleteKX5& logger) { return logger.Clock(); });
    // The logger's day must lie within one day of today's local day after converting.
    EXPECT_NEAR(double(LocalTimeToDevDateTime(std::time(nullptr)).day), double(clock.day), 1.0);

    const QString twenty = "Cold room, shelf 20c";
    ASSERT_EQ(20, twenty.size());
    // The first answer has 21 characters and is refused with a box. The sheet opens the dialog
    // again, and the exactly twenty-character label is then written.
    Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [](QDialog& dialog) {
        Child<QComboBox>(dialog, CDialogInputLabel::kLabelCombo).setEditText("Cold room, shelf 21cc");
        Click(dialog, 1);
    });
    Hooks().ExpectBox("Entered label is too long. Maximum length: 20 characters.", QMessageBox::Information);
    Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [&twenty](QDialog& dialog) {
        Child<QComboBox>(dialog, CDialogInputLabel::kLabelCombo).setEditText(twenty);
        Click(dialog, 1);
    });
    Hooks().ExpectBox("Task 'Write label' completed successfully.", QMessageBox::Information);
    Click(*m_sheet, Common::kChangeLabelButton);
    Hooks().VerifyAllUsed();
    EXPECT_EQ(twenty.toStdString(), m_loggers.WithKX5([](CEmuCompleteKX5& logger) { return logger.Label(); }));
    EXPECT_EQ(twenty, Child<QLineEdit>(*m_sheet, Common::kLabelEdit).text());
}

// The close button drops what the pages changed: the logger and its record stay as they were, whatever the clocks
// did meanwhile, and the pages go before the copy their clocks read (AddressSanitizer watches).
TEST_F(KX5SettingsSheetTest, CloseAfterAClockTickDropsTheChangesAndSendsNothing)
{
    ASSERT_TRUE(LogInAs(L"root"));
    OpenSheet();
    const auto period = m_device->GetKX5Info()->Period;
    // Picks a period different from the current one, so there is a change to drop.
    ChoosePeriod(period == 240 ? 120 : 240);
    auto& tabs = Child<QTabWidget>(*m_sheet, Sheet::kTabs);
    tabs.setCurrentIndex(tabs.count() - 1);
    ASSERT_EQ("Factory Settings", tabs.tabText(tabs.currentIndex()));
    auto& clock = Child<QLineEdit>(*m_sheet, Common::kClockEdit);
    const QString first = clock.text();
    // Waits up to 30 seconds for the clock text to change, so at least one clock tick has happened
    // before closing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.text() != first; }, 30000));
    const std::size_t requests = RequestCount();

    Click(*m_sheet, Sheet::kCloseButton);

    EXPECT_FALSE(m_sheet->isVisible());
    // Destroys the sheet and runs the deferred deletions now, so objects released with deleteLater
    // also go within the test.
    m_sheet.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(period, m_device->GetKX5Info()->Period);
    EXPECT_FALSE(m_device->GetKX5Info()->PeriodChanged);
    EXPECT_EQ(requests, RequestCount()) << "closing sent nothing to the logger";
}

// Opens the sheet once per shipped language through the opener, and checks every tab for missing
// and cut texts.
TEST_F(KX5SettingsSheetTest, SheetFitsItsTextsInEveryShippedLanguage)
{
    RegisterSettingsOpeners();
    for (const char* file : kShippedLanguageFiles) {
        SCOPED_TRACE(file);
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        // Each tab is made current and its events are processed, so it is laid out before the
        // checks and the screenshot.
        Hooks().ExpectDialog(Sheet::kDialogId, [&](QDialog& dialog) {
            auto& tabs = Child<QTabWidget>(dialog, Sheet::kTabs);
            for (int i = 0; i < tabs.count(); ++i) {
                tabs.setCurrentIndex(i);
                QCoreApplication::processEvents();
                SCOPED_TRACE(tabs.widget(i)->objectName().toStdString());
                ExpectNoMissingTexts(dialog);
                // The screenshot name takes at most the first ten characters of the file name,
                // plus the tab index.
                Screenshot(dialog, QStringLiteral("kx5-settings-sheet-%1-%2").arg(QString::fromLatin1(file, 10)).arg(i));
                EXPECT_TRUE(TextsFit(dialog));
            }
        });
        DialogRequest request;
        request.connected = m_device.get();
        CDialogOpeners::Open(ShellDialog::KX5Settings, request);
    }
    Hooks().VerifyAllUsed();
}

TEST_F(KX5SettingsSheetTest, AsANewUserSeesItTheSheetFromTheSettingsCommandKeepsItsClockRunning)
{
    RegisterSettingsOpeners();
    // Opened as a user with no login. The sheet starts on the Logging tab, is at least 300 by 300,
    // and its clock text changes within 30 seconds.
    Hooks().ExpectDialog(Sheet::kDialogId, [this](QDialog& dialog) {
        const QStringList expected = QStringList{"Logging"} + ChannelCaptions() + QStringList{"Delayed Start"};
        EXPECT_EQ(expected, TabTexts(dialog));
        EXPECT_EQ(0, Child<QTabWidget>(dialog, Sheet::kTabs).currentIndex());
        EXPECT_GE(dialog.width(), 300);
        EXPECT_GE(dialog.height(), 300);
        auto& clock = Child<QLineEdit>(dialog, Common::kClockEdit);
        const QString first = clock.text();
        EXPECT_FALSE(first.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return clock.text() != first; }, 30000));
        // Neither Return nor Escape closes the sheet.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            QTest::keyClick(&dialog, key);
            EXPECT_TRUE(dialog.isVisible()) << key;
        }
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, "kx5-settings-sheet");
        EXPECT_TRUE(TextsFit(dialog));
    });
    DialogRequest request;
    request.connected = m_device.get();
    CDialogOpeners::Open(ShellDialog::KX5Settings, request);
    Hooks().VerifyAllUsed();
}
