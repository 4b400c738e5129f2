// The logger settings sheet against the complete emulated general logger and the application's embedded database.
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CDialogLoggerSettings.h"
#include "settingsui/CPropertyPageLoggerSettingsButtons.h"
#include "settingsui/CPropertyPageLoggerSettingsStart.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include "app/shell/CDialogOpeners.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CUserInterface.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "testing/uifakes/CFakeDocument.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Sheet = CDialogLoggerSettings;
using Start = CPropertyPageLoggerSettingsStart;
using Buttons = CPropertyPageLoggerSettingsButtons;

const char kWriteDone[] = "Task 'Write settings' completed successfully.";
const char kRestoreDone[] = "Task 'Restore default settings' completed successfully.";

// Reads the whole file as raw bytes through stream iterators. A file that cannot be opened gives
// an empty vector, so comparing a saved file that does not exist fails as a length difference, not
// as an exception.
std::vector<char> FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Truncates and then writes exactly the given bytes in binary mode. The tests use it to plant
// corrupted profile files and the three-byte placeholders that a failed save must leave alone.
void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each caption of the page ends before the box that follows it on its line, in the caption's own font: the text's
// width against the place the box leaves.
void ExpectCaptionsClearOfTheirBoxes(QWidget& page)
{
    // The text must end at least two pixels before the box starts. For example, a caption at x =
    // 10 whose text measures 80 pixels ends at 90, so a box at 91 fails and a box at 92 passes.
    constexpr int kGap = 2;
    // Only direct children are compared. A caption and a box placed inside a nested container
    // widget are never checked against each other.
    const QList<QWidget*> children = page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* child : children) {
        const auto* caption = qobject_cast<const QLabel*>(child);
        // Labels that wrap are skipped because a single-line advance says nothing about their
        // width. Hidden and empty labels are skipped because they draw no text.
        if (caption == nullptr || !caption->isVisibleTo(&page) || caption->wordWrap() || caption->text().isEmpty())
            continue;
        const QRect place = caption->geometry();
        // The end is taken from the label's left edge plus the width of its text in its own font
        // metrics. Alignment and margins inside the label are not counted.
        const int textEnd = place.left() + caption->fontMetrics().horizontalAdvance(caption->text());
        for (const QWidget* box : children) {
            const bool isBox = qobject_cast<const QLineEdit*>(box) || qobject_cast<const QComboBox*>(box) ||
                               qobject_cast<const QAbstractSpinBox*>(box) || qobject_cast<const QPlainTextEdit*>(box);
            const QRect boxPlace = box->geometry();
            // The box counts as on the caption's line when their rectangles share at least one
            // pixel row. QRect bottoms are inclusive, so boxes that only touch the caption's last
            // row still count.
            const bool onTheLine = boxPlace.top() <= place.bottom() && boxPlace.bottom() >= place.top();
            // Boxes that start at or left of the caption's left edge are skipped. Every remaining
            // box to its right on the line is checked, and the nearest one is the tightest.
            if (!isBox || !box->isVisibleTo(&page) || !onTheLine || boxPlace.left() <= place.left())
                continue;
            EXPECT_LE(textEnd + kGap, boxPlace.left())
                << caption->text().toStdString() << " runs into " << box->objectName().toStdString();
        }
    }
}

// The names in a folder and its subfolders, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
    // The recursive iterator lists both folders and files, as paths relative to the given folder.
    // It throws if the folder does not exist.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Sorting makes the before-and-after lists comparable whatever order the file system returns
    // entries in.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh set of emulated loggers, a fake document and a detected device for the
