// The factory settings dialog against the complete emulated loggers over pseudo-terminals and an embedded database.
#include "settingsui/CDialogInputChannelCount.h"
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/CDialogInputValue.h"
#include "settingsui/CDialogLoggerChannelFactorySettings.h"
#include "settingsui/CDialogLoggerFactorySettings.h"
#include "settingsui/CDialogSelectSensorTypeList.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceChannelSettings.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceLogic.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CKX5Info.h"
#include "devices/CUserInterface.h"
#include "testing/uifakes/CFakeDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Dialog = CDialogLoggerFactorySettings;

// Fixture that shows the factory settings dialog for an emulated general logger; a KX5 logger is
// also found so that tests can build their own dialog for it, and the channel fixture below reuses
// the whole SetUp.
class FactorySettingsDialogTest : public CApplicationFixture
{
protected:
    // The order matters: the program folder is written before the application starts, and the
    // database and document are handed to Application before CUserInterface is pointed at it, so
    // the dialogs find them.
    void SetUp() override
    {
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        Application().SetDatabase(App().GetDatabase());
        Application().SetDocument(&m_document);
        CUserInterface::SetApplication(&Application());
        // The first result is taken as the general logger and the second as the KX5, so this
        // relies on Search returning devices in the order of the ports it is given.
        auto found = emulated_test::Search({m_loggers.GeneralPort(), m_loggers.KX5Port()});
        ASSERT_EQ(2u, found.size());
        m_general = std::move(found[0]);
        m_kx5 = std::move(found[1]);
        // Settings are read and the general logger is synchronized before the dialog is built, so
        // the dialog's fields show values read from the logger.
        ASSERT_TRUE(CDeviceExchangeService().ReadSettings(*m_general));
        ASSERT_TRUE(CDeviceExchangeService().ReadKX5Settings(*m_kx5));
        CDeviceSynchronizeTool tool;
        // The tool's error text is a wide string, so it goes through QString to reach gtest's
        // narrow output.
        ASSERT_TRUE(tool.Synchronize(m_general.get())) << QString::fromStdWString(tool.GetErrorText()).toStdString();
        m_dialog = std::make_unique<Dialog>(m_general.get());
        m_dialog->show();
    }

    // The dialog is destroyed first, so it is gone before the document and database it may use are
    // unset.
    void TearDown() override
    {
        m_dialog.reset();
        Application().SetDocument(nullptr);
        Application().SetDatabase(nullptr);
    }

    // Throws instead of returning null, so a missing widget fails the test with its number rather
    // than crashing. The hook callbacks below also use it on dialogs that the code under test
    // creates.
    template <typename T = QWidget>
    static T& ChildOf(QWidget& dialog, int number)
    {
        T* child = FindByNumber<T>(dialog, number);
        if (child == nullptr)
            throw std::runtime_error("no child " + std::to_string(number));
        return *child;
    }
    // Click and Shown act only on the fixture's dialog; tests that build another dialog call
    // ChildOf on it directly.
    void Click(int number) { QTest::mouseClick(&ChildOf<QPushButton>(*m_dialog, number), Qt::LeftButton); }
    QString Shown(int number) { return ChildOf<QLineEdit>(*m_dialog, number).text(); }

