// The small input dialogs on real widgets, worked through the shell's dialog hook as a user would.
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CDialogInputAttestatInfo.h"
#include "settingsui/CDialogInputChannelCount.h"
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/CDialogInputValue.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"

#include "app/shell/CDialogOpeners.h"
#include "app/shell/CShellHooks.h"
#include "database/CdbLoggers.h"
#include "devices/CUserInterface.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for the small input dialogs. Its helpers find controls by their number, press button 1
// as OK and read combo entries in order, so each test reaches a dialog only through the widgets a
// user would touch.
class InputDialogsTest : public CApplicationFixture
{
protected:
    // Finds the child with this number as a T through FindByNumber. When nothing matches it throws
    // std::runtime_error naming the number, so a missing control fails the test readably instead
    // of dereferencing null.
    template <typename T = QWidget>
    static T& Child(QWidget& dialog, int number)
    {
        T* child = FindByNumber<T>(dialog, number);
        if (child == nullptr)
            throw std::runtime_error("no child " + std::to_string(number));
        return *child;
    }
    // Clicks button 1 with a real mouse click, so the dialog's own OK handling and checks run
    // rather than a direct accept().
    static void ClickOk(QWidget& dialog) { QTest::mouseClick(&Child<QPushButton>(dialog, 1), Qt::LeftButton); }

    // Collects the entries in list order, so comparing against a QStringList checks the order as
    // well as the contents.
    static QStringList Items(const QComboBox& list)
    {
        QStringList items;
        for (int i = 0; i < list.count(); ++i)
            items << list.itemText(i);
        return items;
    }

    // Runs the event loop until it has waited for events once more: an idle moment as the user's session has them.
    static void RunUntilIdle()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // A battery with a life model, so the estimates carry numbers.
    static CDeviceBatteryInfo Battery() { return CDeviceBatteryInfo(50.0f, 3000.0f, 10.0f, 1200.0f, 1); }
};

// Three cases. A range of 3 to 3 gives the "must be 3" sentence and one entry. A range of 1 to 4
// with current 2 lists 1 to 4 and selects "2". Current 6 lies outside 1 to 4, so nothing is
// selected and the current text is empty.
TEST_F(InputDialogsTest, ChannelCountOffersTheRangeAndSelectsTheCurrentNumber)
{
    struct Case {
        std::uint8_t minimum, maximum, current;
        QString rangeText;
        QStringList entries;
        QString selected;
    };
    const std::vector<Case> cases = {
        {3, 3, 3, "Number of channels for this data logger must be 3.", {"3"}, "3"},
        {1, 4, 2, "Number of channels for this data logger must be within range\nfrom 1 to 4.", {"1", "2", "3", "4"},
         "2"},
        {1, 4, 6, "Number of channels for this data logger must be within range\nfrom 1 to 4.", {"1", "2", "3", "4"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeText.toStdString() + " current " + std::to_string(c.current));
        CDialogInputChannelCount dialog;
        dialog.SetRange(c.minimum, c.maximum);
        dialog.SetCount(c.current);
        // The shell hook runs this callback while the dialog with this id is shown. reject()
        // closes it, so ExecDialog returns and the next case starts with a fresh dialog.
        Hooks().ExpectDialog(CDialogInputChannelCount::kDialogId, [&](QDialog& shown) {
            EXPECT_EQ(c.rangeText, Child<QLabel>(shown, CDialogInputChannelCount::kRangeText).text());
            auto& list = Child<QComboBox>(shown, CDialogInputChannelCount::kCountList);
            EXPECT_EQ(c.entries, Items(list));
            EXPECT_EQ(c.selected, list.currentText());
            ExpectNoMissingTexts(shown);
            shown.reject();
        });
        CShellHooks::Current().ExecDialog(dialog);
    }
}

// The count 12 lies outside 1 to 8, so nothing is selected. The first OK must show the information
// box and leave the dialog open. Choosing "5" lets the second OK close it, and GetCount then
// returns 5.
TEST_F(InputDialogsTest, ChannelCountWithoutSelectionAsksAndStaysOpen)
{
    CDialogInputChannelCount dialog;
    dialog.SetRange(1, 8);
    dialog.SetCount(12);
    Hooks().ExpectDialog(CDialogInputChannelCount::kDialogId, [&](QDialog& shown) {
        // Registered before the click, because the box appears during the click.
        Hooks().ExpectBox("Specify the number of channels.", QMessageBox::Information);
        ClickOk(shown);
        EXPECT_TRUE(shown.isVisible());
        auto& list = Child<QComboBox>(shown, CDialogInputChannelCount::kCountList);
        list.hidePopup();
        list.setCurrentIndex(list.findText("5"));
        ClickOk(shown);
        EXPECT_FALSE(shown.isVisible());
    });
    EXPECT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(dialog));
    EXPECT_EQ(5, dialog.GetCount());
}

