// The login and confirm-login dialogs against an embedded database, through the shell's openers.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/frame/CMainFrame.h"
#include "app/shell/CBusyState.h"
#include "app/shell/CDialogOpeners.h"
#include "database/CDBEventRecord.h"
#include "database/CdbAPIBase.h"
#include "foundation/CharacterSetConvertTool.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"
#include "users/CDialogConfirmLogin.h"
#include "users/CDialogLogin.h"
#include "users/PasswordCode.h"
#include "users/RegisterUserOpeners.h"
#include "users/tests/TypeText.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// These box texts are matched in full by Hooks().ExpectBox, so they must equal the English texts
// the dialogs show.
const QString kWrongUser = QStringLiteral("Wrong username.");
const QString kWrongPassword = QStringLiteral("Wrong password.");
const QString kLoginFailed = QStringLiteral("Login failed. Check the connection to the database.");
const QString kNotCoded = QStringLiteral("An error occurred during password verification. Maybe too long password.");

// SetUp writes this password as root_password in [Accounts], and the built-in root account is
// checked against it.
const QString kRootPassword = QStringLiteral("r00t-secret");
const QString kIvanenkoPassword = QStringLiteral("Petro's key");

// A computer with a fixed name and address, so user events can be written.
class CFixedSysInfo : public CTkSysInfoProvider
{
public:
    std::optional<QString> HostName() const override { return QStringLiteral("bench-7"); }
    std::optional<std::vector<TkInterfaceAddress>> InterfaceAddresses() const override
    {
        return std::vector<TkInterfaceAddress>{{QStringLiteral("eth0"), QStringLiteral("10.0.0.5"), true, false}};
    }
    // No name resolution is offered; only the fixed host name and the one interface address are
    // known.
    std::optional<QStringList> ResolveHost(const QString&) const override { return std::nullopt; }
};

// A coding failure is recorded by EXPECT_TRUE, but the test still goes on with whatever code came
// back.
std::wstring Code(const QString& password)
{
    std::wstring code;
    EXPECT_TRUE(MakePasswordCode(password, code));
    return code;
}

// What a login dialog showed after one try.
struct LoginTry {
    // This is read right after the click; a dialog that is still visible did not accept the try.
    bool stayedOpen = false;
    QString userText;
    QString passwordText;
};

class LoginDialogsTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        // The empty server with a file path sets the embedded case these tests use. The root
        // password goes in [Accounts].
        WriteSettings("[MainDB]\nserver=\ndatabase=" + DatabasePath().string() + "\n[Accounts]\nroot_password="
                      + kRootPassword.toStdString() + "\n");
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        // This is set before any login, so every event the tests write has the fixed host.
        App().SetSysInfo(CTkSysInfo(std::make_shared<CFixedSysInfo>()));
        RegisterUserOpeners();
        // Two login-capable users: one with a password and one whose password is empty, which
        // covers the empty-password cases.
        m_ivanenko = AddUser(L"Ivanenko Petro", kIvanenkoPassword, true);
        m_shevchenko = AddUser(L"Shevchenko Olena", QString(), true);
    }

    CdbLoggers& Db() { return *App().GetDatabase(); }

    std::int32_t AddUser(const std::wstring& name, const QString& password, bool mayLogIn)
    {
        // An id of 0 means the user was not added.
        const std::int32_t id = Db().AddUser(CDBUserDescr(name), Code(password));
        EXPECT_NE(id, 0);
        if (mayLogIn) {
            // The LOGIN action's catalogue id is granted; users added without it are refused after
            // a correct password.
            EXPECT_TRUE(Db().AllowAction(id, App().FindActionDescr(L"LOGIN").m_id));
        }
        return id;
    }

    // Types the user name key by key into the combo box and the password into its edit, then presses "Login".
    static LoginTry TypeAndLogin(QDialog& dialog, const QString& user, const QString& password)
    {
        auto* combo = FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo);
        auto* edit = FindByNumber<QLineEdit>(dialog, CDialogLogin::kPasswordEdit);
        // Both fields are emptied so that a second try in the same dialog does not type onto the
        // text left by the first one.
        combo->setEditText(QString());
        edit->clear();
        // Typing key by key, rather than setting the text, lets the combo's completion act as it
        // does for a person typing.
        TypeText(combo, user);
        TypeText(edit, password);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
        // The combo text is read after the click, so it shows any completed name rather than the
        // typed one.
        return {dialog.isVisible(), combo->currentText(), edit->text()};
    }

    // Runs the login command with one try in the dialog.
    LoginTry LoginCommand(const QString& user, const QString& password)
    {
        LoginTry result;
        // The callback runs while the dialog is modal inside OnUserLogin, so `result` is filled
        // before OnUserLogin returns. If no dialog opens, `result` keeps its defaults.
        Hooks().ExpectDialog(CDialogLogin::kDialogId,
                             [&](QDialog& dialog) { result = TypeAndLogin(dialog, user, password); });
        App().OnUserLogin();
        return result;
    }

    // The events written, as "<action key>:<user id>".
    std::vector<std::wstring> Events()
    {
        // Maps each action id to its key. An id that is not in the catalogue gets an empty key
        // through operator[].
        std::map<std::int32_t, std::wstring> names;
        for (const CDBActionDescr& action : App().GetActions())
            names[action.m_id] = action.m_name;
        CDBRowList<CDBEventRecord> events;
        // The upper bound is above the 32-bit signed range, hence the LL literal.
        EXPECT_TRUE(Db().GetEvents(0, 4'000'000'000LL, events));
        std::vector<std::wstring> written;
        for (const CDBEventRecord& event : events)
            written.push_back(names[event.m_actionId] + L":" + std::to_wstring(event.m_userId));
        return written;
    }

    // No typed password and no password code in the program log file or in any box.
    void ExpectNoPasswordShown(const QString& password)
    {
        QStringList needles;
        // An empty password is not searched for, because every QString contains the empty string
        // and the check would always fail.
        if (!password.isEmpty())
            needles << password;
        std::wstring code;
        // The stored code is searched for as well. A password that cannot be coded adds no needle.
        if (MakePasswordCode(password, code))
            needles << QString::fromStdWString(code);
        QStringList shown;
        // Log lines are widened with the program's converter, so non-Latin text compares as the
        // program wrote it.
        for (const std::string& line : ProgramLogFileLines())
            shown << QString::fromStdWString(CharacterSetConvertTool::ToWide(line));
        for (const CScriptedShellHooks::BoxRecord& box : Hooks().Boxes())
            shown << box.text;
        for (const QString& text : shown) {
            for (const QString& needle : needles)
                EXPECT_FALSE(text.contains(needle)) << text.toStdString();
        }
    }

    std::int32_t m_ivanenko = 0;
    std::int32_t m_shevchenko = 0;
};

TEST_F(LoginDialogsTest, TypedUserAndPasswordDecideTheLogin)
{
    struct Case {
        QString typed;
        QString password;
        // The full name shown when the button was pressed.
        QString shown;
        // The box, empty for a login.
        QString box;
    };
    const Case cases[] = {
        // Not listed, but can be typed.
        {QStringLiteral("root"), kRootPassword, QStringLiteral("root"), QString()},
        // Completed to the listed name.
        {QStringLiteral("ivanenko petro"), kIvanenkoPassword, QStringLiteral("Ivanenko Petro"), QString()},
        // Nothing completes it, and the look-up is case-sensitive.
        {QStringLiteral("Root"), kRootPassword, QStringLiteral("Root"), kWrongUser},
        {QStringLiteral("Ivanenko Petro"), QStringLiteral("petro's key"), QStringLiteral("Ivanenko Petro"),
         kWrongPassword},
        {QStringLiteral("root"), kIvanenkoPassword, QStringLiteral("root"), kWrongPassword},
        {QStringLiteral("Shevchenko Olena"), QString(), QStringLiteral("Shevchenko Olena"), QString()},
        {QStringLiteral("Shevchenko Olena"), QStringLiteral("not empty"), QStringLiteral("Shevchenko Olena"),
         kWrongPassword},
        {QString(), QString(), QString(), kWrongUser},
        {QStringLiteral("Ivanenko Petro"), QStringLiteral("ключ中"), QStringLiteral("Ivanenko Petro"), kNotCoded},
    };
    // Each case runs the whole login command. Successful cases log out again, so the next case
    // starts with nobody logged in.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed.toStdString() + " / " + test.password.toStdString());
        if (!test.box.isEmpty())
            Hooks().ExpectBox(test.box, test.box == kNotCoded ? QMessageBox::Critical : QMessageBox::NoIcon);
        const LoginTry tried = LoginCommand(test.typed, test.password);
        EXPECT_EQ(tried.userText, test.shown);
        // This checks that the expected box was shown during this case and not left for a later
        // one.
        Hooks().VerifyAllUsed();
        if (test.box.isEmpty()) {
            EXPECT_FALSE(tried.stayedOpen);
            ASSERT_NE(App().GetCurrentUser(), nullptr);
            EXPECT_EQ(QString::fromStdWString(App().GetCurrentUser()->GetFullName()), test.shown);
            // Logging out writes the LOGOUT event, which is why the events come in LOGIN/LOGOUT
            // pairs.
            App().OnUserLogout();
        } else {
            // The dialog stays open with what was typed.
            EXPECT_TRUE(tried.stayedOpen);
            // After a failed try the password edit still holds the typed password.
            EXPECT_EQ(tried.passwordText, test.password);
            EXPECT_EQ(App().GetCurrentUser(), nullptr);
        }
        // This runs for failed cases too, including the one whose password has no code.
        ExpectNoPasswordShown(test.password);
    }
    // Only three cases log in (root, the user with a password, and the user with an empty
    // password), and they do so in case order. Failed tries write no event.
    EXPECT_EQ(Events(), (std::vector<std::wstring>{
                            L"LOGIN:" + std::to_wstring(App().GetRootUserId()),
                            L"LOGOUT:" + std::to_wstring(App().GetRootUserId()),
                            L"LOGIN:" + std::to_wstring(m_ivanenko), L"LOGOUT:" + std::to_wstring(m_ivanenko),
                            L"LOGIN:" + std::to_wstring(m_shevchenko), L"LOGOUT:" + std::to_wstring(m_shevchenko)}));
}