    // Answers the one-line input dialog with `text` and OK; with null, with Cancel.
    void ExpectValue(const char* text)
    {
        // The answer is registered before the click that shows the dialog. The lambda keeps the
        // raw pointer, so `text` must outlive the dialog, as the string literals passed here do.
        Hooks().ExpectDialog(CDialogInputValue::kDialogId, [text](QDialog& shown) {
            if (text == nullptr) {
                shown.reject();
                return;
            }
            ChildOf<QLineEdit>(shown, CDialogInputValue::kValueEdit).setText(QString::fromUtf8(text));
            shown.accept();
        });
    }
    void ExpectLabel(const QString& text)
    {
        // Sets the combo's edit text, so a label that is not in the combo's list can still be
        // entered.
        Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [text](QDialog& shown) {
            ChildOf<QComboBox>(shown, CDialogInputLabel::kLabelCombo).setEditText(text);
            shown.accept();
        });
    }
    // Answers the channel-count dialog with `count` chosen (0: Cancel); `offered` receives the list's entries.
    void ExpectCount(int count, QStringList* offered = nullptr)
    {
        // `offered` is filled before the Cancel check, so the offered entries are reported even
        // when the dialog is cancelled. If `count` is not listed, findText gives -1 and the
        // selection is cleared.
        Hooks().ExpectDialog(CDialogInputChannelCount::kDialogId, [count, offered](QDialog& shown) {
            auto& list = ChildOf<QComboBox>(shown, CDialogInputChannelCount::kCountList);
            if (offered != nullptr) {
                for (int i = 0; i < list.count(); ++i)
                    *offered << list.itemText(i);
            }
            if (count == 0) {
                shown.reject();
                return;
            }
            list.setCurrentIndex(list.findText(QString::number(count)));
            shown.accept();
        });
    }

    // Counts only the writes to kApplyWriteCommand, so the result is how many times the settings
    // were applied, not how many writes were made in all.
    std::size_t AppliedWrites()
    {
        return m_loggers.WithGeneral([](CEmuCompleteLogger& logger) {
            const auto& writes = logger.SettingsPart().Writes();
            return static_cast<std::size_t>(std::count_if(writes.begin(), writes.end(), [](const auto& write) {
                return write.address == CEmuSettingsLogger::kApplyWriteCommand;
            }));
        });
    }
    // Tests compare this count before and after a command to show that the command sent nothing to
    // the logger.
    std::size_t GeneralRequests() { return m_loggers.GeneralEmulator().RequestCount(); }
    // Searches the port again, so the serial number comes from the logger and not from m_general's
    // copy; "?" means the search did not find exactly one device.
    std::string LoggerSerialNumber()
    {
        auto found = emulated_test::Search({m_loggers.GeneralPort()});
        return found.size() == 1 ? QString::fromStdWString(found[0]->GetSerialNumber()).toStdString() : "?";
    }
    std::string LoggerLabel()
    {
        return m_loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Label(); });
    }

    // Members are destroyed in reverse order, so the emulated loggers outlive the devices and the
    // dialog that talk to them.
    CEmulatedLoggers m_loggers;
    CFakeDocument m_document;
    std::unique_ptr<CDetectedDevice> m_general;
    std::unique_ptr<CDetectedDevice> m_kx5;
    std::unique_ptr<Dialog> m_dialog;
};

}

// The emulated general logger has 4 channels, so the physical indexes field lists 0 to 3 joined by
// "; ".
TEST_F(FactorySettingsDialogTest, ShowsTheIdentityAndThePhysicalIndexes)
{
    EXPECT_EQ("TL-400", Shown(Dialog::kInternalNameEdit));
    EXPECT_EQ(QString::fromStdWString(m_general->GetPortName()), Shown(Dialog::kPortEdit));
    EXPECT_EQ("Available", Shown(Dialog::kDeviceMapEdit));
    EXPECT_EQ("1", Shown(Dialog::kAddressEdit));
    EXPECT_EQ("0001", Shown(Dialog::kSerialNumberEdit));
    EXPECT_EQ("4", Shown(Dialog::kChannelCountEdit));
    EXPECT_EQ("0; 1; 2; 3", Shown(Dialog::kPhysicalIndexesEdit));
    EXPECT_TRUE(ChildOf<QPushButton>(*m_dialog, Dialog::kRestoreDefaultsButton).isEnabled());
    ExpectNoMissingTexts(*m_dialog);
    Screenshot(*m_dialog, "settingsui/factory-settings");
    EXPECT_TRUE(TextsFit(*m_dialog));
}

// Each refused value brings up a box and then the input dialog again, which is answered with
// Cancel. No request may reach the logger, and the bus address stays 1.
TEST_F(FactorySettingsDialogTest, AddressesOutOfRangeAreRefusedWithTheConvertedNumberAndNeverWritten)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    // 0 and 247 lie just outside [1 .. 246]. "abc" converts to 0. 4294967297 is 2^32+1: wrapped
    // modulo 2^32 it would become 1, a valid address, but the box must show it clamped to
    // 2147483647, and its negative clamped to -2147483648.
    for (const Case& c : {Case{"0", "0"}, Case{"247", "247"}, Case{"abc", "0"}, Case{"4294967297", "2147483647"},
                          Case{"-4294967297", "-2147483648"}}) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = GeneralRequests();
        ExpectValue(c.typed);
        Hooks().ExpectBox(QString("The address you entered (%1) is out of address range: [1 .. 246]").arg(c.shown),
                          QMessageBox::Information);
        ExpectValue(nullptr);
        Click(Dialog::kAddressButton);
        // Checks that each queued box and dialog answer was used by this case before the next case
        // queues its own.
        Hooks().VerifyAllUsed();
        EXPECT_EQ(before, GeneralRequests());
        EXPECT_EQ(1, m_general->m_busAddress);
    }
    // The current address, typed with blanks, ends the command without a write.
    const std::size_t before = GeneralRequests();
    ExpectValue(" 1 ");
    Click(Dialog::kAddressButton);
    EXPECT_EQ(before, GeneralRequests());
}