// general logger. A sheet opened by the test is kept in m_sheet until it is replaced or torn down.
class LoggerSettingsSheetTest : public CApplicationFixture
{
protected:
    // Every shown control of a sheet page lies inside it, with its text whole and clear of its box.
    static void ExpectPageFitsItsTexts(QWidget& page)
    {
        for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(&page)) {
                // Compares the child's geometry with the page's own rectangle, so a control pushed
                // partly past the page's edge fails. The failure names the child's object name and
                // class.
                EXPECT_TRUE(page.rect().contains(child->geometry()))
                    << child->objectName().toStdString() << " " << child->metaObject()->className();
            }
        }
        ExpectNoMissingTexts(page);
        ExpectCaptionsClearOfTheirBoxes(page);
        EXPECT_TRUE(TextsFit(page));
    }

    void SetUp() override
    {
        // The emulated loggers' files are written into the program folder before the application
        // is started on it.
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        // The connection is asserted first, so the application never receives the database of a
        // failed start.
        Application().SetDatabase(App().GetDatabase());
        Application().SetDocument(&m_document);
        CUserInterface::SetApplication(&Application());
        // As the program has done before: the logger is in the database.
        m_device = emulated_test::SynchronisedLogger(m_loggers.GeneralPort());
        ASSERT_NE(nullptr, m_device);
        // One time read is made before any sheet opens. A silent emulator stops the test here
        // rather than inside a test body.
        ASSERT_TRUE(CDeviceExchangeService().ReadTime(*m_device));
        // Hints raised during setup are dropped, so HintNumbers in a test lists only what that
        // test's writes raised.
        m_document.ClearHints();
    }

    void TearDown() override
    {
        // The sheet is destroyed first, while the document and database are still set. Clearing
        // the openers keeps a registration made by one test from reaching the next.
        m_sheet.reset();
        CDialogOpeners::Clear();
        Application().SetDocument(nullptr);
        Application().SetDatabase(nullptr);
    }

    // Writes a changed copy of what the logger holds, as another program would.
    void ChangeLogger(const std::function<void(CDeviceProfile&)>& change)
    {
        // Reads and writes go through a separate CDetectedDevice built from the shared one, not
        // through the object the sheet is given.
        CDetectedDevice other(*m_device);
        ASSERT_TRUE(CDeviceExchangeService().ReadSettings(other));
        CDeviceProfile profile = *other.GetProfile();
        change(profile);
        // The write service shows the success box on its own. The hooks must expect it before the
        // write, and VerifyAllUsed fails the test if it never appeared.
        Hooks().ExpectBox(kWriteDone, QMessageBox::Information);
        ASSERT_TRUE(CDeviceExchangeService().WriteSettings(other, profile));
        Hooks().VerifyAllUsed();
    }
    // What the logger holds now, read afresh.
    CDeviceProfile LoggerProfile()
    {
        CDetectedDevice other(*m_device);
        // EXPECT rather than ASSERT, because the method returns a value. A failed read is recorded
        // and whatever profile the device holds is still returned.
        EXPECT_TRUE(CDeviceExchangeService().ReadSettings(other));
        return *other.GetProfile();
    }
    // The logger's own state, as logging runs or ends (byte 6 of its image).
    void SetLoggerState(std::uint8_t state)
    {
        // The byte goes straight into the emulator's settings memory, with no exchange through the
        // service. In the tests, states 0 and 2 leave Stop logging disabled and state 3 enables
        // it.
        m_loggers.WithGeneral([state](CEmuCompleteLogger& logger) {
            const std::uint8_t bytes[1] = {state};
            logger.SettingsPart().Memory(0x12).Write(CEmuCompleteLogger::kImageBase + 6, bytes);
        });
    }
    std::size_t LoggerWrites()
    {
        // Counts the writes the emulator has recorded. The tests compare the count before and
        // after a click, so an equal count means nothing reached the logger.
        return m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.SettingsPart().Writes().size(); });
    }

    Sheet& OpenSheet()
    {
        // A second call builds the new sheet before the old one is destroyed by the reassignment.
        // A failed initialisation throws, so a test stops with a message instead of using a
        // half-built sheet.
        m_sheet = std::make_unique<Sheet>(m_device.get());
        if (!m_sheet->OnInitDialog())
            throw std::runtime_error("the sheet did not open");
        m_sheet->show();
        return *m_sheet;
    }
    template <typename T = QWidget>
    T& Child(int number)
    {
        T* child = FindByNumber<T>(*m_sheet, number);
        // A missing control throws instead of returning null, so the helpers below can return
        // references.
        if (child == nullptr)
            throw std::runtime_error("no child " + std::to_string(number));
        return *child;
    }
    // Sends a real mouse click, so the button emits its signals as it would for a user.
    void Click(int number) { QTest::mouseClick(&Child<QPushButton>(number), Qt::LeftButton); }
    void Choose(int list, int index)
    {
        auto& combo = Child<QComboBox>(list);
        // Focus first, so the key presses reach this list.
        combo.setFocus();
        // Steps one item at a time with arrow keys, and the list reacts to each step as it would
        // to a user. For example, going from index 2 to index 0 takes two Up presses.
        while (combo.currentIndex() != index)
            QTest::keyClick(&combo, index < combo.currentIndex() ? Qt::Key_Up : Qt::Key_Down);
    }
    // A profile file in a folder of the user's, outside the program folder.
    std::filesystem::path ProfilePath(const std::string& name) const
    {
        // Creating the folder is a no-op when it already exists, so every call returns a usable
        // path.
        std::filesystem::create_directories(DocumentsFolder() / "profiles");
        return DocumentsFolder() / "profiles" / name;
    }
    QString SaveProfile(const std::filesystem::path& path)
    {
        const QString shown = QString::fromStdString(path.string());
        // The hooks answer the save dialog with this path, and then expect the success box that
        // quotes the same text.
        Hooks().ExpectFileName(shown);
        Hooks().ExpectBox("Data Logger profile saved to file '" + shown + "' successfully.",
                          QMessageBox::Information);
        Click(Sheet::kSaveButton);
        Hooks().VerifyAllUsed();
        return shown;
    }

    CEmulatedLoggers m_loggers;
    CFakeDocument m_document;
    std::unique_ptr<CDetectedDevice> m_device;
    std::unique_ptr<Sheet> m_sheet;
};

