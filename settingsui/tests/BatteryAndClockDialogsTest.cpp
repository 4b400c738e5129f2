// The battery-replacement and clock-calibration dialogs against the emulated general logger, with the program's
// embedded database holding its device type.
#include "settingsui/CDialogChangeBattery.h"
#include "settingsui/CDialogClockCalibration.h"

#include "app/shell/CDialogOpeners.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "settingsui/tests/CEmulatedLoggerFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <vector>

namespace {

// These are the information boxes the two dialogs raise for a refused number. Each one is queued
// with ExpectBox before OK is pressed and matched by its whole text.
const QString kEnterCapacity = QStringLiteral("Enter the capacity of the installed battery.");
const QString kEnterFrequency = QStringLiteral("Enter the calibration frequency.");

// The clock tasks need the logger's device type in the database, the synchronisation the settings image.
class BatteryAndClockDialogsTest : public CEmulatedLoggerFixture
{
protected:
    // The writes to a command address, each as its float.
    std::vector<float> WrittenFloats(std::uint32_t address)
    {
        // The lambda's vector is what WithGeneral returns, so the filter works on the general
        // emulator's own record of command writes.
        return m_loggers.WithGeneral([address](CEmuCompleteLogger& logger) {
            std::vector<float> values;
            for (const auto& write : logger.CommandWrites()) {
                if (write.address != address)
                    continue;
                // Each command carries one 32-bit float. A write of another size is reported but
                // still decoded: the copy takes at most four bytes, and any missing byte stays
                // zero.
                EXPECT_EQ(4u, write.bytes.size());
                std::array<std::uint8_t, 4> bytes{};
                std::copy_n(write.bytes.begin(), std::min<std::size_t>(4, write.bytes.size()), bytes.begin());
                // bit_cast reads the four bytes in the host's byte order, and the tests compare
                // the result exactly against float literals.
                values.push_back(std::bit_cast<float>(bytes));
            }
            return values;
        });
    }

    static void Type(QDialog& dialog, int edit, const QString& text)
    {
        auto* line = FindByNumber<QLineEdit>(dialog, edit);
        // A fatal assertion inside this void helper returns only from the helper, and the test
        // goes on.
        ASSERT_NE(nullptr, line);
        // Selecting everything first makes the typed keys replace the old text rather than add to
        // it.
        line->selectAll();
        QTest::keyClicks(line, text);
    }

    // Number 1 is the default button: OK in the battery dialog, Calibrate in the clock dialog. The
    // click goes through the same path as a user's.
    static void PressOk(QDialog& dialog) { QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton); }

    // Shows the battery dialog and lets its first idle moment read the settings.
    static void Open(QDialog& dialog)
    {
        dialog.show();
        // The zero wait and the extra event pass let the settings read queued on show run.
        // Whatever it posts, such as a box or the dialog closing, is then handled before the test
        // looks.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
};

}