// "SN-1234567890AB" has 15 characters, one over the limit, so the input is asked for again; the
// 14-character value is then written.
TEST_F(FactorySettingsDialogTest, SerialNumberOfFourteenIsWrittenAndFifteenAsksAgain)
{
    ExpectValue("SN-1234567890AB");
    Hooks().ExpectBox("Entered serial number is too long. Maximum length: 14 characters.", QMessageBox::Information);
    ExpectValue("SN-1234567890A");
    Hooks().ExpectBox("Task 'Write serial number' completed successfully.", QMessageBox::Information);
    Click(Dialog::kSerialNumberButton);
    // Checked both on the logger, through a fresh search, and in the dialog's field.
    EXPECT_EQ("SN-1234567890A", LoggerSerialNumber());
    EXPECT_EQ("SN-1234567890A", Shown(Dialog::kSerialNumberEdit));
}

// An empty serial number needs confirmation. No goes back to the input, and Yes writes the empty
// value.
TEST_F(FactorySettingsDialogTest, EmptySerialNumberConfirmedWithYesResetsIt)
{
    ExpectValue("");
    Hooks().ExpectBox("Serial number not entered. Are you sure you want to reset the serial number?",
                      QMessageBox::Warning, QMessageBox::No);
    ExpectValue("");
    Hooks().ExpectBox("Serial number not entered. Are you sure you want to reset the serial number?",
                      QMessageBox::Warning, QMessageBox::Yes);
    Hooks().ExpectBox("Task 'Write serial number' completed successfully.", QMessageBox::Information);
    Click(Dialog::kSerialNumberButton);
    EXPECT_EQ("", LoggerSerialNumber());
    EXPECT_EQ("", Shown(Dialog::kSerialNumberEdit));
}

TEST_F(FactorySettingsDialogTest, LabelOfTwentyIsWrittenAndTwentyOneAsksAgain)
{
    // 20 characters are accepted; adding "!" makes 21, which brings the too-long box and asks
    // again.
    const QString twenty = "Cold room 'B', rack2";
    ASSERT_EQ(20, twenty.size());
    ExpectLabel(twenty + "!");
    Hooks().ExpectBox("Entered label is too long. Maximum length: 20 characters.", QMessageBox::Information);
    ExpectLabel(twenty);
    Hooks().ExpectBox("Task 'Write label' completed successfully.", QMessageBox::Information);
    Click(Dialog::kLabelButton);
    EXPECT_EQ(twenty.toStdString(), LoggerLabel());
    EXPECT_EQ(twenty, Shown(Dialog::kLabelEdit));
}

// With FACTORY refused, the rights check fails, so no request is sent. The input dialog comes back
// until it is cancelled, and the last rights check is the non-silent one for FACTORY.
TEST_F(FactorySettingsDialogTest, ARightTheUserLacksBringsTheDialogBackAndCancelEndsIt)
{
    Application().RefuseAction(L"FACTORY");
    const std::size_t before = GeneralRequests();
    ExpectValue("0042");
    ExpectValue(nullptr);
    Click(Dialog::kSerialNumberButton);
    EXPECT_EQ(before, GeneralRequests());
    EXPECT_EQ("0001", LoggerSerialNumber());
    EXPECT_EQ("0001", Shown(Dialog::kSerialNumberEdit));
    ASSERT_FALSE(Application().RightsChecks().empty());
    EXPECT_EQ(L"FACTORY", Application().RightsChecks().back().actionKey);
    EXPECT_FALSE(Application().RightsChecks().back().silent);
}