TEST_F(LoggerSettingsSheetTest, FailedOpeningReadClosesTheSheetAfterTheServiceBox)
{
    RegisterSettingsOpeners();
    // With the emulator silent from its first answer, the sheet's opening read fails with 'No
    // response', as the expected box states.
    CEmulatedLoggers::SilenceAfter(m_loggers.GeneralEmulator(), 0);
    DialogRequest request;
    request.connected = m_device.get();
    const int dialogsBefore = Hooks().DialogCount();
    Hooks().ExpectBox("Execution of the task 'Read settings' has failed: Error while reading the marker of settings: "
                      "No response.",
                      QMessageBox::Critical);
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::LoggerSettings, request));
    // An unchanged dialog count shows that the failed sheet left no dialog counted behind it.
    EXPECT_EQ(dialogsBefore, Hooks().DialogCount());
}

TEST_F(LoggerSettingsSheetTest, WithoutLogicalParametersTheFourFixedPagesAreShown)
{
    // Without a database the logical parameters cannot be loaded.
    Application().SetDatabase(nullptr);
    // With no database and the logic cleared, the logical parameters cannot load, so only the
    // fixed pages are built. The first page is current, and the title carries the logger's number.
    m_device->m_device->ClearLogic();
    OpenSheet();
    EXPECT_FALSE(m_device->m_device->m_logicLoaded);
    auto& tabs = Child<QTabWidget>(Sheet::kTabs);
    ASSERT_EQ(4, tabs.count());
    EXPECT_EQ((QStringList{"Logging", "Start", "Buttons", "Report"}),
              (QStringList{tabs.tabText(0), tabs.tabText(1), tabs.tabText(2), tabs.tabText(3)}));
    EXPECT_EQ(0, tabs.currentIndex());
    EXPECT_EQ("Settings of Data Logger #0001", m_sheet->windowTitle());
}

TEST_F(LoggerSettingsSheetTest, AsTheLoggerComesFromTheFactoryEveryPageAppliesUnchangedAndNoChangeIsRecorded)
{
    // A snapshot of the emulator's whole settings image, taken before the sheet opens.
    const std::vector<std::uint8_t> image =
        m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Image(); });
    OpenSheet();
    // The four fixed pages and a page for each of the four channels, every one of them applied.
    ASSERT_EQ(8, Child<QTabWidget>(Sheet::kTabs).count());
    const std::size_t writes = LoggerWrites();
    const std::size_t events = Application().UserEvents().size();
    Hooks().ExpectBox(kWriteDone, QMessageBox::Information);
    Click(Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    // Apply writes to the logger even with nothing changed. The image must still be byte-for-byte
    // what it was, and no user event may be recorded.
    EXPECT_GT(LoggerWrites(), writes);
    EXPECT_EQ(image, m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Image(); }));
    EXPECT_EQ(events, Application().UserEvents().size()) << "nothing was changed, so no change is recorded";
    EXPECT_EQ(0u, CountLog(L"ERROR: "));
}

TEST_F(LoggerSettingsSheetTest, StopLoggingIsDisabledWhereLoggingDoesNotRunAndNeverEnabledAgain)
{
    // Each pass opens a new sheet on the changed state, replacing the previous one.
    for (std::uint32_t state : {0u, 2u}) {
        SCOPED_TRACE(state);
        SetLoggerState(static_cast<std::uint8_t>(state));
        OpenSheet();
        EXPECT_FALSE(Child(Sheet::kStopButton).isEnabled());
    }
    SetLoggerState(3);
    OpenSheet();
    EXPECT_TRUE(Child(Sheet::kStopButton).isEnabled());
    SetLoggerState(0);
    // Reading again with the logger stopped disables the button.
    Click(Sheet::kReadButton);
    EXPECT_FALSE(Child(Sheet::kStopButton).isEnabled());
    SetLoggerState(3);
    // The read brings state 3 into the profile, yet the button stays disabled once it has been
    // disabled.
    Click(Sheet::kReadButton);
    EXPECT_EQ(3u, m_sheet->GetProfile().Header.LoggerState);
    EXPECT_FALSE(Child(Sheet::kStopButton).isEnabled());
}