// Each case gives the bounds and the expected entries. From 2 to 7200 there are 16 entries, "1
// second" to "1 hour". From 20 to 600 there are 8, "10 seconds" to "5 minutes". From 25 to 35 only
// "15 seconds" fits. In each case the shown seconds are half the bound values.
TEST_F(InputDialogsTest, PeriodListHoldsTheStandardPeriodsWithinTheBounds)
{
    struct Case {
        std::uint32_t lower, upper;
        int count;
        QString first, last;
    };
    for (const Case& c : {Case{2, 7200, 16, "1 second", "1 hour"}, Case{20, 600, 8, "10 seconds", "5 minutes"},
                          Case{25, 35, 1, "15 seconds", "15 seconds"}}) {
        SCOPED_TRACE(std::to_string(c.lower) + " to " + std::to_string(c.upper));
        // Only the last two archive values change between cases; the battery is the same fixed
        // model each time.
        CDialogInputArchPeriod dialog(CDeviceArchiveInfo(120, 10000, c.lower, c.upper), Battery());
        Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [&](QDialog& shown) {
            const QStringList items = Items(Child<QComboBox>(shown, CDialogInputArchPeriod::kPeriodList));
            // ASSERT rather than EXPECT, so front() and back() are never called on a list of the
            // wrong size.
            ASSERT_EQ(c.count, items.size());
            EXPECT_EQ(c.first, items.front());
            EXPECT_EQ(c.last, items.back());
        });
        CShellHooks::Current().ExecDialog(dialog);
    }
}

// The stored period 120 starts the list on "1 minute". One step down gives "2 minutes", which
// GetPeriod reports as 240, again twice the shown seconds.
TEST_F(InputDialogsTest, ChosenPeriodUpdatesTheForecastsAndComesBack)
{
    CDialogInputArchPeriod dialog(CDeviceArchiveInfo(120, 10000, 2, 7200), Battery());
    dialog.SetTemperature(25.0f);
    dialog.SetTemperatureRange(-40.0f, 85.0f);
    Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [&](QDialog& shown) {
        auto& list = Child<QComboBox>(shown, CDialogInputArchPeriod::kPeriodList);
        auto& fill = Child<QLineEdit>(shown, CDialogInputArchPeriod::kFillTime);
        auto& life = Child<QPlainTextEdit>(shown, CDialogInputArchPeriod::kBatteryLife);
        EXPECT_EQ("1 minute", list.currentText());
        EXPECT_EQ("When logging period is 1 minute", Child<QGroupBox>(shown, CDialogInputArchPeriod::kPeriodGroup).title());
        // Captured before the change, so the checks after the key press show that both forecasts
        // were recomputed from the new period.
        const QString fillAtMinute = fill.text();
        const QString lifeAtMinute = life.toPlainText();
        // The forecast names the set temperature of 25 and also a line at -20, even though -40 is
        // the lower limit of the range.
        EXPECT_TRUE(lifeAtMinute.contains("At the temperature 25 °C")) << lifeAtMinute.toStdString();
        EXPECT_TRUE(lifeAtMinute.contains("At the temperature -20 °C")) << lifeAtMinute.toStdString();

        // Focus and a real key press, so the change arrives through the combo's own signals, as a
        // user's would.
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_EQ("2 minutes", list.currentText());
        EXPECT_EQ("When logging period is 2 minutes",
                  Child<QGroupBox>(shown, CDialogInputArchPeriod::kPeriodGroup).title());
        EXPECT_NE(fillAtMinute, fill.text());
        EXPECT_NE(lifeAtMinute, life.toPlainText());
        ExpectNoMissingTexts(shown);
        // Screenshot and fit check run on the dialog as it stands after the change, with the
        // longer "2 minutes" texts in place.
        Screenshot(shown, "settingsui/period-dialog");
        EXPECT_TRUE(TextsFit(shown));
        ClickOk(shown);
    });
    ASSERT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(dialog));
    EXPECT_EQ(240u, dialog.GetPeriod());
}