// The device is made current and the hints are cleared first, so the hint count below reflects
// only this command. Going from 4 channels to 2 must apply the settings exactly once and raise
// hint 10111 once.
TEST_F(FactorySettingsDialogTest, ChangedChannelCountIsWrittenOnceAndBringsTheLogicInLine)
{
    CDevice* record = m_general->m_device;
    ASSERT_NE(nullptr, record);
    m_document.SetCurrentDevice(record);
    m_document.ClearHints();
    ExpectCount(2);
    Hooks().ExpectBox("Task 'Write the number of channels' completed successfully.", QMessageBox::Information);
    Click(Dialog::kChannelCountButton);
    EXPECT_EQ(1u, AppliedWrites());
    EXPECT_EQ("2", Shown(Dialog::kChannelCountEdit));
    EXPECT_EQ("0; 1", Shown(Dialog::kPhysicalIndexesEdit));
    EXPECT_EQ(2, m_general->GetProfile()->Header.ChannelCount);
    const std::vector<std::uint32_t> hints = m_document.HintNumbers();
    EXPECT_EQ(1, std::count(hints.begin(), hints.end(), 10111u));
    // The parameters of the channels in use are archived, the others not.
    int archived = 0;
    // Exactly the two logic entries of the channels still in use must remain archived.
    for (const CDeviceLogic& logic : record->m_logic)
        archived += logic.m_archival != 0;
    EXPECT_EQ(2, archived);
}

// With every checksum corrupted, the write fails with "No response". Choosing 3 again, the count
// that just failed, ends the command: no second box is queued, nothing is applied, and 4 is still
// shown.
TEST_F(FactorySettingsDialogTest, TheSameCountAfterAFailedWriteEndsTheCommand)
{
    m_loggers.GeneralEmulator().SetPersistentFault(CEmuFault::CorruptChecksum());
    ExpectCount(3);
    Hooks().ExpectBox("Execution of the task 'Write the number of channels' has failed: Command of beginning "
                      "writing settings is not confirmed: No response.", QMessageBox::Critical);
    ExpectCount(3);
    Click(Dialog::kChannelCountButton);
    EXPECT_EQ("4", Shown(Dialog::kChannelCountEdit));
    EXPECT_EQ(0u, AppliedWrites());
}

// The dialog is built without being shown. A KX5 is fixed at 3 channels, so 3 is the only entry
// offered, and the defaults and indexes buttons are disabled.
TEST_F(FactorySettingsDialogTest, AKX5OffersOnlyThreeChannelsAndNoDefaultsOrIndexes)
{
    Dialog dialog(m_kx5.get());
    EXPECT_EQ("3", ChildOf<QLineEdit>(dialog, Dialog::kChannelCountEdit).text());
    EXPECT_EQ("", ChildOf<QLineEdit>(dialog, Dialog::kPhysicalIndexesEdit).text());
    EXPECT_FALSE(ChildOf<QPushButton>(dialog, Dialog::kRestoreDefaultsButton).isEnabled());
    EXPECT_FALSE(ChildOf<QPushButton>(dialog, Dialog::kPhysicalIndexesButton).isEnabled());
    QStringList offered;
    ExpectCount(3, &offered);
    QTest::mouseClick(&ChildOf<QPushButton>(dialog, Dialog::kChannelCountButton), Qt::LeftButton);
    EXPECT_EQ(QStringList{"3"}, offered);
}

// Return goes through the dialog's accept path. Yes opens the input, and Cancel there keeps the
// dialog open; No closes it as Accepted even without a serial number.
TEST_F(FactorySettingsDialogTest, EnterWithoutSerialNumberAsksToEnterOneAndStaysOpen)
{
    m_general->SetSerialNumber(L"");
    Dialog dialog(m_general.get());
    dialog.show();
    Hooks().ExpectBox("Not specified serial number. Do you want to specify it?", QMessageBox::Question,
                      QMessageBox::Yes);
    ExpectValue(nullptr);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    Hooks().ExpectBox("Not specified serial number. Do you want to specify it?", QMessageBox::Question,
                      QMessageBox::No);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
}

namespace {

using ChannelDialog = CDialogLoggerChannelFactorySettings;

// Channel tests build their own channel dialogs, so the factory dialog from the base SetUp is
// destroyed.
class ChannelFactorySettingsDialogTest : public FactorySettingsDialogTest
{
protected:
    void SetUp() override
    {
        FactorySettingsDialogTest::SetUp();
        // A fatal failure in the base SetUp can leave m_general null, so the rest is skipped.
        if (HasFatalFailure())
            return;
        m_dialog.reset();
        // A copy of the second channel (index 1); at() throws if the profile has fewer than two
        // channels.
        m_channel = m_general->GetProfile()->Body.Channels.at(1);
    }