TEST_F(LoggerSettingsSheetTest, ApplyRefusesAStartByButtonThatTheButtonCannotGive)
{
    ChangeLogger([](CDeviceProfile& profile) {
        // Start mode 1 and button actions 0 are the combination the refusal box below names: start
        // by button, with the button only indicating.
        profile.Body.StartMode = 1;
        profile.Body.ButtonActions = 0;
    });
    OpenSheet();
    m_document.SetCurrentDevice(m_device->m_device);
    const std::size_t writes = LoggerWrites();
    Hooks().ExpectBox("Caution! Writing is not performed because the following settings:\n"
                      "- Start mode: 'By pressing the button'\n"
                      "- Button Functions: 'Only indication'\n"
                      "With this configuration you can not start logging. Change one of these settings.",
                      QMessageBox::Warning);
    Click(Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    // The refusal happens before any write reaches the logger.
    EXPECT_EQ(writes, LoggerWrites());
    // Events recorded so far are counted, so the checks below look only at what the next applies
    // add.
    const std::size_t eventsBefore = Application().UserEvents().size();

    // "Only start" is written once, without a period change.
    Child<QTabWidget>(Sheet::kTabs).setCurrentIndex(2);
    // Tab 2 is the Buttons page. Index 1 is 'Only start', which the logger then holds as button
    // actions 1.
    Choose(Buttons::kActionList, 1);
    Hooks().ExpectBox(kWriteDone, QMessageBox::Information);
    Click(Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    EXPECT_GT(LoggerWrites(), writes);
    EXPECT_EQ(1u, LoggerProfile().Body.ButtonActions);
    auto events = Application().UserEvents();
    // Drops the events recorded before this point. Exactly one settings-change event remains.
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(eventsBefore));
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(L"LOGGER_CONFIG", events[0].actionKey);
    EXPECT_EQ(L"The settings of the data logger #0001 are changed.", events[0].text);
    // The write raised exactly one hint, the current-data reset.
    EXPECT_EQ(std::vector<std::uint32_t>{CDocumentServices::kHintCurrentDataReset}, m_document.HintNumbers());

    // A new period adds its own event.
    Child<QTabWidget>(Sheet::kTabs).setCurrentIndex(0);
    // The handler picks the next period in the dialog's list and presses its control 1.
    Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [](QDialog& dialog) {
        auto* periods = FindByNumber<QComboBox>(dialog, CDialogInputArchPeriod::kPeriodList);
        periods->setFocus();
        QTest::keyClick(periods, Qt::Key_Down);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
    });
    // The click opens the period dialog answered above. The sheet's period must then differ from
    // the device's cached one, or the event check below proves nothing.
    Click(1089);
    const std::uint16_t period = m_sheet->GetProfile().Body.Period;
    ASSERT_NE(m_device->GetProfile()->Body.Period, period);
    Hooks().ExpectBox(kWriteDone, QMessageBox::Information);
    Click(Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    EXPECT_EQ(period, LoggerProfile().Body.Period);
    events = Application().UserEvents();
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(eventsBefore));
    // Three events: the earlier settings change, then the period change and the settings change of
    // this apply, in that order.
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(L"ARCH_PERIOD", events[1].actionKey);
    EXPECT_EQ(L"LOGGER_CONFIG", events[2].actionKey);
    // The logical parameters followed both writes without a complaint.
    EXPECT_EQ(0u, CountLog(L"ERROR: "));
}

TEST_F(LoggerSettingsSheetTest, StopLoggingRaisesOnlyIndicationToOnlyStartAndReadsBack)
{
    // Start mode 0 together with 'Only indication'. Stopping must raise these to start by button
    // and 'Only start'.
    ChangeLogger([](CDeviceProfile& profile) {
        profile.Body.StartMode = 0;
        profile.Body.ButtonActions = 0;
    });
    OpenSheet();
    const QString question = "After stopping logging data logger goes into power saving mode. This will set the "
                             "start mode 'By pressing the button'.\nStop logging?";
    Hooks().ExpectBox(question, QMessageBox::Question, QMessageBox::No);
    const std::size_t writes = LoggerWrites();
    Click(Sheet::kStopButton);
    Hooks().VerifyAllUsed();
    // Answering No leaves the logger untouched.
    EXPECT_EQ(writes, LoggerWrites());

    Hooks().ExpectBox(question, QMessageBox::Question, QMessageBox::Yes);
    Hooks().ExpectBox(kWriteDone, QMessageBox::Information);
    Click(Sheet::kStopButton);
    Hooks().VerifyAllUsed();
    // The values are read straight from the logger, not taken from the sheet.
    const CDeviceProfile written = LoggerProfile();
    EXPECT_EQ(1u, written.Body.StartMode);
    EXPECT_EQ(1u, written.Body.ButtonActions);
    // The pages show what was read back.
    EXPECT_EQ("Only start", Child<QComboBox>(Buttons::kActionList).currentText());
    EXPECT_EQ(1, Child<QComboBox>(Start::kStartModeList).currentIndex());
}