TEST_F(LoginDialogsTest, LoginCommandHoldsTheUserWritesTheEventAndShowsTheState)
{
    // Cleared first, so the last state shown comes from this login.
    StatusView().Clear();
    LoginCommand(QStringLiteral("Ivanenko Petro"), kIvanenkoPassword);
    ASSERT_NE(App().GetCurrentUser(), nullptr);
    EXPECT_EQ(App().GetCurrentUser()->m_id, m_ivanenko);
    EXPECT_EQ(Events(), (std::vector<std::wstring>{L"LOGIN:" + std::to_wstring(m_ivanenko)}));
    // The log must hold exactly one such line.
    EXPECT_EQ(CountLogFile("   INFO: User login: Ivanenko Petro"), 1u);
    EXPECT_EQ(StatusView().States().back(), L"login:Ivanenko Petro");
}

TEST_F(LoginDialogsTest, UserWithoutTheLoginRightIsNotKept)
{
    AddUser(L"Koval Ivan", QStringLiteral("k"), false);
    // The refusal of the missing right is an information box and not a wrong-password box.
    Hooks().ExpectBox(QStringLiteral("You are not authorized to perform the action: User login."),
                      QMessageBox::Information);
    const LoginTry tried = LoginCommand(QStringLiteral("Koval Ivan"), QStringLiteral("k"));
    // The dialog closes, because the password was right, but no user is kept, no event is written
    // and no login line is logged.
    EXPECT_FALSE(tried.stayedOpen);
    EXPECT_EQ(App().GetCurrentUser(), nullptr);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(CountLogFile("User login:"), 0u);
}

TEST_F(LoginDialogsTest, SecondUserNamedRootIsListedButTypingRootChecksTheBuiltInAccount)
{
    // Its name sits in FIRSTNAME with no LASTNAME, so it comes before the built-in account in the database's order.
    ASSERT_TRUE(Db().ExecuteSql(L"insert into USERS (ID, ISGROUP, FIRSTNAME, PWDCODE) values "
                                L"(gen_id(GEN_USERS_ID, 1), 0, 'root', '" + Code(QStringLiteral("other")) + L"')",
                                true));
    CDBUserDescrList users;
    ASSERT_TRUE(Db().GetUsers(users));
    // The first row is taken as the new user; the two assertions below check that it is that user
    // and not the built-in root.
    const CDBUserDescr& other = *users.begin();
    ASSERT_EQ(other.GetFullName(), L"root");
    ASSERT_NE(other.m_id, App().GetRootUserId());
    ASSERT_TRUE(Db().AllowAction(other.m_id, App().FindActionDescr(L"LOGIN").m_id));
    QStringList listed;
    // Only one box is expected: the first try's password is checked against the built-in root
    // account and not against the listed user named root.
    Hooks().ExpectBox(kWrongPassword, QMessageBox::NoIcon);
    Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
        auto* combo = FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo);
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        EXPECT_TRUE(TypeAndLogin(dialog, QStringLiteral("root"), QStringLiteral("other")).stayedOpen);
        EXPECT_FALSE(TypeAndLogin(dialog, QStringLiteral("root"), kRootPassword).stayedOpen);
    });
    App().OnUserLogin();
    // The "root" in the list is the added user; the built-in account is not listed.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Ivanenko Petro"), QStringLiteral("root"),
                                   QStringLiteral("Shevchenko Olena")}));
    ASSERT_NE(App().GetCurrentUser(), nullptr);
    EXPECT_EQ(App().GetCurrentUser()->m_id, App().GetRootUserId());
}

