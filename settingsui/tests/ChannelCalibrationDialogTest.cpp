// The channel-calibration dialog against the emulated general logger over a pseudo-terminal.
#include "settingsui/CDialogChannelCalibration.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CShellHooks.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace {

// Answers every box like an operator who reads it and presses OK, and the closing question as the test says;
// records each box's text.
class OperatorHooks : public CShellHooks
{
public:
    // Each box's text and icon are appended in order. Question boxes get Yes or No from
    // disableOnClose, which a test sets before closing. Every other box is answered Ok.
    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        boxes.push_back(text);
        icons.push_back(icon);
        if (icon == QMessageBox::Question)
            return disableOnClose ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Ok;
    }

    // Counts exact text matches only, so a box with extra words is not counted.
    int Count(const QString& text) const { return static_cast<int>(std::count(boxes.begin(), boxes.end(), text)); }

    bool disableOnClose = false;
    std::vector<QString> boxes;
    std::vector<QMessageBox::Icon> icons;
};

// Threads of the process.
std::size_t ThreadCount()
{
    // Each entry of /proc/self/task is one thread of this process on Linux. The count shows
    // whether closing the dialog ended its worker.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

// The question the tests expect the dialog to ask at closing while calibration mode is on.
const QString kDisableQuestion = QStringLiteral("Disable calibration mode?");

class ChannelCalibrationDialogTest : public CApplicationFixture
{
protected:
    // Boxes during a test go to m_operator. The destructor installs the hooks that Hooks() returns
    // again.
    ChannelCalibrationDialogTest() { CShellHooks::Install(&m_operator); }
    ~ChannelCalibrationDialogTest() override { CShellHooks::Install(&Hooks()); }

    // The general logger with its settings read; the first `calibratable` channels in use support calibration.
    void Connect(std::size_t calibratable, bool calibrationMode = false)
    {
        CEmulatedLoggers::Options options;
        options.general.channels = 4;
        // A fresh set of emulated loggers per Connect, with a general logger of four channels.
        m_loggers = std::make_unique<CEmulatedLoggers>(options);
        m_loggers->WriteProgramFolder(ProgramFolder());
        // The search on the general port must find exactly one device, which the fixture then
        // owns.
        auto found = emulated_test::Search({m_loggers->GeneralPort()});
        ASSERT_EQ(1u, found.size());
        m_device = std::move(found[0]);
        CDeviceExchangeService service;
        // The mode is switched on before the settings are read, so the profile read reflects the
        // logger in calibration mode.
        if (calibrationMode) {
            ASSERT_TRUE(service.EnableCalibrationMode(*m_device));
        }
        ASSERT_TRUE(service.ReadSettings(*m_device));
        // The support flags read from the logger are overwritten: channels below `calibratable`
        // get true and the rest false.
        for (std::size_t i = 0; i < m_device->GetProfile()->Body.Channels.size(); ++i)
            m_device->GetProfile()->Body.Channels[i].CalibrationSupported = i < calibratable;
        // Boxes raised while connecting are dropped, so counts cover only the dialog.
        m_operator.boxes.clear();
        m_operator.icons.clear();
    }

    // Shows the dialog and waits until its first load has run (tabs selected and polling, or closed).
    void Open(CDialogChannelCalibration& dialog)
    {
        dialog.show();
        // Either outcome of the first load ends the wait: polling started, or the dialog closed
        // itself. The limit is 60 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.IsPolling() || !dialog.isVisible(); }, 60000));
    }

    static QString Cell(CDialogChannelCalibration& dialog, int col, std::int32_t row)
    {
        const QString* text = dialog.Grid().GetCellText(col, row);
        // A missing cell reads as an empty string.
        return text != nullptr ? *text : QString();
    }

    template <typename T = QWidget>
    static T& Control(CDialogChannelCalibration& dialog, int number)
    {
        T* control = FindByNumber<T>(dialog, number);
        EXPECT_NE(nullptr, control) << number;
        return *control;
    }

    // The last byte the logger got at a calibration register.
    std::vector<std::uint8_t> Written(std::uint32_t address)
    {
        // Every write at the address adds its first byte, in order. The result is the history of
        // values written, with the latest last.
        return m_loggers->WithGeneral([address](CEmuCompleteLogger& logger) {
            std::vector<std::uint8_t> bytes;
            for (const auto& write : logger.CommandWrites())
                if (write.address == address && !write.bytes.empty())
                    bytes.push_back(write.bytes.front());
            return bytes;
        });
    }

    // Waits until column 2 of the current row has shown `count` distinct codes.
    static std::set<QString> WaitForCodes(CDialogChannelCalibration& dialog, std::size_t count)
    {
        std::set<QString> seen;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // The current row is read again at each check. Empty cells are skipped, and codes
                // gather across checks until `count` distinct ones are seen.
                const QString code = Cell(dialog, 2, dialog.Grid().GetCurrentRow());
                if (!code.isEmpty())
                    seen.insert(code);
                return seen.size() >= count;
            },
            30000));
        return seen;
    }

    OperatorHooks m_operator;
    std::unique_ptr<CEmulatedLoggers> m_loggers;
    std::unique_ptr<CDetectedDevice> m_device;
};

}