    static void PressOk(QDialog& dialog) { QTest::mouseClick(&ChildOf<QPushButton>(dialog, 1), Qt::LeftButton); }

    CDeviceChannelSettings m_channel;
};

}

TEST_F(ChannelFactorySettingsDialogTest, ShowsTheBoundParameterAndNothingWhenNoneIsBound)
{
    // The channel's variable address and array index find the bound parameter; a zero m_id would
    // mean none was found.
    const CDeviceLogic bound =
        m_general->m_device->FindLogicByVariableAddress(m_channel.VariableAddress, m_channel.ArrayIndex);
    ASSERT_NE(0, bound.m_id);
    ASSERT_FALSE(bound.m_showText.empty());
    {
        // The number passed to the constructor is the one shown in the title. The inner scope
        // destroys this dialog before the unbound one is built.
        ChannelDialog dialog(m_general.get(), &m_channel, 2);
        EXPECT_EQ("Factory settings of the channel 2", dialog.windowTitle());
        EXPECT_EQ(QString::fromStdWString(bound.m_showText),
                  ChildOf<QLineEdit>(dialog, ChannelDialog::kShowTextEdit).text());
        EXPECT_EQ("Temperature", ChildOf<QLineEdit>(dialog, ChannelDialog::kVariableNameEdit).text());
        EXPECT_EQ("1", ChildOf<QLineEdit>(dialog, ChannelDialog::kArrayIndexEdit).text());
        dialog.show();
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, "settingsui/channel-factory-settings");
        EXPECT_TRUE(TextsFit(dialog));
    }
    // An array index of 200 has no bound parameter here, so both fields come out empty.
    m_channel.ArrayIndex = 200;
    ChannelDialog unbound(m_general.get(), &m_channel, 2);
    EXPECT_EQ("", ChildOf<QLineEdit>(unbound, ChannelDialog::kShowTextEdit).text());
    EXPECT_EQ("", ChildOf<QLineEdit>(unbound, ChannelDialog::kVariableNameEdit).text());
}

TEST_F(ChannelFactorySettingsDialogTest, CalibrationParametersNeedCalibrationAndBodyVersionThree)
{
    struct Case {
        bool supported;
        std::uint8_t bodyVersion;
        bool enabled;
    };
    // The calibration button is enabled only when calibration is supported and the body version is
    // 3. The procedure field is visible whenever calibration is supported, whatever the version.
    for (const Case& c : {Case{true, 3, true}, Case{true, 2, false}, Case{false, 3, false}}) {
        SCOPED_TRACE(c.bodyVersion);
        m_channel.CalibrationSupported = c.supported;
        m_general->GetProfile()->Header.BodyVersion = c.bodyVersion;
        ChannelDialog dialog(m_general.get(), &m_channel, 1);
        EXPECT_EQ(c.enabled, ChildOf<QPushButton>(dialog, ChannelDialog::kCalibrationButton).isEnabled());
        EXPECT_EQ(c.supported, !ChildOf<QLineEdit>(dialog, ChannelDialog::kProcedureEdit).isHidden());
    }
}

TEST_F(ChannelFactorySettingsDialogTest, TypedCorrectionIsStoredOnOkAndNumbersAFloatCannotHoldAreRefused)
{
    // With Internal false the user-correction check stays enabled, so it can be checked below; the
    // case after this one shows that Internal true disables it.
    m_channel.Internal = false;
    m_channel.CorrectionAllowed = false;
    const CDeviceChannelSettings before = m_channel;
    struct Refused {
        const char* incline;
        const char* offset;
        const char* box;
    };
    ChannelDialog dialog(m_general.get(), &m_channel, 1);
    dialog.show();
    auto& incline = ChildOf<QLineEdit>(dialog, ChannelDialog::kInclineEdit);
    auto& offset = ChildOf<QLineEdit>(dialog, ChannelDialog::kOffsetEdit);
    // 1e40 is beyond the float range of about ±3.4e38, and nan and -inf are not finite. Each is
    // refused with the field's name, and the dialog stays open with m_channel unchanged.
    for (const Refused& r : {Refused{"1e40", "0", "\"Incline\": \"1e40\""}, Refused{"1", "nan", "\"Offset\": \"nan\""},
                             Refused{"-inf", "2", "\"Incline\": \"-inf\""}}) {
        SCOPED_TRACE(r.box);
        incline.setText(r.incline);
        offset.setText(r.offset);
        Hooks().ExpectBox(QString(r.box) + " is not a number the logger can store. Enter a finite number from "
                                           "-3.40282e+38 to 3.40282e+38.",
                          QMessageBox::Warning);
        PressOk(dialog);
        Hooks().VerifyAllUsed();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(before.FactoryIncline, m_channel.FactoryIncline);
        EXPECT_EQ(before.FactoryOffset, m_channel.FactoryOffset);
    }
    // " 1,5 " must be stored as 1.5 with the comma as the decimal sign and the blanks ignored,
    // while "abc" is stored as 0.
    incline.setText(" 1,5 ");
    offset.setText("abc");
    ChildOf<QCheckBox>(dialog, ChannelDialog::kUserCorrectionCheck).setChecked(true);
    PressOk(dialog);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(1.5f, m_channel.FactoryIncline);
    EXPECT_EQ(0.0f, m_channel.FactoryOffset);
    EXPECT_TRUE(m_channel.CorrectionAllowed);
}