// A query that fails on a database that answers has checked nothing: neither dialog calls the user or the password
// wrong, and each failure runs the reporter, whose reconnection is followed by one more try.
TEST_F(LoginDialogsTest, FailingQueryOnAConnectedDatabaseIsAFailedLoginNotAWrongUserOrPassword)
{
    // USERS becomes a view whose every read raises an exception; the owner of the tables makes the change while
    // the program's connection is closed, so the table is not in use.
    Db().GetConnection().Close();
    // A second connection to the same file, with an empty server string, makes the schema change.
    CdbAPIBase owner("", DatabasePath().string());
    ASSERT_TRUE(owner.Connect());
    for (const wchar_t* statement : {
             L"drop table USERS",
             L"create exception E_USERS_BROKEN 'users cannot be read'",
             L"create procedure BROKEN_USERS returns (ID integer, ISGROUP integer, FIRSTNAME varchar(64), "
             L"SECONDNAME varchar(64), LASTNAME varchar(128), PWDCODE varchar(64)) as begin "
             L"exception E_USERS_BROKEN; suspend; end",
             L"create view USERS as select * from BROKEN_USERS",
             L"grant execute on procedure BROKEN_USERS to view USERS",
             L"grant select on USERS to public",
         }) {
        // A failing statement is printed, so the broken step can be seen.
        ASSERT_TRUE(owner.ExecuteSql(statement, true)) << QString::fromStdWString(statement).toStdString();
    }
    // The owner's connection is closed before the program's connection is expected to be up again.
    owner.GetConnection().Close();
    ASSERT_TRUE(Db().GetConnection().IsConnected(true));
    // This is the start of the line the database reporter writes, counted to see how many failed
    // reads were reported.
    const std::string reported = "  ERROR: An error occurred while the database operation";
    int listed = -1;
    std::size_t reportsBeforeTry = 0;
    Hooks().ExpectBox(kLoginFailed, QMessageBox::NoIcon);
    Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
        listed = FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo)->count();
        // Two reports come before the first try: the failed list read and the one more try after
        // the reporter's reconnection.
        reportsBeforeTry = CountLogFile(reported);
        // The list is read again before the name is judged.
        EXPECT_TRUE(TypeAndLogin(dialog, QStringLiteral("root"), kRootPassword).stayedOpen);
        // The try reads the list again and fails twice more, so the count goes from 2 to 4.
        EXPECT_EQ(CountLogFile(reported), reportsBeforeTry + 2);
    });
    App().OnUserLogin();
    EXPECT_EQ(reportsBeforeTry, 2u);
    // The failed read leaves the user list empty.
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(App().GetCurrentUser(), nullptr);
    // A failing query does not leave the program without its connection.
    EXPECT_TRUE(App().IsConnected());

    // The confirm dialog is built directly with a user descriptor, without a login, so only its
    // check meets the broken view.
    CDialogConfirmLogin confirm(App(), CDBUserDescr(m_ivanenko, L"Petro", L"", L"Ivanenko"));
    confirm.show();
    TypeText(FindByNumber<QLineEdit>(confirm, CDialogConfirmLogin::kPasswordEdit), kIvanenkoPassword);
    // The confirm dialog shows this failure with a critical box, while the login dialog shows it
    // with a plain box.
    Hooks().ExpectBox(kLoginFailed, QMessageBox::Critical);
    QTest::mouseClick(FindByNumber<QPushButton>(confirm, 1), Qt::LeftButton);
    EXPECT_TRUE(confirm.isVisible());
    EXPECT_EQ(confirm.GetConfirmed(), 0);
    // The confirmation's check adds two more reports: 2 before the login try, 4 after it, 6 after
    // the confirmation.
    EXPECT_EQ(CountLogFile(reported), reportsBeforeTry + 4);
    // The engine's error lines name the statement, never the code it was checked against.
    ExpectNoPasswordShown(kRootPassword);
    ExpectNoPasswordShown(kIvanenkoPassword);
}