TEST_F(LoggerSettingsSheetTest, RestoreDefaultsReadsTheLoggerAgainAndFollowsAChangedPeriod)
{
    ChangeLogger([](CDeviceProfile& profile) {
        // A period of 240 and a start delay of 7200 s. The Start page shows the delay as 2 (7200 /
        // 3600 in hours).
        profile.Body.Period = 240;
        profile.Body.StartDelay = 7200;
    });
    const CTime now = QDateTime::currentSecsSinceEpoch();
    CDeviceSynchronizeTool tool;
    // The synchronise tool asks the logger itself, ten seconds ahead of now, before the sheet has
    // read anything.
    ASSERT_EQ(240, tool.ReadLoggingPeriod(*m_device->m_device, now + 10));
    OpenSheet();
    ASSERT_EQ("2", Child<QLineEdit>(Start::kStartDelayEdit).text());

    const QString question = "Caution! The current data logger settings will be lost.\nRestore default settings?";
    Hooks().ExpectBox(question, QMessageBox::Question, QMessageBox::No);
    const std::size_t writes = LoggerWrites();
    Click(Sheet::kRestoreButton);
    Hooks().VerifyAllUsed();
    // Answering No to the restore question writes nothing.
    EXPECT_EQ(writes, LoggerWrites());

    Hooks().ExpectBox(question, QMessageBox::Question, QMessageBox::Yes);
    Hooks().ExpectBox(kRestoreDone, QMessageBox::Information);
    Click(Sheet::kRestoreButton);
    Hooks().VerifyAllUsed();
    // The emulator's defaults: a period of 60 s and a start delay of an hour.
    EXPECT_EQ(120, m_sheet->GetProfile().Body.Period);
    // The restored delay of 3600 s is shown as 1 in the Hours unit.
    EXPECT_EQ("1", Child<QLineEdit>(Start::kStartDelayEdit).text());
    EXPECT_EQ("Hours", Child<QComboBox>(Start::kStartDelayUnit).currentText());
    // The tool now reads the restored period from the logger, so the restore changed the device,
    // not only the sheet.
    EXPECT_EQ(120, tool.ReadLoggingPeriod(*m_device->m_device, QDateTime::currentSecsSinceEpoch() + 10));
}

TEST_F(LoggerSettingsSheetTest, SavedProfileLoadsAsTheSameImageWithoutWritingAndIsLostOnClose)
{
    OpenSheet();
    // The first save is the first file request. It proposes LoggerSettings.pzf in the documents
    // folder.
    const auto first = ProfilePath("first.pzf");
    SaveProfile(first);
    const CDeviceProfile saved = m_sheet->GetProfile();

    // Other settings in the sheet, then the profile back.
    Child<QTabWidget>(Sheet::kTabs).setCurrentIndex(2);
    // Index 0 of the action list is 'No limits'. It must differ from the saved value so that the
    // load is seen to change it back.
    Choose(Buttons::kActionList, 0);
    ASSERT_NE(saved.Body.ButtonActions, m_sheet->GetProfile().Body.ButtonActions);
    const std::size_t writes = LoggerWrites();
    Hooks().ExpectFileName(QString::fromStdString(first.string()));
    Hooks().ExpectBox("Load factory settings?", QMessageBox::Question, QMessageBox::Yes);
    Click(Sheet::kLoadButton);
    Hooks().VerifyAllUsed();
    EXPECT_EQ(saved.Body.ButtonActions, m_sheet->GetProfile().Body.ButtonActions);
    EXPECT_EQ("No limits", Child<QComboBox>(Buttons::kActionList).currentText());
    const auto second = ProfilePath("second.pzf");
    SaveProfile(second);
    // Saving right after loading gives the same bytes as the first save. Neither the save nor the
    // load wrote to the logger.
    EXPECT_EQ(FileBytes(first), FileBytes(second));
    EXPECT_EQ(writes, LoggerWrites());
    // Request 1 is the load's open dialog, not a save. It offers the profile filter and then all
    // files.
    const auto& request = Hooks().FileRequests().at(1);
    EXPECT_FALSE(request.save);
    EXPECT_EQ((QStringList{"PZF Data Logger Profiles (*.pzf)", "All Files (*)"}), request.filters);
    EXPECT_EQ("LoggerSettings.pzf", Hooks().FileRequests().at(0).fileName);
    // The first dialog opens in the documents folder, the next ones where the last profile was saved or loaded.
    EXPECT_EQ(QString::fromStdString(DocumentsFolder().string()), Hooks().FileRequests().at(0).folder);
    EXPECT_EQ(QString::fromStdString(first.parent_path().string()), request.folder);

    // A profile of another start delay, loaded and closed: neither the logger nor its image change.
    CDeviceProfile other = saved;
    // Only the start delay differs from the saved profile.
    other.Body.StartDelay = 90;
    const auto third = ProfilePath("third.pzf");
    ASSERT_TRUE(other.SaveToFile(third.wstring()));
    Hooks().ExpectFileName(QString::fromStdString(third.string()));
    Hooks().ExpectBox("Load factory settings?", QMessageBox::Question, QMessageBox::No);
    Click(Sheet::kLoadButton);
    Hooks().VerifyAllUsed();
    // Even with the factory question answered No, the start delay from the file is loaded into the
    // sheet and shown on the Start page.
    EXPECT_EQ(90u, m_sheet->GetProfile().Body.StartDelay);
    EXPECT_EQ("90", Child<QLineEdit>(Start::kStartDelayEdit).text());
    // Closing without applying discards the loaded delay. The device's cached profile and the
    // logger both keep the saved one.
    m_sheet->reject();
    m_sheet.reset();
    EXPECT_EQ(writes, LoggerWrites());
    EXPECT_EQ(saved.Body.StartDelay, m_device->GetProfile()->Body.StartDelay);
    EXPECT_EQ(saved.Body.StartDelay, LoggerProfile().Body.StartDelay);
}