TEST_F(BatteryAndClockDialogsTest, BatteryDialogShowsTheLoggerAndSendsTheTypedCapacity)
{
    CDialogChangeBattery dialog(m_device.get());
    Open(dialog);
    ASSERT_TRUE(dialog.isVisible());
    // "0001" is the emulated general logger's serial number, which also appears in the clock
    // dialog's title.
    EXPECT_EQ(QStringLiteral("0001"), FindByNumber<QLineEdit>(dialog, CDialogChangeBattery::kSerialNumber)->text());
    EXPECT_FALSE(FindByNumber<QLineEdit>(dialog, CDialogChangeBattery::kBatteryType)->text().isEmpty());
    ExpectNoMissingTexts(dialog);
    Screenshot(dialog, QStringLiteral("settingsui/battery-replacement"));
    EXPECT_TRUE(TextsFit(dialog));

    // Refused entries send nothing and keep the dialog open.
    for (const char* refused : {"0", "abc", "1e40", "nan", ""}) {
        SCOPED_TRACE(refused);
        // The cases are zero, text that is no number, a number beyond float range, one that is not
        // finite, and empty text. Each must raise the box and leave focus in the capacity field.
        Type(dialog, CDialogChangeBattery::kCapacity, QString::fromLatin1(refused));
        Hooks().ExpectBox(kEnterCapacity, QMessageBox::Information);
        PressOk(dialog);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(FindByNumber<QLineEdit>(dialog, CDialogChangeBattery::kCapacity)->hasFocus());
    }
    EXPECT_TRUE(WrittenFloats(CEmuCompleteLogger::kBatteryReplacedCommand).empty());

    // The spaces and the decimal comma check that the text is trimmed and that ',' is read as '.'.
    // The written float must equal 2.6f exactly.
    Type(dialog, CDialogChangeBattery::kCapacity, QStringLiteral(" 2,6 "));
    Hooks().ExpectBox(QStringLiteral("Task 'Change battery' completed successfully."), QMessageBox::Information);
    PressOk(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(std::vector<float>{2.6f}, WrittenFloats(CEmuCompleteLogger::kBatteryReplacedCommand));
}

TEST_F(BatteryAndClockDialogsTest, ANegativeCapacityIsSentAsEntered)
{
    CDialogChangeBattery dialog(m_device.get());
    Open(dialog);
    // Only zero and unreadable numbers are refused. A negative capacity is written unchanged as
    // -1200.0f.
    Type(dialog, CDialogChangeBattery::kCapacity, QStringLiteral("-1200"));
    Hooks().ExpectBox(QStringLiteral("Task 'Change battery' completed successfully."), QMessageBox::Information);
    PressOk(dialog);
    EXPECT_EQ(std::vector<float>{-1200.0f}, WrittenFloats(CEmuCompleteLogger::kBatteryReplacedCommand));
}

TEST_F(BatteryAndClockDialogsTest, AFailedSettingsReadClosesTheBatteryDialogAtOnce)
{
    // The fault is set before the dialog is built, so the first settings read already finds the
    // logger silent.
    m_loggers.GeneralEmulator().SetPersistentFault(CEmuFault::Silence());
    CDialogChangeBattery dialog(m_device.get());
    Hooks().ExpectBox(QStringLiteral("Execution of the task 'Read settings' has failed: Error while reading the marker of settings: No response."),
                      QMessageBox::Critical);
    // During Open's event passes the read fails, the critical box is answered, and the dialog
    // closes as Rejected.
    Open(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog.result());
}

TEST_F(BatteryAndClockDialogsTest, AFailedClockSynchronisationWritesNoCapacity)
{
    CDialogChangeBattery dialog(m_device.get());
    Open(dialog);
    ASSERT_TRUE(dialog.isVisible());
    // The fault comes only after the settings read has succeeded, so it hits the time
    // synchronisation that OK runs. The expected boxes show that this step comes before the
    // capacity write.
    m_loggers.GeneralEmulator().SetPersistentFault(CEmuFault::Silence());
    Type(dialog, CDialogChangeBattery::kCapacity, QStringLiteral("2400"));
    Hooks().ExpectBox(QStringLiteral("Execution of the task 'Time synchronization' has failed: Error while writing the variable 'Time zone': No response.."),
                      QMessageBox::Critical);
    Hooks().ExpectBox(QStringLiteral("The capacity of the new battery is not set, as there were errors while time "
                                     "synchronization."),
                      QMessageBox::Critical);
    PressOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    // The typed capacity stays in place so that the user can press OK again once the logger
    // answers.
    EXPECT_EQ(QStringLiteral("2400"), FindByNumber<QLineEdit>(dialog, CDialogChangeBattery::kCapacity)->text());
    m_loggers.GeneralEmulator().ClearFaults();
    EXPECT_TRUE(WrittenFloats(CEmuCompleteLogger::kBatteryReplacedCommand).empty());
}

TEST_F(BatteryAndClockDialogsTest, ClockDialogSendsTheTypedFrequencyAndRefusesNone)
{
    // This installs the shell's openers, so CDialogOpeners::Open(ShellDialog::Clock) can build
    // this dialog. Clear at the end is its pair.
    RegisterSettingsOpeners();
    // The lambda runs while Open below keeps the dialog in its modal run. Its last OK press
    // accepts the dialog, and Open then returns Accepted.
    Hooks().ExpectDialog(CDialogClockCalibration::kDialogId, [this](QDialog& dialog) {
        EXPECT_EQ(QStringLiteral("Clock Calibration of Data Logger #0001"), dialog.windowTitle());
        EXPECT_EQ(QStringLiteral("Calibrate"), FindByNumber<QPushButton>(dialog, 1)->text());
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("settingsui/clock-calibration"));
        EXPECT_TRUE(TextsFit(dialog));
        for (const char* refused : {"", "0", "x", "1e40", "inf"}) {
            SCOPED_TRACE(refused);
            Type(dialog, CDialogClockCalibration::kFrequency, QString::fromLatin1(refused));
            Hooks().ExpectBox(kEnterFrequency, QMessageBox::Information);
            PressOk(dialog);
            EXPECT_TRUE(FindByNumber<QLineEdit>(dialog, CDialogClockCalibration::kFrequency)->hasFocus());
        }
        EXPECT_TRUE(WrittenFloats(CEmuCompleteLogger::kClockCalibrationCommand).empty());
        // 32768.5 needs 16 integer bits and one fraction bit, well within a float's 24, so the
        // exact comparison of the written float holds.
        Type(dialog, CDialogClockCalibration::kFrequency, QStringLiteral("32768,5"));
        Hooks().ExpectBox(QStringLiteral("Task 'Clock calibration' completed successfully."),
                          QMessageBox::Information);
        PressOk(dialog);
    });
    // Only the connected device is set, which is what the clock opener needs to find the logger.
    DialogRequest request;
    request.connected = m_device.get();
    EXPECT_EQ(QDialog::Accepted, CDialogOpeners::Open(ShellDialog::Clock, request));
    EXPECT_EQ(std::vector<float>{32768.5f}, WrittenFloats(CEmuCompleteLogger::kClockCalibrationCommand));
    CDialogOpeners::Clear();
}

TEST_F(BatteryAndClockDialogsTest, ClockDialogFitsItsTextsAndItsTitleInEveryShippedLanguage)
{
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        // The language is loaded before the dialog is built, so each dialog takes its texts from
        // that language. Loading ends with the iteration.
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        CDialogClockCalibration dialog(m_device.get());
        Open(dialog);
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("settingsui/clock-calibration-%1")
                               .arg(QString::fromLatin1(LanguageName(file)).left(10)));
        EXPECT_TRUE(TextsFit(dialog));
    }
}