// The window's thread waits on the database for the list and each check: the busy state with the wait cursor and
// the wait's text in the main window's status pane are up while a statement runs, and gone once it has answered.
TEST_F(LoginDialogsTest, LoginDialogsShowTheWaitWhileTheDatabaseReadsTheUsers)
{
    struct Seen {
        std::wstring sql;
        bool busy = false;
        bool waitCursor = false;
        QString status;
    };
    CMainFrame frame(App());
    frame.show();
    // The program log's lines of the start reach the frame first.
    QCoreApplication::processEvents();
    // This puts a known text in pane 0, so expectIdle can check that the wait's text was taken
    // away again.
    frame.ShowLogLine(L"Before the login");
    const auto waitCursor = [] {
        return QGuiApplication::overrideCursor() != nullptr
               && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    std::vector<Seen> seen;
    CLogger& statements = Db().GetConnection().GetLogger();
    // Only user queries are recorded. For each one the callback records the busy flag, the cursor
    // and the pane text at the moment the statement is logged.
    statements.SetCallback([&](std::wstring text) {
        if (text.find(L"from USERS where") != std::wstring::npos)
            seen.push_back({text, CBusyState::Instance().IsBusy(), waitCursor(), frame.StatusPane(0).text()});
    });
    // Checked at points where no statement runs: before the first try and after each try.
    const auto expectIdle = [&] {
        EXPECT_FALSE(CBusyState::Instance().IsBusy());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(frame.StatusPane(0).text(), QStringLiteral("Before the login"));
    };

    Hooks().ExpectBox(kWrongPassword, QMessageBox::NoIcon);
    Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
        expectIdle();
        EXPECT_TRUE(TypeAndLogin(dialog, QStringLiteral("Ivanenko Petro"), QStringLiteral("wrong")).stayedOpen);
        expectIdle();
        EXPECT_FALSE(TypeAndLogin(dialog, QStringLiteral("Ivanenko Petro"), kIvanenkoPassword).stayedOpen);
        expectIdle();
    });
    App().OnUserLogin();
    ASSERT_NE(App().GetCurrentUser(), nullptr);
    RegisterUserOpeners();
    Hooks().ExpectDialog(CDialogConfirmLogin::kDialogId, [&](QDialog& dialog) {
        TypeText(FindByNumber<QLineEdit>(dialog, CDialogConfirmLogin::kPasswordEdit), kIvanenkoPassword);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
    });
    EXPECT_EQ(CDialogOpeners::Open(ShellDialog::ConfirmLogin, {}), QDialog::Accepted);
    // The callback is removed before `seen` and `frame` go out of scope, because it holds
    // references to them.
    statements.SetCallback(nullptr);
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The list, the two checks of the login dialog and the confirmation's.
    ASSERT_EQ(seen.size(), 4u);
    // The first statement is the list, which reads only rows that are not groups.
    EXPECT_NE(seen[0].sql.find(L"ISGROUP = 0"), std::wstring::npos);
    for (const Seen& statement : seen) {
        SCOPED_TRACE(QString::fromStdWString(statement.sql).toStdString());
        EXPECT_TRUE(statement.busy);
        EXPECT_TRUE(statement.waitCursor);
        EXPECT_EQ(statement.status, QStringLiteral("Checking the user in the database..."));
    }
}