// The file keeps the settings image as it is, whatever the language shows: a start time that the Start page shows
// and reads back through its date and time pickers is the same moment in Ukrainian as in English.
TEST_F(LoggerSettingsSheetTest, SavedProfileIsTheSameByteForByteAfterALanguageSwitch)
{
    // Monday, 7 June 2027, 08:21:18 in Kyiv.
    constexpr CTime kStartTime = 1'812'345'678;
    ChangeLogger([](CDeviceProfile& profile) {
        // Start mode 2 starts logging at a set time. The Start page then shows that time through
        // its date and time pickers.
        profile.Body.StartMode = 2;
        profile.Body.StartTime = kStartTime;
    });
    OpenSheet();
    const auto english = ProfilePath("english.pzf");
    SaveProfile(english);
    // The English sheet is destroyed, so the next one is built after the language is loaded.
    m_sheet.reset();

    const ScopedLanguage ukrainian("KelvaroUKR.lng");
    ASSERT_TRUE(ukrainian.Loaded());
    OpenSheet();
    // The Ukrainian date format shows day, month and year separated by dots.
    EXPECT_EQ("07.06.2027", Child<QDateEdit>(Start::kStartDate).text());
    const auto translated = ProfilePath("ukrainian.pzf");
    const QString shown = QString::fromStdString(translated.string());
    Hooks().ExpectFileName(shown);
    // The success box is the translated resource text, formatted with the chosen path.
    Hooks().ExpectBox(QString::fromStdWString(FormatResourceString(41911, shown.toStdWString())),
                      QMessageBox::Information);
    Click(Sheet::kSaveButton);
    Hooks().VerifyAllUsed();

    EXPECT_EQ(FileBytes(english), FileBytes(translated));
    CDeviceProfile saved;
    ASSERT_TRUE(saved.LoadFromFile(translated.wstring()));
    // The start time read back from the Ukrainian file is the exact second that was written
    // through the service.
    EXPECT_EQ(kStartTime, saved.Body.StartTime);
}

TEST_F(LoggerSettingsSheetTest, ProfileThatDoesNotFitTheLoggerIsRefusedAndCopiesNothing)
{
    OpenSheet();
    const auto good = ProfilePath("good.pzf");
    CDeviceProfile base = m_sheet->GetProfile();
    // The good file carries a start delay of 90, so any load that slipped through would show 90
    // instead of the logger's 3600.
    base.Body.StartDelay = 90;
    ASSERT_TRUE(base.SaveToFile(good.wstring()));
    const std::vector<char> bytes = FileBytes(good);
    // The file: the header version byte, then the image with the body version at 2 and the channels in use at 4.
    ASSERT_EQ(1, bytes[0]);
    // Each case copies the good file and changes a single byte.
    auto patched = [&](std::size_t at, char value) {
        std::vector<char> copy = bytes;
        copy[at] = value;
        return copy;
    };
    // A complete image paired with a header byte of 0, so that only the header version differs.
    settings_test::SettingsImage versionZero = settings_test::BuildImage(0, 1, 8);
    std::vector<char> headerZero{0};
    headerZero.insert(headerZero.end(), versionZero.bytes.begin(), versionZero.bytes.end());
    // Fewer channel blocks than the logger's: the copy itself refuses.
    settings_test::SettingsImage fewBlocks = settings_test::BuildImage(1, 1, 4);
    std::vector<char> fewer{1};
    fewer.insert(fewer.end(), fewBlocks.bytes.begin(), fewBlocks.bytes.end());
    // The channel count byte (the header byte, then offset 4 of the image) is set to the logger's
    // count. The version and channel checks pass, and only the copy itself refuses.
    fewer[1 + 4] = static_cast<char>(base.Header.ChannelCount);

    struct Case {
        const char* name;
        std::vector<char> file;
        QString box;
    };
    const auto path = ProfilePath("bad.pzf");
    const QString shown = QString::fromStdString(path.string());
    const std::vector<Case> cases = {
        {"header version", headerZero,
         "Header version of loaded profile differs from the header version which was read from the data logger."},
        {"body version", patched(1 + 2, 2),
         "Body version of loaded profile differs from the body version which was read from the data logger."},
        {"channels", patched(1 + 4, static_cast<char>(base.Header.ChannelCount - 1)),
         "Number of measuring channels of loaded profile differs from the number of measuring channels which was "
         "read from the data logger."},
        {"channel blocks", fewer, "Error while loading data loggers profile from file '" + shown + "'."},
        {"truncated", std::vector<char>(bytes.begin(), bytes.begin() + 40),
         "Error while loading data loggers profile from file '" + shown + "'."},
    };
    const std::size_t writes = LoggerWrites();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        Hooks().ExpectFileName(shown);
        // Only the channel-blocks file passes the version and channel checks and reaches the
        // factory question. The others are refused before it.
        if (std::string(c.name) == "channel blocks")
            Hooks().ExpectBox("Load factory settings?", QMessageBox::Question, QMessageBox::Yes);
        Hooks().ExpectBox(c.box, QMessageBox::Critical);
        Click(Sheet::kLoadButton);
        Hooks().VerifyAllUsed();
        // After every refusal the sheet keeps the delay it read, 3600 s shown as 1, and nothing
        // from the bad file appears.
        EXPECT_EQ(3600u, m_sheet->GetProfile().Body.StartDelay);
        EXPECT_EQ("1", Child<QLineEdit>(Start::kStartDelayEdit).text());
    }
    EXPECT_EQ(writes, LoggerWrites());
}

