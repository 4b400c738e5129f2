// The list of connected loggers on the application object and its document, with the emulated loggers.
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/CDialogInputValue.h"
#include "settingsui/CDialogLoggerFactorySettings.h"
#include "settingsui/CDialogLoggerOnlineList.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"
#include "testing/language/ScopedLanguage.h"

#include "app/shell/CDialogOpeners.h"
#include "app/document/CKelvaroDoc.h"
#include "app/document/CUpdateHint.h"
#include "database/CDBUserDescr.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "foundation/ResourceStrings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using List = CDialogLoggerOnlineList;

// Each test starts the application with the emulated loggers and records every update hint that
// the current document emits. The hints are kept in order so a test can check which hints one
// action caused.
class OnlineListDialogTest : public CApplicationFixture
{
protected:
    // The emulated loggers' files are written into the program folder before StartApplication, so
    // they are in place when the application starts.
    void SetUp() override
    {
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        // m_context is the receiver, so the connection ends when the fixture is destroyed. Each
        // hint is copied down as its number and device pointer at the moment it is emitted.
        QObject::connect(Document(), &CKelvaroDoc::UpdateHint, &m_context,
                         [this](const CUpdateHint& hint) { m_hints.push_back({hint.Number(), hint.Device()}); });
    }

    CKelvaroDoc* Document() { return App().GetCurrentDocument(); }

    // Both emulated loggers found, their settings read and added to the document in port order.
    void Connect()
    {
        // The emulators answer on two ports. found[0] is the general logger and found[1] is the
        // KX5, which is why each gets its own settings read. A failed ASSERT here ends only this
        // helper, not the calling test.
        auto found = emulated_test::Search({m_loggers.GeneralPort(), m_loggers.KX5Port()});
        ASSERT_EQ(2u, found.size());
        ASSERT_TRUE(CDeviceExchangeService().ReadSettings(*found[0]));
        ASSERT_TRUE(CDeviceExchangeService().ReadKX5Settings(*found[1]));
        for (auto& logger : found)
            Document()->AddConnected(std::move(logger), true);
    }
    // The index counts in the document's own order, which Connect fills in port order: 0 is the
    // general logger and 1 is the KX5.
    CDetectedDevice* Connected(std::size_t index)
    {
        auto it = Document()->GetConnected().begin();
        std::advance(it, index);
        return it->get();
    }

    // Creates the user with the code "code" and grants each right by looking up its action key. A
    // zero id is reported as a failure but still returned.
    std::int32_t AddUser(const std::wstring& name, std::initializer_list<const wchar_t*> rights)
    {
        CdbLoggers& db = *App().GetDatabase();
        const std::int32_t id = db.AddUser(CDBUserDescr(name), L"code");
        EXPECT_NE(id, 0);
        for (const wchar_t* key : rights)
            EXPECT_TRUE(db.AllowAction(id, App().FindActionDescr(key).m_id));
        return id;
    }

    static QTreeWidget& ListOf(QWidget& dialog) { return *FindByNumber<QTreeWidget>(dialog, List::kLoggerList); }
    static QPushButton& Button(QWidget& dialog, int number) { return *FindByNumber<QPushButton>(dialog, number); }

    // A hint as it was seen, holding the number and device taken from CUpdateHint.
    struct Hint {
        std::uint32_t number;
        CDevice* device;
    };
    CEmulatedLoggers m_loggers;
    QObject m_context;
    std::vector<Hint> m_hints;
};

}