TEST_F(LoginDialogsTest, WithoutAConnectionTheListIsEmptyAndEveryTryFails)
{
    StopApplication();
    const std::string missing = (ProgramFolder() / "missing/none.fdb").string();
    // The settings point at a database file that does not exist, so the start cannot connect.
    WriteSettings("[MainDB]\nserver=\ndatabase=" + missing + "\n");
    const QString cannotConnect = QStringLiteral("Can not connect to the database [:%1]\nThe database file '%1' was "
                                                 "not found.\nThe connection is set in Settings > Database.")
                                      .arg(QString::fromStdString(missing));
    Hooks().ExpectBox(cannotConnect, QMessageBox::Critical);
    StartApplication();
    ASSERT_FALSE(App().IsConnected());

    int listed = -1;
    // The reporter tries to connect again after the failed read and after each failed check.
    Hooks().ExpectBox(cannotConnect, QMessageBox::Critical);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each of the two tries fails with its own reconnection box followed by the login-failed
        // box.
        Hooks().ExpectBox(cannotConnect, QMessageBox::Critical);
        Hooks().ExpectBox(kLoginFailed, QMessageBox::NoIcon);
    }
    Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
        listed = FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo)->count();
        EXPECT_TRUE(TypeAndLogin(dialog, QStringLiteral("root"), kRootPassword).stayedOpen);
        // An empty password also fails as a failed login, because no check reaches the database.
        EXPECT_TRUE(TypeAndLogin(dialog, QStringLiteral("Ivanenko Petro"), QString()).stayedOpen);
    });
    App().OnUserLogin();
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(App().GetCurrentUser(), nullptr);
}

TEST_F(LoginDialogsTest, NewUserSeesTheListTheCompletionAndNoPasswordCharacters)
{
    Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("User Login"));
        auto* combo = FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo);
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        // Only the added users are listed; the built-in root account is not. Each item's data
        // holds the user's id.
        EXPECT_EQ(listed, (QStringList{QStringLiteral("Ivanenko Petro"), QStringLiteral("Shevchenko Olena")}));
        EXPECT_EQ(combo->itemData(0).toInt(), m_ivanenko);

        QLineEdit* typed = combo->lineEdit();
        // "iv" completes, ignoring case, to the listed name, and the completed rest is selected
        // from position 2, the length of what was typed.
        TypeText(combo, QStringLiteral("iv"));
        EXPECT_EQ(typed->text(), QStringLiteral("Ivanenko Petro"));
        EXPECT_EQ(typed->selectedText(), QStringLiteral("anenko Petro"));
        EXPECT_EQ(typed->selectionStart(), 2);

        // A deletion is not completed again: Backspace takes the completed part away.
        combo->setEditText(QString());
        TypeText(combo, QStringLiteral("shev"));
        EXPECT_EQ(typed->text(), QStringLiteral("Shevchenko Olena"));
        EXPECT_EQ(typed->selectedText(), QStringLiteral("chenko Olena"));
        QTest::keyClick(combo, Qt::Key_Backspace);
        EXPECT_EQ(typed->text(), QStringLiteral("Shev"));
        // The first Backspace removed only the selected completion; this one removes a typed
        // character, and nothing is completed again.
        QTest::keyClick(combo, Qt::Key_Backspace);
        EXPECT_EQ(typed->text(), QStringLiteral("She"));
        // Typing a character again completes the name again.
        TypeText(combo, QStringLiteral("v"));
        EXPECT_EQ(typed->text(), QStringLiteral("Shevchenko Olena"));

        combo->setEditText(QString());
        TypeText(combo, QStringLiteral("iv"));
        auto* password = FindByNumber<QLineEdit>(dialog, CDialogLogin::kPasswordEdit);
        TypeText(password, QStringLiteral("Ключ-7"));
        EXPECT_EQ(password->text(), QStringLiteral("Ключ-7"));
        // The edit holds the real text, but no typed character appears in what it displays.
        for (QChar character : QStringLiteral("Ключ-7"))
            EXPECT_FALSE(password->displayText().contains(character));
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("login-dialog-completion"));
        EXPECT_TRUE(TextsFit(dialog));
    });
    App().OnUserLogin();
    // The callback presses no button, so nobody is logged in.
    EXPECT_EQ(App().GetCurrentUser(), nullptr);
}

TEST_F(LoginDialogsTest, LoginDialogFitsItsTextsInEveryShippedLanguage)
{
    for (const char* file : kShippedLanguageFiles) {
        SCOPED_TRACE(file);
        // Each file is loaded in turn, so the dialog is checked in every shipped language.
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
            ExpectNoMissingTexts(dialog);
            Screenshot(dialog, QStringLiteral("login-dialog-%1").arg(QString::fromLatin1(file, 10)));
            EXPECT_TRUE(TextsFit(dialog));
        });
        App().OnUserLogin();
        EXPECT_EQ(App().GetCurrentUser(), nullptr);
    }
}