TEST_F(ChannelCalibrationDialogTest, OpensOnTheFirstChannelPollsAndWrapsRoundThePoints)
{
    // Two calibratable channels. The twin names only the variable at the temperature address, so
    // tab 0 falls back to "Unknown parameter" and tab 1 reads "Inlet".
    Connect(2);
    // The database twin names the logical parameter of the second channel only.
    CDevice twin{CDBDeviceDescr()};
    CDeviceLogic inlet(CDBDevLogicDescr(7, 1, 1, 1, L"Inlet", 1, 1));
    CDBDevVarDescr variable;
    variable.m_varAddr = static_cast<std::int32_t>(CEmuCompleteLogger::kTemperatureAddress);
    inlet.SetVariable(variable);
    twin.m_logic.push_back(inlet);
    twin.m_logicLoaded = true;
    twin.LinkDetectedDevice(m_device.get());
    CDialogChannelCalibration dialog(m_device.get());
    EXPECT_EQ(QStringLiteral("Calibration of Measurement Channels of Data Logger #0001"), dialog.windowTitle());
    Open(dialog);
    ASSERT_TRUE(dialog.isVisible());

    auto& tabs = Control<QTabBar>(dialog, CDialogChannelCalibration::kChannelTabs);
    ASSERT_EQ(2, tabs.count());
    EXPECT_EQ(QStringLiteral("Unknown parameter"), tabs.tabText(0));
    EXPECT_EQ(QStringLiteral("Inlet"), tabs.tabText(1));
    EXPECT_EQ(0, tabs.currentIndex());
    // With the mode off, the calibrate button and the grid start disabled.
    EXPECT_FALSE(Control<QToolButton>(dialog, CDialogChannelCalibration::kModeOn).isChecked());
    EXPECT_TRUE(Control<QToolButton>(dialog, CDialogChannelCalibration::kModeOff).isChecked());
    EXPECT_FALSE(Control<QPushButton>(dialog, CDialogChannelCalibration::kCalibrate).isEnabled());
    EXPECT_FALSE(dialog.Grid().isEnabled());

    ASSERT_EQ(3, dialog.Grid().GetRowCount());
    EXPECT_EQ((QStringList{"-20", "0", "40"}), (QStringList{Cell(dialog, 0, 0), Cell(dialog, 0, 1), Cell(dialog, 0, 2)}));
    EXPECT_EQ((QStringList{"1200", "8000", "21500"}),
              (QStringList{Cell(dialog, 1, 0), Cell(dialog, 1, 1), Cell(dialog, 1, 2)}));
    EXPECT_EQ(0, dialog.Grid().GetCurrentRow());
    // Opening selected channel 0 exactly once.
    EXPECT_EQ(std::vector<std::uint8_t>{0}, Written(CEmuCompleteLogger::kChannelRegister));

    WaitForCodes(dialog, 2);
    ExpectNoMissingTexts(dialog);
    Screenshot(dialog, QStringLiteral("settingsui/channel-calibration"));

    // From row 0, Previous wraps to row 2 and Next wraps back to 0. The point register history 0,
    // 2, 0, 1 is the point selected at opening, then one write per move.
    QTest::mouseClick(&Control<QPushButton>(dialog, CDialogChannelCalibration::kPrevious), Qt::LeftButton);
    EXPECT_EQ(2, dialog.Grid().GetCurrentRow());
    QTest::mouseClick(&Control<QPushButton>(dialog, CDialogChannelCalibration::kNext), Qt::LeftButton);
    EXPECT_EQ(0, dialog.Grid().GetCurrentRow());
    QTest::mouseClick(&Control<QPushButton>(dialog, CDialogChannelCalibration::kNext), Qt::LeftButton);
    EXPECT_EQ(1, dialog.Grid().GetCurrentRow());
    EXPECT_EQ((std::vector<std::uint8_t>{0, 2, 0, 1}), Written(CEmuCompleteLogger::kPointRegister));
    EXPECT_TRUE(dialog.IsPolling());
    WaitForCodes(dialog, 1);

    // Another tab loads its channel and polling goes on there.
    tabs.setCurrentIndex(1);
    // The new tab writes its channel and starts again at row 0.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1}), Written(CEmuCompleteLogger::kChannelRegister));
    EXPECT_EQ(0, dialog.Grid().GetCurrentRow());
    EXPECT_TRUE(dialog.IsPolling());
    WaitForCodes(dialog, 1);

    // Mode off: closing asks nothing, no worker is left.
    QTest::mouseClick(&Control<QPushButton>(dialog, CDialogChannelCalibration::kClose), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsPolling());
    EXPECT_EQ(0, m_operator.Count(kDisableQuestion));
    // The twin is unlinked from the detected device before the locals go out of scope.
    twin.LinkDetectedDevice(nullptr);
}