// The typed text is checked three ways: read on OK, clamped when focus leaves the edit, and
// clamped on Enter.
TEST_F(InputDialogsTest, TemperatureIsReadAsTypedAndClampedOnFocusLossAndOnEnter)
{
    enum class Leave { ClickOk, FocusThenOk, EnterKey };
    struct Case {
        const char* name;
        QString typed;
        Leave leave;
        QString box;
        float expected;
    };
    // A comma decimal with blanks reads as 5.5, and "warm" reads as 0. Below -30 or above 70 the
    // value is clamped to that limit, and a box names the limit.
    const std::vector<Case> cases = {
        {"decimal comma", " 5,5 ", Leave::ClickOk, "", 5.5f},
        {"not a number", "warm", Leave::ClickOk, "", 0.0f},
        {"below on focus loss", "-45", Leave::FocusThenOk, "Minimum operating temperature for this data logger: -30 °C.",
         -30.0f},
        {"above on focus loss", "99.5", Leave::FocusThenOk,
         "Maximum operating temperature for this data logger: 70 °C.", 70.0f},
        {"below with Enter", "-45", Leave::EnterKey, "Minimum operating temperature for this data logger: -30 °C.",
         -30.0f},
        {"above with Enter", "71", Leave::EnterKey, "Maximum operating temperature for this data logger: 70 °C.",
         70.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialogInputArchPeriod dialog(CDeviceArchiveInfo(120, 10000, 2, 7200), Battery());
        dialog.SetTemperature(20.0f);
        dialog.SetTemperatureRange(-30.0f, 70.0f);
        Hooks().ExpectDialog(CDialogInputArchPeriod::kDialogId, [&](QDialog& shown) {
            auto& edit = Child<QLineEdit>(shown, CDialogInputArchPeriod::kTemperatureEdit);
            // SetTemperature(20) appears as "20" before anything is typed.
            EXPECT_EQ("20", edit.text());
            edit.setText(c.typed);
            // Boxes are registered only for the clamping cases. A box shown in any other case
            // finds no expectation, and VerifyAllUsed below fails if a registered one never
            // appears.
            if (!c.box.isEmpty())
                Hooks().ExpectBox(c.box, QMessageBox::Information);
            // A focus-out event sent straight to the edit must already replace the text with the
            // clamped value and update the life-at-temperature line, before OK is pressed.
            if (c.leave == Leave::FocusThenOk) {
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QCoreApplication::sendEvent(&edit, &out);
                EXPECT_EQ(QString::number(c.expected), edit.text());
                EXPECT_TRUE(Child<QLineEdit>(shown, CDialogInputArchPeriod::kLifeAtTemperature)
                                .text()
                                .contains(QString::number(c.expected) + " °C"));
            }
            // Enter must both clamp and accept the dialog, since ExecDialog is then expected to
            // return Accepted.
            if (c.leave == Leave::EnterKey)
                QTest::keyClick(&edit, Qt::Key_Return);
            else
                ClickOk(shown);
        });
        ASSERT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(dialog));
        EXPECT_FLOAT_EQ(c.expected, dialog.GetTemperature());
        // Checked inside the loop, so a box left unused by one case cannot be consumed by the
        // next.
        Hooks().VerifyAllUsed();
    }
}