TEST_F(LoginDialogsTest, EnterInEitherFieldPressesLogin)
{
    Hooks().ExpectBox(kWrongPassword, QMessageBox::NoIcon);
    Hooks().ExpectDialog(CDialogLogin::kDialogId, [&](QDialog& dialog) {
        auto* combo = FindByNumber<QComboBox>(dialog, CDialogLogin::kUserCombo);
        auto* password = FindByNumber<QLineEdit>(dialog, CDialogLogin::kPasswordEdit);
        TypeText(combo, QStringLiteral("ivanenko petro"));
        TypeText(password, QStringLiteral("wrong key"));
        // Return in the combo presses Login: the typed name is shown completed, and the wrong
        // password brings up the expected box.
        QTest::keyClick(combo, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(combo->currentText(), QStringLiteral("Ivanenko Petro"));
        password->clear();
        TypeText(password, kIvanenkoPassword);
        // Return in the password edit also presses Login, and the right password closes the
        // dialog.
        QTest::keyClick(password, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    App().OnUserLogin();
    ASSERT_NE(App().GetCurrentUser(), nullptr);
    EXPECT_EQ(App().GetCurrentUser()->m_id, m_ivanenko);
}

TEST_F(LoginDialogsTest, ConfirmLoginSetsTheFlagOnlyOnTheRightPassword)
{
    // The opener only shows the confirm dialog while someone is logged in, so a login comes first.
    ASSERT_TRUE(LogInAs(L"Ivanenko Petro"));
    RegisterUserOpeners();

    // Cancel leaves the flag 0.
    CDialogConfirmLogin cancelled(App(), *App().GetCurrentUser());
    cancelled.show();
    QTest::mouseClick(FindByNumber<QPushButton>(cancelled, 2), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_EQ(cancelled.GetConfirmed(), 0);
    // Through the opener, pressing button 2 gives Rejected.
    Hooks().ExpectDialog(CDialogConfirmLogin::kDialogId, [](QDialog& dialog) {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 2), Qt::LeftButton);
    });
    EXPECT_EQ(CDialogOpeners::Open(ShellDialog::ConfirmLogin, {}), QDialog::Rejected);

    // A wrong password (and one without a code) leaves it open for another try.
    Hooks().ExpectBox(kWrongPassword, QMessageBox::Critical);
    Hooks().ExpectBox(kNotCoded, QMessageBox::Critical);
    int flagAfterWrong = -1;
    Hooks().ExpectDialog(CDialogConfirmLogin::kDialogId, [&](QDialog& dialog) {
        auto* user = FindByNumber<QLineEdit>(dialog, CDialogConfirmLogin::kUserEdit);
        EXPECT_EQ(user->text(), QStringLiteral("Ivanenko Petro"));
        EXPECT_TRUE(user->isReadOnly());
        auto* password = FindByNumber<QLineEdit>(dialog, CDialogConfirmLogin::kPasswordEdit);
        EXPECT_NE(password->echoMode(), QLineEdit::Normal);
        QPushButton* ok = FindByNumber<QPushButton>(dialog, 1);
        // The second password cannot be coded, which gives the not-coded box rather than the
        // wrong-password box.
        for (const QString& wrong : {QStringLiteral("petro's key"), QStringLiteral("中")}) {
            password->clear();
            TypeText(password, wrong);
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible());
        }
        // The flag is read after both failures, before the right password is typed.
        flagAfterWrong = static_cast<CDialogConfirmLogin&>(dialog).GetConfirmed();
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("confirm-login-dialog"));
        EXPECT_TRUE(TextsFit(dialog));
        password->clear();
        TypeText(password, kIvanenkoPassword);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        // Only the right password sets the flag to 1 and closes the dialog.
        EXPECT_EQ(static_cast<CDialogConfirmLogin&>(dialog).GetConfirmed(), 1);
    });
    EXPECT_EQ(CDialogOpeners::Open(ShellDialog::ConfirmLogin, {}), QDialog::Accepted);
    EXPECT_EQ(flagAfterWrong, 0);
    ExpectNoPasswordShown(kIvanenkoPassword);
}

TEST_F(LoginDialogsTest, ConfirmLoginOpensOnlyWhileSomeoneIsLoggedIn)
{
    ASSERT_EQ(App().GetCurrentUser(), nullptr);
    EXPECT_EQ(CDialogOpeners::Open(ShellDialog::ConfirmLogin, {}), QDialog::Rejected);
    // With nobody logged in, the opener returns Rejected without showing any dialog.
    EXPECT_EQ(Hooks().DialogCount(), 0);
}

}