TEST_F(LoggerSettingsSheetTest, WithoutFactoryRightOnlyTheUserPartIsLoaded)
{
    OpenSheet();
    CDeviceProfile changed = m_sheet->GetProfile();
    changed.Body.StartDelay = 90;
    // The file differs in a user setting and a factory setting, so it shows which part is taken.
    changed.Body.Channels[0].FactoryIncline += 1.0f;
    const auto path = ProfilePath("factory.pzf");
    ASSERT_TRUE(changed.SaveToFile(path.wstring()));
    const float incline = m_sheet->GetProfile().Body.Channels[0].FactoryIncline;

    // With the factory right refused, no factory question is asked. The start delay is loaded and
    // the factory incline keeps its value.
    Application().RefuseAction(L"FACTORY");
    Hooks().ExpectFileName(QString::fromStdString(path.string()));
    Click(Sheet::kLoadButton);
    Hooks().VerifyAllUsed();
    EXPECT_EQ(90u, m_sheet->GetProfile().Body.StartDelay);
    EXPECT_EQ(incline, m_sheet->GetProfile().Body.Channels[0].FactoryIncline);
    ASSERT_FALSE(Application().RightsChecks().empty());
    EXPECT_EQ(L"FACTORY", Application().RightsChecks().back().actionKey);
    // The rights check is made silently, so the refusal shows no box of its own.
    EXPECT_TRUE(Application().RightsChecks().back().silent);
}