// With a maximum of 12, thirteen characters are refused and exactly twelve pass. With a maximum of
// 0 a long number passes too, so this dialog treats 0 as no limit.
TEST_F(InputDialogsTest, CertificateNumberLongerThanTheMaximumIsRefused)
{
    struct Case {
        int maxLength;
        QString typed;
        bool refused;
    };
    for (const Case& c : {Case{12, "ABCDEFGHIJKLM", true}, Case{12, "ABCDEFGHIJKL", false},
                          Case{0, "A number longer than twelve", false}}) {
        SCOPED_TRACE(c.typed.toStdString());
        const CTime validUntil = 1798761600;    // 2027-01-01 00:00 UTC
        CDialogInputAttestatInfo dialog("N-1", c.maxLength, validUntil);
        Hooks().ExpectDialog(CDialogInputAttestatInfo::kDialogId, [&](QDialog& shown) {
            auto& number = Child<QLineEdit>(shown, CDialogInputAttestatInfo::kNumberEdit);
            EXPECT_EQ("N-1", number.text());
            number.setText(c.typed);
            auto& date = Child<QDateEdit>(shown, CDialogInputAttestatInfo::kDateEdit);
            // The date moves 31 days. GetValidUntil must then return the start plus 31 * 86400
            // seconds, one day per 86400.
            date.setDate(date.date().addDays(31));
            // A refused number shows the box and keeps the dialog open. "SHORT" replaces it, so
            // the second OK accepts and "SHORT" is the number handed back.
            if (c.refused) {
                Hooks().ExpectBox("Entered protocol number is too long. Maximum length of protocol number is 12 "
                                  "characters.",
                                  QMessageBox::Information);
                ClickOk(shown);
                EXPECT_TRUE(shown.isVisible());
                number.setText("SHORT");
            }
            ClickOk(shown);
        });
        ASSERT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(dialog));
        EXPECT_EQ(c.refused ? QString("SHORT") : c.typed, dialog.GetNumber());
        EXPECT_EQ(validUntil + 31 * 86400, dialog.GetValidUntil());
        Hooks().VerifyAllUsed();
    }
}

// Both halves type text with surrounding blanks. The value dialog hands back a trimmed value,
// while the label dialog returns the text unchanged, blanks and non-Latin letters included.
TEST_F(InputDialogsTest, ValueIsTrimmedWhileALabelKeepsItsBlanks)
{
    CDialogInputValue value(QStringLiteral("Serial Number"));
    value.SetPrompt(QStringLiteral("New serial number:"));
    value.SetValue(QStringLiteral("0001"));
    Hooks().ExpectDialog(CDialogInputValue::kDialogId, [&](QDialog& shown) {
        EXPECT_EQ("Serial Number", shown.windowTitle());
        EXPECT_EQ("New serial number:", Child<QLabel>(shown, CDialogInputValue::kPrompt).text());
        auto& edit = Child<QLineEdit>(shown, CDialogInputValue::kValueEdit);
        EXPECT_EQ("0001", edit.text());
        // Spaces and a tab around "0002" are removed; GetValue returns "0002".
        edit.setText("  0002 \t");
        ClickOk(shown);
    });
    ASSERT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(value));
    EXPECT_EQ("0002", value.GetValue());

    CDialogInputLabel label;
    label.SetLabel(QStringLiteral("Old"));
    Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [&](QDialog& shown) {
        auto& combo = Child<QComboBox>(shown, CDialogInputLabel::kLabelCombo);
        EXPECT_EQ("Old", combo.currentText());
        combo.setEditText("  Склад 'Північ'  ");
        ClickOk(shown);
    });
    ASSERT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(label));
    EXPECT_EQ("  Склад 'Північ'  ", label.GetLabel());
}

TEST_F(InputDialogsTest, InputValueOpenerShowsTheRequestAndHandsBackOnlyAnAcceptedValue)
{
    // Registers the openers, so CDialogOpeners::Open finds the one for InputValue. Clear at the
    // end removes them again for later tests.
    RegisterSettingsOpeners();
    QString value = QStringLiteral("New label");
    DialogRequest request;
    request.caption = QStringLiteral("Create a new text label");
    request.prompt = QStringLiteral("New label:");
    request.value = &value;
    Hooks().ExpectDialog(CDialogInputValue::kDialogId, [&](QDialog& shown) {
        EXPECT_EQ("Create a new text label", shown.windowTitle());
        EXPECT_EQ("New label:", Child<QLabel>(shown, CDialogInputValue::kPrompt).text());
        auto& edit = Child<QLineEdit>(shown, CDialogInputValue::kValueEdit);
        EXPECT_EQ("New label", edit.text());
        // Only the outer blanks are trimmed; the quote, semicolon and dashes reach the request's
        // value as typed.
        edit.setText(" O'Brien; -- ");
        ClickOk(shown);
    });
    EXPECT_EQ(QDialog::Accepted, CDialogOpeners::Open(ShellDialog::InputValue, request));
    EXPECT_EQ("O'Brien; --", value);

    // Cancelled: the value stays as it was.
    Hooks().ExpectDialog(CDialogInputValue::kDialogId, [&](QDialog& shown) {
        Child<QLineEdit>(shown, CDialogInputValue::kValueEdit).setText("typed");
        shown.reject();
    });
    // A rejected dialog hands back nothing, so the value stays "O'Brien; --" from the accepted
    // run, not the "typed" text.
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::InputValue, request));
    EXPECT_EQ("O'Brien; --", value);
    CDialogOpeners::Clear();
}