TEST_F(ChannelCalibrationDialogTest, DialogFitsItsTextsInEveryShippedLanguage)
{
    Connect(2);
    // Each language is loaded for its own dialog and unloaded when the scope ends. The screenshot
    // name uses the first 10 characters of the language name.
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        CDialogChannelCalibration dialog(m_device.get());
        Open(dialog);
        ASSERT_TRUE(dialog.isVisible());
        WaitForCodes(dialog, 1);
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("settingsui/channel-calibration-%1")
                               .arg(QString::fromLatin1(LanguageName(file)).left(10)));
        EXPECT_TRUE(TextsFit(dialog));
        QTest::mouseClick(&Control<QPushButton>(dialog, CDialogChannelCalibration::kClose), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(ChannelCalibrationDialogTest, CalibrationStateOpensWithOnAndNoKeepsTheModeAtClosing)
{
    Connect(1, true);
    // The state read after the mode was enabled before connecting.
    ASSERT_EQ(6u, m_device->GetProfile()->Header.LoggerState);
    CDialogChannelCalibration dialog(m_device.get());
    Open(dialog);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_TRUE(Control<QToolButton>(dialog, CDialogChannelCalibration::kModeOn).isChecked());
    EXPECT_FALSE(Control<QToolButton>(dialog, CDialogChannelCalibration::kModeOff).isChecked());
    ASSERT_TRUE(Control<QPushButton>(dialog, CDialogChannelCalibration::kCalibrate).isEnabled());

    QTest::mouseClick(&Control<QPushButton>(dialog, CDialogChannelCalibration::kNext), Qt::LeftButton);
    QTest::mouseClick(&Control<QPushButton>(dialog, CDialogChannelCalibration::kCalibrate), Qt::LeftButton);
    // One click on the calibrate button makes exactly one write to the calibrate register. The row
    // stays at 1 and polling goes on.
    EXPECT_EQ(1u, m_loggers->WithGeneral([](CEmuCompleteLogger& logger) {
        std::size_t calibrations = 0;
        for (const auto& write : logger.CommandWrites())
            calibrations += write.address == CEmuCompleteLogger::kCalibrateRegister;
        return calibrations;
    }));
    EXPECT_EQ(1, dialog.Grid().GetCurrentRow());
    EXPECT_TRUE(dialog.IsPolling());

    // Answering No to the closing question keeps the logger in calibration mode.
    m_operator.disableOnClose = false;
    dialog.reject();
    EXPECT_EQ(1, m_operator.Count(kDisableQuestion));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsPolling());
    EXPECT_TRUE(m_loggers->WithGeneral([](CEmuCompleteLogger& logger) { return logger.CalibrationMode(); }));
}

TEST_F(ChannelCalibrationDialogTest, OnWithoutTheFactoryRightLeavesOffPressed)
{
    Connect(1);
    // Without the FACTORY action, clicking On must leave Off checked and the logger out of the
    // mode. Closing then asks nothing, because the mode never came on.
    Application().RefuseAction(L"FACTORY");
    CDialogChannelCalibration dialog(m_device.get());
    Open(dialog);
    ASSERT_TRUE(dialog.isVisible());
    QTest::mouseClick(&Control<QToolButton>(dialog, CDialogChannelCalibration::kModeOn), Qt::LeftButton);
    EXPECT_FALSE(Control<QToolButton>(dialog, CDialogChannelCalibration::kModeOn).isChecked());
    EXPECT_TRUE(Control<QToolButton>(dialog, CDialogChannelCalibration::kModeOff).isChecked());
    EXPECT_FALSE(Control<QPushButton>(dialog, CDialogChannelCalibration::kCalibrate).isEnabled());
    EXPECT_FALSE(m_loggers->WithGeneral([](CEmuCompleteLogger& logger) { return logger.CalibrationMode(); }));
    EXPECT_TRUE(dialog.IsPolling());
    dialog.reject();
    EXPECT_EQ(0, m_operator.Count(kDisableQuestion));
}