// A save that cannot be made, even by root: what is in the way stays as it was and no part of the new file is left.
TEST_F(LoggerSettingsSheetTest, AFailedSaveShowsItsBoxAndKeepsWhatWasThere)
{
    OpenSheet();
    // The two cases are a folder named like the profile, holding an old file, and a regular file
    // used as if it were a folder.
    const auto profiles = ProgramFolder() / "Profile";
    struct Case {
        const char* name;
        std::filesystem::path chosen;
        std::filesystem::path kept;
    };
    const Case cases[] = {
        {"a folder where the file should be", profiles / "folder.pzf", profiles / "folder.pzf" / "old.pzf"},
        {"a path under a regular file", profiles / "plain.pzf" / "new.pzf", profiles / "plain.pzf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(c.kept.parent_path());
        // The placeholder content proves afterwards that the save did not overwrite or remove it.
        WriteBytes(c.kept, {'o', 'l', 'd'});
        // The listing taken before the save. If it is equal afterwards, no new or partial file was
        // left beside the old ones.
        const std::vector<std::string> before = FileNames(profiles);
        const QString shown = QString::fromStdString(c.chosen.string());
        Hooks().ExpectFileName(shown);
        Hooks().ExpectBox("Error while saving data loggers profile to file '" + shown + "'.", QMessageBox::Critical);
        Click(Sheet::kSaveButton);
        Hooks().VerifyAllUsed();
        EXPECT_EQ((std::vector<char>{'o', 'l', 'd'}), FileBytes(c.kept));
        EXPECT_EQ(before, FileNames(profiles));
    }
}

// A page that refuses says why and is brought to the front; nothing is written.
TEST_F(LoggerSettingsSheetTest, RefusingPageIsShownWithItsMessageAndNothingIsWritten)
{
    OpenSheet();
    auto& tabs = Child<QTabWidget>(Sheet::kTabs);
    const std::size_t writes = LoggerWrites();

    // Start mode 2 sets a start time. The chosen moment is an hour past the last start time the
    // Start page accepts.
    Choose(Start::kStartModeList, 2);
    const QDateTime beyond = QDateTime::fromSecsSinceEpoch(Start::kLastStartTime + 3600);
    Child<QDateEdit>(Start::kStartDate).setDate(beyond.date());
    Child<QTimeEdit>(Start::kStartTimeOfDay).setTime(beyond.time());
    Hooks().ExpectBox("The logging start time must lie between Fri 2 Jan 1970 03:00:00 and Mon 5 Jun 2079 02:59:59.",
                      QMessageBox::Critical);
    Click(Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    // Tab 1, the Start page, is brought to the front with its message.
    EXPECT_EQ(1, tabs.currentIndex());
    // A start time of tomorrow lets the Start page pass, so the next apply reaches the Report
    // page.
    Child<QDateEdit>(Start::kStartDate).setDate(QDate::currentDate().addDays(1));

    // Another page is made current, so the switch to the Report page is seen to come from the
    // refusal.
    tabs.setCurrentIndex(0);
    // The Report page's format list; a channel page's units list carries the same number.
    FindByNumber<QComboBox>(*tabs.widget(3), 1224)->setCurrentIndex(-1);
    Hooks().ExpectBox("Page 'Report': no value is selected in the field 'Report Format'.", QMessageBox::Critical);
    Click(Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    // Tab 3, the Report page, is brought to the front. Neither refusal wrote to the logger.
    EXPECT_EQ(3, tabs.currentIndex());
    EXPECT_EQ(writes, LoggerWrites());
}

// As a new user meets it: opened by the settings command's opener, at its minimum size.
TEST_F(LoggerSettingsSheetTest, OpenedSheetFitsEveryControlAndIgnoresEnterAndEscape)
{
    RegisterSettingsOpeners();
    // The handler runs while the dialog is shown by the opener. It ends by closing it, and Open
    // then returns Rejected.
    Hooks().ExpectDialog(Sheet::kDialogId, [](QDialog& dialog) {
        auto* tabs = FindByNumber<QTabWidget>(dialog, Sheet::kTabs);
        ASSERT_NE(nullptr, tabs);
        EXPECT_EQ((QStringList{"Logging", "Start", "Buttons", "Report"}),
                  (QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2), tabs->tabText(3)}));
        // The sheet opens at exactly its minimum size, which is at least 300 by 300.
        EXPECT_EQ(dialog.minimumSize(), dialog.size());
        EXPECT_GE(dialog.minimumWidth(), 300);
        EXPECT_GE(dialog.minimumHeight(), 300);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Events are processed, so the page is laid out and shown before it is measured.
            QCoreApplication::processEvents();
            QWidget* page = tabs->widget(i);
            SCOPED_TRACE(page->objectName().toStdString());
            EXPECT_TRUE(page->isVisible());
            EXPECT_GE(page->width(), page->minimumWidth());
            EXPECT_GE(page->height(), page->minimumHeight());
            ExpectPageFitsItsTexts(*page);
            // The page paints: laid out while the tab control switched, it must not stay without updates.
            EXPECT_TRUE(page->updatesEnabled());
        }
        tabs->setCurrentIndex(1);
        QCoreApplication::processEvents();
        Screenshot(dialog, QStringLiteral("settingsui/logger-settings-start"));
        EXPECT_TRUE(TextsFit(dialog));
        // Return, Enter and Escape are each sent both to the delay edit and to the dialog itself.
        // None of them may close it.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(FindByNumber<QWidget>(dialog, Start::kStartDelayEdit), key);
            QTest::keyClick(&dialog, key);
            EXPECT_TRUE(dialog.isVisible()) << key;
        }
        // Only the Close button hides the dialog.
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, Sheet::kCloseButton), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    });
    DialogRequest request;
    request.connected = m_device.get();
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::LoggerSettings, request));
}

// The longer Ukrainian texts fit the sheet as the English ones do.
TEST_F(LoggerSettingsSheetTest, OpenedSheetFitsEveryTextInUkrainian)
{
    // The language stays loaded for the whole test, including the opener below.
    const ScopedLanguage ukrainian("KelvaroUKR.lng");
    ASSERT_TRUE(ukrainian.Loaded());
    RegisterSettingsOpeners();
    Hooks().ExpectDialog(Sheet::kDialogId, [](QDialog& dialog) {
        auto* tabs = FindByNumber<QTabWidget>(dialog, Sheet::kTabs);
        ASSERT_NE(nullptr, tabs);
        // The first tab's text confirms that the sheet is built with the loaded language.
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Реєстрація"));
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            QWidget* page = tabs->widget(i);
            SCOPED_TRACE(page->objectName().toStdString());
            ExpectPageFitsItsTexts(*page);
            // One screenshot for each page index, taken after that page has been laid out and
            // checked.
            Screenshot(dialog, QStringLiteral("settingsui/ukrainian-logger-settings-%1").arg(i));
        }
        EXPECT_TRUE(TextsFit(dialog));
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, Sheet::kCloseButton), Qt::LeftButton);
    });
    DialogRequest request;
    request.connected = m_device.get();
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::LoggerSettings, request));
}

}  // namespace