// Fixture whose database holds four labels, added out of order and one of them non-Latin, for the
// tests of the label list.
class LabelListTest : public InputDialogsTest
{
protected:
    void SetUp() override
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        // Each AddLabel must return an id above 0, or the test stops before any dialog opens.
        for (const wchar_t* text : {L"Warehouse", L"Cellar", L"м'ясо", L"Attic"})
            ASSERT_GT(App().GetDatabase()->AddLabel(CDBLabelDescr(0, text)), 0);
    }
};

// By the time the callback runs the labels are loaded. They are sorted with the Latin names first
// and the Cyrillic one last, and the current label "Cellar" is selected.
TEST_F(LabelListTest, LabelsAreLoadedSortedAtTheFirstIdleMomentWithTheCurrentOneChosen)
{
    CDialogInputLabel dialog;
    dialog.SetLabel(QStringLiteral("Cellar"));
    Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [&](QDialog& shown) {
        auto& combo = Child<QComboBox>(shown, CDialogInputLabel::kLabelCombo);
        EXPECT_TRUE(dialog.IsLoaded());
        EXPECT_EQ(QStringList({"Attic", "Cellar", "Warehouse", "м'ясо"}), Items(combo));
        EXPECT_EQ("Cellar", combo.itemText(combo.currentIndex()));
        combo.setCurrentIndex(combo.findText("м'ясо"));
        ClickOk(shown);
    });
    ASSERT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(dialog));
    EXPECT_EQ("м'ясо", dialog.GetLabel());
}

// While the database is disconnected the load fails without a box. After reconnecting, one idle
// pass fills the list with the four labels. The index stays -1 because "Typed before" is not among
// them, and the typed text survives.
TEST_F(LabelListTest, FailedReadIsTriedAgainAtTheNextIdleMomentWithoutAMessage)
{
    CDialogInputLabel dialog;
    dialog.SetLabel(QStringLiteral("Typed before"));
    Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [&](QDialog& shown) {
        auto& combo = Child<QComboBox>(shown, CDialogInputLabel::kLabelCombo);
        EXPECT_FALSE(dialog.IsLoaded());
        EXPECT_EQ(0, combo.count());
        EXPECT_EQ("Typed before", combo.currentText());
        ASSERT_TRUE(App().ConnectDatabase());
        RunUntilIdle();
        EXPECT_TRUE(dialog.IsLoaded());
        EXPECT_EQ(4, combo.count());
        EXPECT_EQ(-1, combo.currentIndex());
        EXPECT_EQ("Typed before", combo.currentText());
        ClickOk(shown);
    });
    // Disconnected before ExecDialog, so the load attempted when the dialog is shown fails.
    App().DisconnectDatabase();
    ASSERT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(dialog));
    EXPECT_EQ("Typed before", dialog.GetLabel());
    EXPECT_TRUE(Hooks().Boxes().empty());
}

// A dialog closed, or destroyed, while its load still waits for an idle moment never reads.
TEST_F(LabelListTest, ClosedDialogNeverLoads)
{
    App().DisconnectDatabase();
    CDialogInputLabel closed;
    closed.show();
    // This idle pass is the load attempt, and it fails against the disconnected database.
    RunUntilIdle();
    EXPECT_FALSE(closed.IsLoaded());
    closed.hide();

    // The QPointer turns null when the dialog is deleted. A load still waiting for the deleted
    // dialog must not run against freed memory once the database comes back.
    QPointer<CDialogInputLabel> destroyed = new CDialogInputLabel;
    destroyed->show();
    delete destroyed;

    ASSERT_TRUE(App().ConnectDatabase());
    RunUntilIdle();
    // Two idle passes, so a retry queued during the first one would also get its chance to run.
    RunUntilIdle();
    EXPECT_FALSE(closed.IsLoaded());
    EXPECT_TRUE(destroyed.isNull());
}

}  // namespace