TEST_F(ChannelCalibrationDialogTest, NoCalibratableChannelClosesWith41605AndZeroPointsAreNamed)
{
    // No channel supports calibration, so the first load closes the dialog as Rejected with one
    // box.
    Connect(0);
    {
        CDialogChannelCalibration dialog(m_device.get());
        Open(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(QDialog::Rejected, dialog.result());
        EXPECT_EQ(1, m_operator.Count(
                         QStringLiteral("Data Logger #0001 has no measurement channels that require calibration.")));
    }

    for (auto& channel : m_device->GetProfile()->Body.Channels)
        channel.CalibrationSupported = true;
    // Every channel is supported, but the logger has no points. Each of the three loads names the
    // empty channel before the dialog closes.
    m_loggers->WithGeneral([](CEmuCompleteLogger& logger) { logger.SetCalibrationPoints({}); });
    CDialogChannelCalibration dialog(m_device.get());
    dialog.show();
    // Each of the three first loads names the empty channel; then the dialog closes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 60000));
    EXPECT_EQ(3, m_operator.Count(QStringLiteral("Number of calibration points: 0.")));
    EXPECT_FALSE(dialog.IsPolling());
}

TEST_F(ChannelCalibrationDialogTest, ALoggerThatNeverAnswersClosesTheDialogAfterTheThirdLoad)
{
    Connect(2);
    // The silenced logger answers no request. The dialog gives up after the third load with three
    // critical boxes and no poll left, so the wait allows 120 s.
    m_loggers->GeneralEmulator().SetPersistentFault(CEmuFault::Silence());
    CDialogChannelCalibration dialog(m_device.get());
    dialog.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 120000));
    EXPECT_EQ(3u, m_operator.boxes.size());
    for (const QMessageBox::Icon icon : m_operator.icons)
        EXPECT_EQ(QMessageBox::Critical, icon);
    EXPECT_FALSE(dialog.IsPolling());
}

TEST_F(ChannelCalibrationDialogTest, AFailedPollGivesOneStatusLineAndNoBoxUntilAPollSucceeds)
{
    Connect(1);
    CDialogChannelCalibration dialog(m_device.get());
    Open(dialog);
    WaitForCodes(dialog, 1);
    auto& status = Control<QLabel>(dialog, CDialogChannelCalibration::kStatus);
    EXPECT_TRUE(status.text().isEmpty());
    // The box count is taken once the dialog is polling. Failures that follow must add no box.
    const std::size_t boxes = m_operator.boxes.size();

    m_loggers->GeneralEmulator().SetPersistentFault(CEmuFault::Silence());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status.text().isEmpty(); }, 30000));
    // A failed poll shows one line in the status label instead of a box, and that line clears once
    // a poll succeeds.
    EXPECT_TRUE(status.text().startsWith(QStringLiteral("The measured ADC code cannot be read: "))) << status.text().toStdString();
    EXPECT_EQ(1, status.text().count(u'\n') + 1);
    EXPECT_EQ(boxes, m_operator.boxes.size());

    m_loggers->GeneralEmulator().ClearFaults();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status.text().isEmpty(); }, 30000));
    EXPECT_EQ(boxes, m_operator.boxes.size());
    dialog.reject();
}

TEST_F(ChannelCalibrationDialogTest, ClosingDuringASilentPollWaitsForItsEndInTheModalWait)
{
    Connect(1);
    CDialogChannelCalibration dialog(m_device.get());
    Open(dialog);
    WaitForCodes(dialog, 1);
    // Threads are counted while the worker polls. Afterwards at least one fewer must remain.
    const std::size_t threads = ThreadCount();
    // The logger falls silent; the dialog is closed once a poll waits on the line for its time-out.
    CLoggerEmulator& line = m_loggers->GeneralEmulator();
    line.SetPersistentFault(CEmuFault::Silence());
    const std::size_t answered = line.RequestCount();
    // Waiting for a request past the count taken at the fault ensures a poll is waiting on the
    // silent line when reject is called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.RequestCount() > answered; }, 30000));
    std::vector<bool> busy;
    const auto recording =
        QObject::connect(&CBusyState::Instance(), &CBusyState::BusyChanged, [&busy](bool on) { busy.push_back(on); });

    // reject must block until the pending poll times out. During that wait the busy state goes on
    // once and off once.
    dialog.reject();

    QObject::disconnect(recording);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsPolling());
    // The user-interface thread waited for the poll in the shell's modal wait, which sleeps in its event loop.
    EXPECT_EQ((std::vector<bool>{true, false}), busy);
    EXPECT_LE(ThreadCount(), threads - 1);
}

TEST_F(ChannelCalibrationDialogTest, YesAtClosingTakesTheLoggerOutOfCalibrationMode)
{
    Connect(1, true);
    CDialogChannelCalibration dialog(m_device.get());
    Open(dialog);
    ASSERT_TRUE(dialog.IsPolling());
    m_operator.disableOnClose = true;
    // Escape takes the dialog's reject path. Yes then takes the logger out of calibration mode.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(1, m_operator.Count(kDisableQuestion));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsPolling());
    EXPECT_FALSE(m_loggers->WithGeneral([](CEmuCompleteLogger& logger) { return logger.CalibrationMode(); }));
}