// With no logger connected, the list still has its five columns. Pressing OK selects nothing and
// sends no hint.
TEST_F(OnlineListDialogTest, AnEmptyListShowsNoRowsAndOkChangesNothing)
{
    ASSERT_TRUE(LogInAs(L"root"));
    List dialog;
    dialog.show();
    EXPECT_EQ(0, ListOf(dialog).topLevelItemCount());
    EXPECT_EQ(5, ListOf(dialog).columnCount());
    // The button numbered 1 accepts the dialog, as the result check below confirms.
    QTest::mouseClick(&Button(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(nullptr, Document()->GetCurrentConnected());
    EXPECT_TRUE(m_hints.empty());
}

// The first user may only log in, while the second also holds FACTORY. The button should show only
// for the second.
TEST_F(OnlineListDialogTest, TheFactoryButtonIsOnlyForALoggedInUserHoldingFactory)
{
    AddUser(L"Koval", {L"LOGIN"});
    AddUser(L"Melnyk", {L"LOGIN", L"FACTORY"});
    struct Case {
        const wchar_t* user;
        bool shown;
    };
    // The first case runs before anyone has logged in, so it needs no logout.
    for (const Case& c : {Case{nullptr, false}, Case{L"Koval", false}, Case{L"Melnyk", true}}) {
        SCOPED_TRACE(c.user == nullptr ? "nobody" : QString::fromWCharArray(c.user).toStdString());
        if (c.user != nullptr) {
            // Logging out first keeps the previous case's user from deciding the next case.
            App().OnUserLogout();
            ASSERT_TRUE(LogInAs(c.user));
        }
        List dialog;
        dialog.show();
        // isVisible is false for any widget whose dialog is not shown, which is why show() comes
        // first.
        EXPECT_EQ(c.shown, Button(dialog, List::kFactoryButton).isVisible());
    }
}

TEST_F(OnlineListDialogTest, OkMakesTheSelectedLoggerCurrentWithoutAHint)
{
    Connect();
    ASSERT_TRUE(Document()->SetCurrentConnected(Connected(1)));
    // Connect and SetCurrentConnected may already have sent hints. Clearing them leaves only what
    // the dialog itself sends.
    m_hints.clear();
    List dialog;
    dialog.show();
    QTreeWidget& list = ListOf(dialog);
    ASSERT_EQ(2, list.topLevelItemCount());
    // The dialog opens with the document's current logger selected, here the second row.
    EXPECT_TRUE(list.topLevelItem(1)->isSelected());
    list.setCurrentItem(list.topLevelItem(0));
    QTest::mouseClick(&Button(dialog, 1), Qt::LeftButton);
    EXPECT_EQ(Connected(0), Document()->GetCurrentConnected());
    EXPECT_TRUE(m_hints.empty());
}

// The logger must already be linked to a database record before the factory dialog runs, so the
// test can check that it is linked to another record afterwards.
TEST_F(OnlineListDialogTest, AfterTheFactoryDialogTheRowShowsTheNewTextsAndTheLoggerIsLinkedAgain)
{
    Connect();
    ASSERT_TRUE(LogInAs(L"root"));
    CDetectedDevice* logger = Connected(0);
    CDeviceSynchronizeTool tool;
    ASSERT_TRUE(tool.Synchronize(logger)) << QString::fromStdWString(tool.GetErrorText()).toStdString();
    // The record kept here is the one the logger is linked to before the dialog runs.
    CDevice* oldRecord = logger->m_device;
    ASSERT_NE(nullptr, oldRecord);
    ASSERT_TRUE(Document()->SetCurrentConnected(logger));

    // In the factory dialog the serial number and the label are changed, then it is closed with Close.
    Hooks().ExpectDialog(CDialogLoggerFactorySettings::kDialogId, [](QDialog& factory) {
        // Each button opens its own input dialog. The expectations registered below answer those
        // dialogs and the success boxes that follow the writes.
        QTest::mouseClick(&Button(factory, CDialogLoggerFactorySettings::kSerialNumberButton), Qt::LeftButton);
        QTest::mouseClick(&Button(factory, CDialogLoggerFactorySettings::kLabelButton), Qt::LeftButton);
        factory.reject();
    });
    Hooks().ExpectDialog(CDialogInputValue::kDialogId, [](QDialog& shown) {
        FindByNumber<QLineEdit>(shown, CDialogInputValue::kValueEdit)->setText("0077");
        shown.accept();
    });
    Hooks().ExpectBox("Task 'Write serial number' completed successfully.", QMessageBox::Information);
    Hooks().ExpectDialog(CDialogInputLabel::kDialogId, [](QDialog& shown) {
        FindByNumber<QComboBox>(shown, CDialogInputLabel::kLabelCombo)->setEditText("Moved to lab 3");
        shown.accept();
    });
    Hooks().ExpectBox("Task 'Write label' completed successfully.", QMessageBox::Information);

    List dialog;
    dialog.show();
    ASSERT_TRUE(Button(dialog, List::kFactoryButton).isVisible());
    m_hints.clear();
    QTest::mouseClick(&Button(dialog, List::kFactoryButton), Qt::LeftButton);

    // The first row belongs to the general logger and now shows the serial number and label typed
    // in the hooks.
    QTreeWidgetItem& row = *ListOf(dialog).topLevelItem(0);
    EXPECT_EQ("0077", row.text(1));
    EXPECT_EQ("Moved to lab 3", row.text(2));
    ASSERT_FALSE(m_hints.empty());
    // The first hint sent after the click names the old record.
    EXPECT_EQ(10106u, m_hints.front().number);
    EXPECT_EQ(oldRecord, m_hints.front().device);
    ASSERT_NE(nullptr, logger->m_device);
    EXPECT_EQ(L"0077", logger->m_device->m_serialNo);
    // The logger points at a record holding the new serial, and that record points back at the
    // logger. The old record points at no logger, so the two records must differ.
    EXPECT_EQ(logger, logger->m_device->GetDetectedDevice());
    EXPECT_EQ(nullptr, oldRecord->GetDetectedDevice());
}

TEST_F(OnlineListDialogTest, AsANewUserSeesItTheListShowsWholePortPathsAndTheCurrentRow)
{
    Connect();
    ASSERT_TRUE(Document()->SetCurrentConnected(Connected(1)));
    List dialog;
    dialog.show();
    // Waiting for exposure makes the header section sizes the real laid-out widths.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget& list = ListOf(dialog);
    ASSERT_EQ(2, list.topLevelItemCount());
    EXPECT_EQ((QStringList{"Port", "Serial number", "Label", "Internal Name", "Firmware Version"}),
              (QStringList{list.headerItem()->text(0), list.headerItem()->text(1), list.headerItem()->text(2),
                           list.headerItem()->text(3), list.headerItem()->text(4)}));
    const QFontMetrics metrics = list.fontMetrics();
    for (int i = 0; i < 2; ++i) {
        const QString port = QString::fromStdWString(Connected(i)->GetPortName());
        EXPECT_EQ(port, list.topLevelItem(i)->text(0));
        // The text fits its column with room for the cell's margins.
        EXPECT_GE(list.header()->sectionSize(0), metrics.horizontalAdvance(port) + 12);
    }
    // The column must also fit a longer, two-digit USB port path, even though no such port is
    // connected.
    EXPECT_GE(list.header()->sectionSize(0), metrics.horizontalAdvance("/dev/ttyUSB10") + 12);
    EXPECT_TRUE(list.topLevelItem(1)->isSelected());
    EXPECT_FALSE(list.topLevelItem(0)->isSelected());
    // The second row is the KX5 logger, whose serial number reads K0001.
    EXPECT_EQ("K0001", list.topLevelItem(1)->text(1));
    ExpectNoMissingTexts(dialog);
    Screenshot(dialog, "settingsui/connected-loggers");
    EXPECT_TRUE(TextsFit(dialog));
}

TEST_F(OnlineListDialogTest, TheListShowsItsRowsWholeInEachShippedLanguage)
{
    Connect();
    for (const char* file : kShippedLanguageFiles) {
        SCOPED_TRACE(file);
        // Each language gets a freshly built dialog, so every text is loaded in that language.
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        List dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_EQ(2, ListOf(dialog).topLevelItemCount());
        ExpectNoMissingTexts(dialog);
        // Only the first ten characters of the file name go into the screenshot's name.
        Screenshot(dialog, QStringLiteral("settingsui/connected-loggers-%1").arg(QString::fromLatin1(file, 10)));
        EXPECT_TRUE(TextsFit(dialog));
    }
}

TEST_F(OnlineListDialogTest, AFailedRightsQueryIsReportedAndHidesTheButton)
{
    ASSERT_TRUE(LogInAs(L"root"));
    // The text is copied character by character into a narrow string so it can be counted in the
    // log file.
    const std::wstring text = LoadResourceString(45005);
    const std::string reported(text.begin(), text.end());
    // Counting before and after makes the test check for exactly one new log entry.
    const std::size_t before = CountLogFile(reported);
    // Closing the database connection makes the dialog's rights query fail, even for root.
    App().GetDatabase()->GetConnection().Close();
    List dialog;
    dialog.show();
    EXPECT_FALSE(Button(dialog, List::kFactoryButton).isVisible());
    EXPECT_EQ(before + 1, CountLogFile(reported));
}

TEST_F(OnlineListDialogTest, TheShellOpensBothDialogsThroughTheInstalledOpeners)
{
    Connect();
    RegisterSettingsOpeners();
    Hooks().ExpectDialog(List::kDialogId, [](QDialog& shown) { shown.reject(); });
    // The shell's opener shows the list dialog, which the hook rejects, and Open returns that
    // result.
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::ConnectedLoggers, {}));
    Hooks().ExpectDialog(CDialogLoggerFactorySettings::kDialogId, [](QDialog& shown) {
        // The factory dialog opened through the shell shows the serial number of the logger given
        // in the request.
        EXPECT_EQ("0001", FindByNumber<QLineEdit>(shown, CDialogLoggerFactorySettings::kSerialNumberEdit)->text());
        shown.reject();
    });
    DialogRequest request;
    request.connected = Connected(0);
    CDialogOpeners::Open(ShellDialog::Factory, request);
    // Clearing the openers keeps them from outliving this test.
    CDialogOpeners::Clear();
}