// The sensor type list edited in the sub-dialog is written to m_channel at once, so it survives
// the reject, but the typed incline is dropped.
TEST_F(ChannelFactorySettingsDialogTest, AllowedTypesChangeStaysWhenTheDialogIsCancelled)
{
    m_channel.AllowedSensorTypes = {1};
    m_channel.Internal = true;
    const float incline = m_channel.FactoryIncline;
    ChannelDialog dialog(m_general.get(), &m_channel, 1);
    dialog.show();
    EXPECT_FALSE(ChildOf<QCheckBox>(dialog, ChannelDialog::kUserCorrectionCheck).isEnabled());
    Hooks().ExpectDialog(CDialogSelectSensorTypeList::kDialogId, [](QDialog& shown) {
        QTest::mouseClick(&ChildOf<QPushButton>(shown, CDialogSelectSensorTypeList::kRemoveAllButton),
                          Qt::LeftButton);
        shown.accept();
    });
    QTest::mouseClick(&ChildOf<QPushButton>(dialog, ChannelDialog::kAllowedTypesButton), Qt::LeftButton);
    ChildOf<QLineEdit>(dialog, ChannelDialog::kInclineEdit).setText("7");
    dialog.reject();
    EXPECT_TRUE(m_channel.AllowedSensorTypes.empty());
    EXPECT_EQ(incline, m_channel.FactoryIncline);
}

// 17 is in range. CheckIdentity then uses m_general's new address 17, so its success shows that
// the logger itself moved to that address.
TEST_F(FactorySettingsDialogTest, AValidAddressIsWrittenAndShown)
{
    ExpectValue("17");
    Hooks().ExpectBox("Task 'Change address' completed successfully.", QMessageBox::Information);
    Click(Dialog::kAddressButton);
    EXPECT_EQ(17, m_general->m_busAddress);
    EXPECT_EQ("17", Shown(Dialog::kAddressEdit));
    // The logger answers at its new address.
    std::int32_t authenticated = 0;
    EXPECT_TRUE(CDeviceExchangeService().CheckIdentity(*m_general, authenticated));
    EXPECT_EQ(1, authenticated);
}

// Answering No must send nothing. The channel count in the profile is then set to 1 only locally,
// so after Yes the field must show the count read back from the logger, which differs from 1.
TEST_F(FactorySettingsDialogTest, RestoreDefaultsAsksFirstAndShowsTheSettingsReadAgain)
{
    const std::size_t before = GeneralRequests();
    Hooks().ExpectBox("Caution! The current data logger settings will be lost.\nRestore default settings?",
                      QMessageBox::Question, QMessageBox::No);
    Click(Dialog::kRestoreDefaultsButton);
    EXPECT_EQ(before, GeneralRequests());

    m_general->GetProfile()->Header.ChannelCount = 1;
    Hooks().ExpectBox("Caution! The current data logger settings will be lost.\nRestore default settings?",
                      QMessageBox::Question, QMessageBox::Yes);
    Hooks().ExpectBox("Task 'Restore default settings' completed successfully.", QMessageBox::Information);
    Click(Dialog::kRestoreDefaultsButton);
    EXPECT_EQ(QString::number(m_general->GetProfile()->Header.ChannelCount), Shown(Dialog::kChannelCountEdit));
    EXPECT_NE(1, m_general->GetProfile()->Header.ChannelCount);
}
