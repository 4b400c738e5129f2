// The user and user-group dialogs, driven offscreen as a user would, against an embedded database.
#include "testing/appfixture/CApplicationFixture.h"

#include "users/CDialogChangePassword.h"
#include "users/CDialogConfirmLogin.h"
#include "users/CDialogUser.h"
#include "users/CDialogUsergroup.h"
#include "users/PasswordCode.h"
#include "users/RegisterUserOpeners.h"
#include "users/RightsModel.h"
#include "users/tests/TypeText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Written into the settings in SetUp as the root password, and typed later into the confirm-login
// dialog.
const QString kRootPassword = QStringLiteral("r00t-secret");
const QString kFactoryRefused =
    QStringLiteral("Only the administrator account can grant or withdraw the factory right.");

// Wraps MakePasswordCode; a failure is recorded with EXPECT, and the code is still returned,
// possibly empty.
std::wstring Code(const QString& password)
{
    std::wstring code;
    EXPECT_TRUE(MakePasswordCode(password, code));
    return code;
}

// First-column texts of the top-level rows in display order, so the order a list shows can be
// compared directly.
QStringList Texts(const QTreeWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        texts << list.topLevelItem(row)->text(0);
    return texts;
}

// Sorts a copy with QString's operator<, which orders by UTF-16 values; comparing a list with its
// sorted copy therefore checks the order the list shows.
QStringList Sorted(QStringList texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Action names sorted, so comparisons of granted rows ignore the order in which they were added.
std::vector<std::wstring> Keys(const CDBActionDescrList& actions)
{
    std::vector<std::wstring> keys;
    for (const CDBActionDescr& action : actions)
        keys.push_back(action.m_name);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// First exactly matching row, or null; the null result makes it a presence check too.
QTreeWidgetItem* Entry(QTreeWidget& list, const QString& text)
{
    const QList<QTreeWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

class UserDialogsTest : public CApplicationFixture
{
protected:
    // Points the database at the fixture's path and sets the root password before the application
    // starts, then adds Operator One with an empty-password code and grants that user LOGIN and
    // USER_CONFIG.
    void SetUp() override
    {
        WriteSettings("[MainDB]\nserver=\ndatabase=" + DatabasePath().string() + "\n[Accounts]\nroot_password="
                      + kRootPassword.toStdString() + "\n");
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        RegisterUserOpeners();
        m_operatorOne = Db().AddUser(CDBUserDescr(L"Operator One"), Code(QString()));
        ASSERT_NE(m_operatorOne, 0);
        for (const wchar_t* key : {L"LOGIN", L"USER_CONFIG"})
            ASSERT_TRUE(Db().AllowAction(m_operatorOne, Action(key).m_id));
    }

    CdbLoggers& Db() { return *App().GetDatabase(); }
    // Looks an action up by key through the application; Text gives the caption that the dialog
    // lists show.
    CDBActionDescr Action(const wchar_t* key) { return App().FindActionDescr(key); }
    QString Text(const wchar_t* key) { return QString::fromStdWString(Action(key).m_text); }

    // Fills the model's users and groups from the database, so it must run after any rows a test
    // adds.
    void LoadModel()
    {
        ASSERT_TRUE(LoadRightsModel(App(), nullptr, m_users, m_groups));
    }
    // Search by full name; a missing user is recorded as a failure and yields null, so the test
    // goes on.
    CUser* User(const std::wstring& fullName)
    {
        for (const auto& user : m_users) {
            if (user->GetFullName() == fullName)
                return user.get();
        }
        ADD_FAILURE() << "no user " << QString::fromStdWString(fullName).toStdString();
        return nullptr;
    }
    // Every loaded user but the edited one, as the rights manager knows them.
    std::vector<CDBUserDescr> Others(const CUser* edited)
    {
        std::vector<CDBUserDescr> others;
        for (const auto& user : m_users) {
            if (user.get() != edited)
                others.push_back(*user);
        }
        return others;
    }

    // Both lists are found by control number and dereferenced without a check; each dialog under
    // test must carry them.
    static QTreeWidget& DenyList(QDialog& dialog) { return *FindByNumber<QTreeWidget>(dialog, 1009); }
    static QTreeWidget& AllowList(QDialog& dialog) { return *FindByNumber<QTreeWidget>(dialog, 1010); }
    // A real mouse click through QTest, so the button's clicked signal runs just as it does for a
    // user.
    static void Click(QDialog& dialog, int number)
    {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, number), Qt::LeftButton);
    }
    // Sets all three name boxes at once; CDialogUsergroup has none of these, so this is only for
    // user dialogs.
    static void SetNames(QDialog& dialog, const QString& last, const QString& first, const QString& second)
    {
        FindByNumber<QLineEdit>(dialog, CDialogUser::kLastNameEdit)->setText(last);
        FindByNumber<QLineEdit>(dialog, CDialogUser::kFirstNameEdit)->setText(first);
        FindByNumber<QLineEdit>(dialog, CDialogUser::kSecondNameEdit)->setText(second);
    }

    std::int32_t m_operatorOne = 0;
    CUserList m_users;
    CUsergroupList m_groups;
};

TEST_F(UserDialogsTest, EditingSupportKeepsItsNamesButMovesItsRights)
{
    ASSERT_TRUE(LogInAs(L"root"));
    LoadModel();
    CUser* support = User(L"support");
    CDialogUser dialog(App(), support, Others(support));
    dialog.show();
    // The built-in support account keeps its last name in the title, and its name boxes are
    // disabled, so only its rights can change.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit User 'support'"));
    EXPECT_EQ(FindByNumber<QPushButton>(dialog, CDialogUser::kPasswordButton)->text(),
              QStringLiteral("Change Password..."));
    for (int edit : {CDialogUser::kLastNameEdit, CDialogUser::kFirstNameEdit, CDialogUser::kSecondNameEdit})
        EXPECT_FALSE(FindByNumber<QLineEdit>(dialog, edit)->isEnabled()) << edit;
    EXPECT_EQ(FindByNumber<QLineEdit>(dialog, CDialogUser::kLastNameEdit)->text(), QStringLiteral("support"));

    // Support does not hold the user-rights right.
    const QString granted = Text(L"USER_CONFIG");
    ASSERT_TRUE(Entry(DenyList(dialog), granted));
    // USER_CONFIG starts on the deny side for support; selecting it and pressing the allow arrow
    // moves it across.
    Entry(DenyList(dialog), granted)->setSelected(true);
    Click(dialog, CDialogUser::kAllowButton);
    EXPECT_TRUE(Entry(AllowList(dialog), granted));
    EXPECT_FALSE(Entry(DenyList(dialog), granted));
    // Taken from the source before OK, so the working copy and the source can be compared
    // afterwards.
    const std::vector<std::wstring> before = Keys(support->m_allowedActions);
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    std::vector<std::wstring> expected = before;
    expected.push_back(L"USER_CONFIG");
    std::sort(expected.begin(), expected.end());
    // The working copy holds the old rows plus USER_CONFIG, while the source user still holds only
    // the old ones.
    EXPECT_EQ(Keys(dialog.GetWorkingCopy().m_allowedActions), expected);
    EXPECT_EQ(dialog.GetWorkingCopy().GetFullName(), L"support");
    // The source is untouched, and a password never set stays unset.
    EXPECT_EQ(Keys(support->m_allowedActions), before);
    // An edited user whose password was never set keeps an empty code, unlike a new user, whose
    // code is made from an empty password.
    EXPECT_TRUE(dialog.GetWorkingCopy().GetPasswordCode().empty());
}

TEST_F(UserDialogsTest, FactoryIsOfferedOnlyWhileRootIsLoggedInAndOnlyRootWithdrawsIt)
{
    const QString factory = Text(L"FACTORY");
    ASSERT_EQ(factory, QStringLiteral("Factory settings"));
    // Operator One and Operator Two hold FACTORY in the database, and Operator Three does not.
    ASSERT_TRUE(Db().AllowAction(m_operatorOne, Action(L"FACTORY").m_id));
    const std::int32_t holder = Db().AddUser(CDBUserDescr(L"Operator Two"), Code(QString()));
    ASSERT_TRUE(Db().AllowAction(holder, Action(L"FACTORY").m_id));
    const std::int32_t plain = Db().AddUser(CDBUserDescr(L"Operator Three"), Code(QString()));
    ASSERT_NE(plain, 0);

    struct Case {
        const wchar_t* loggedIn;
        bool offered;
    };
    // Root is offered FACTORY; Operator One is not offered it, although that user holds the right.
    for (const Case& test : {Case{L"root", true}, Case{L"Operator One", false}}) {
        SCOPED_TRACE(QString::fromWCharArray(test.loggedIn).toStdString());
        ASSERT_TRUE(LogInAs(test.loggedIn));
        LoadModel();
        {
            CUser* edited = User(L"Operator Three");
            CDialogUser dialog(App(), edited, Others(edited));
            dialog.show();
            EXPECT_EQ(Entry(DenyList(dialog), factory) != nullptr, test.offered);
            // ">>" grants it only when it was offered.
            Click(dialog, CDialogUser::kAllowAllButton);
            const std::vector<std::wstring> keys = Keys(dialog.GetWorkingCopy().m_allowedActions);
            EXPECT_EQ(std::count(keys.begin(), keys.end(), L"FACTORY"), test.offered ? 1 : 0);
        }
        {
            CUser* edited = User(L"Operator Two");
            CDialogUser dialog(App(), edited, Others(edited));
            dialog.show();
            ASSERT_TRUE(Entry(AllowList(dialog), factory));
            Entry(AllowList(dialog), factory)->setSelected(true);
            // The expected box is registered before the click because it appears while the click
            // is being handled.
            if (!test.offered)
                Hooks().ExpectBox(kFactoryRefused, QMessageBox::Warning);
            Click(dialog, CDialogUser::kDenyButton);
            // Root moves FACTORY to the deny side; for Operator One it stays allowed after the
            // warning.
            EXPECT_EQ(Entry(AllowList(dialog), factory) != nullptr, !test.offered);
            EXPECT_EQ(Entry(DenyList(dialog), factory) != nullptr, test.offered);
            if (!test.offered) {
                Hooks().ExpectBox(kFactoryRefused, QMessageBox::Warning);
                // Deny-all also refuses to withdraw FACTORY, so it is the only row left allowed,
                // and the refused deny plus the refused deny-all leave two warnings in the log.
                Click(dialog, CDialogUser::kDenyAllButton);
                EXPECT_EQ(Texts(AllowList(dialog)), QStringList{factory});
                EXPECT_EQ(Keys(dialog.GetWorkingCopy().m_allowedActions), std::vector<std::wstring>{L"FACTORY"});
                EXPECT_EQ(CountLogFile("WARNING: User 'Operator One' may not grant or withdraw the factory right"), 2u);
            }
        }
        // Logs out so that the next case's LogInAs starts from no session.
        App().OnUserLogout();
    }
}

TEST_F(UserDialogsTest, SelectedEntriesMoveTogetherAndBothListsStaySorted)
{
    ASSERT_TRUE(LogInAs(L"root"));
    CDialogUser dialog(App(), nullptr, {});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create a new user"));
    EXPECT_EQ(FindByNumber<QLineEdit>(dialog, CDialogUser::kLastNameEdit)->text(), QStringLiteral("New user"));
    EXPECT_EQ(FindByNumber<QPushButton>(dialog, CDialogUser::kPasswordButton)->text(),
              QStringLiteral("Set Password..."));
    QTreeWidget& deny = DenyList(dialog);
    QTreeWidget& allow = AllowList(dialog);
    EXPECT_TRUE(Texts(allow).isEmpty());
    // LOGOUT is never listed, although allow-all grants it further on.
    EXPECT_FALSE(Texts(deny).contains(Text(L"LOGOUT")));
    const QStringList all = Texts(deny);
    EXPECT_EQ(all, Sorted(all));
    ASSERT_GE(all.size(), 6);

    // Entries are picked out of order, at positions four, one and two, to show that the allow list
    // sorts them anyway.
    const QStringList picked = {all[4], all[1], all[2]};
    for (const QString& text : picked)
        Entry(deny, text)->setSelected(true);
    Click(dialog, CDialogUser::kAllowButton);
    EXPECT_EQ(Texts(allow), Sorted(picked));
    // The deny list keeps positions zero and three and everything from five on, still sorted.
    EXPECT_EQ(Texts(deny), Sorted(QStringList{all[0], all[3]} + all.mid(5)));
    EXPECT_EQ(dialog.GetWorkingCopy().m_allowedActions.GetCount(), 3u);

    // A double click moves the entry under the pointer, back and forth.
    const QString last = Texts(deny).back();
    QTreeWidgetItem* item = Entry(deny, last);
    deny.clearSelection();
    // The row is scrolled into view first, so its rectangle lies inside the viewport; the single
    // click before the double click matches a real pointer.
    deny.scrollToItem(item);
    QTest::mouseClick(deny.viewport(), Qt::LeftButton, {}, deny.visualItemRect(item).center());
    QTest::mouseDClick(deny.viewport(), Qt::LeftButton, {}, deny.visualItemRect(item).center());
    EXPECT_TRUE(Entry(allow, last));
    EXPECT_EQ(Texts(allow), Sorted(Texts(allow)));
    item = Entry(allow, last);
    allow.clearSelection();
    QTest::mouseClick(allow.viewport(), Qt::LeftButton, {}, allow.visualItemRect(item).center());
    QTest::mouseDClick(allow.viewport(), Qt::LeftButton, {}, allow.visualItemRect(item).center());
    EXPECT_TRUE(Entry(deny, last));
    EXPECT_EQ(Texts(deny), Sorted(Texts(deny)));
}

TEST_F(UserDialogsTest, AllToTheRightMovesTheActionsNotShownTooAndAllToTheLeftBringsThemBack)
{
    ASSERT_TRUE(LogInAs(L"root"));
    CDialogUser dialog(App(), nullptr, {});
    dialog.show();
    const int shown = DenyList(dialog).topLevelItemCount();
    Click(dialog, CDialogUser::kAllowAllButton);
    EXPECT_EQ(DenyList(dialog).topLevelItemCount(), 0);
    EXPECT_EQ(AllowList(dialog).topLevelItemCount(), shown);
    const std::vector<std::wstring> keys = Keys(dialog.GetWorkingCopy().m_allowedActions);
    // Allow-all grants the reserved actions as well, which the list does not show, so the granted
    // count is both counts added, with LOGOUT among them.
    EXPECT_EQ(keys.size(), App().GetActions().GetCount() + App().GetReservedActions().GetCount());
    EXPECT_EQ(std::count(keys.begin(), keys.end(), L"LOGOUT"), 1);
    Click(dialog, CDialogUser::kDenyAllButton);
    EXPECT_EQ(DenyList(dialog).topLevelItemCount(), shown);
    EXPECT_TRUE(dialog.GetWorkingCopy().m_allowedActions.IsEmpty());
}

TEST_F(UserDialogsTest, OkTrimsTheNamesAndRefusesEmptyTakenReservedAndUnstorableOnes)
{
    const QString enterData = QStringLiteral("Enter user data");
    const auto taken = [](const char* name) {
        return QStringLiteral("A user named '%1' already exists. Enter another name.").arg(QString::fromUtf8(name));
    };
    struct Case {
        const char* last;
        const char* first;
        const char* second;
        QString box;
        QMessageBox::Icon icon;
        int focus;
    };
    // Each case sets the box text, the icon and the name box that must hold the focus afterwards.
    const Case cases[] = {
        {"", " ", "\t", enterData, QMessageBox::Information, CDialogUser::kLastNameEdit},
        {"Operator", "One", "", taken("Operator One"), QMessageBox::Warning, CDialogUser::kLastNameEdit},
        {"  ROOT ", "", "", taken("ROOT"), QMessageBox::Warning, CDialogUser::kLastNameEdit},
        {"Support", "", "", taken("Support"), QMessageBox::Warning, CDialogUser::kLastNameEdit},
        {"Operator", "Один中", "", QStringLiteral("The name 'Один中' holds characters that the user database "
                                               "cannot store. Enter the name without them."),
         QMessageBox::Critical, CDialogUser::kFirstNameEdit},
        // Only the full name counts: "Operator One" is also a last name with nothing else.
        {"Operator One", "", "", taken("Operator One"), QMessageBox::Warning, CDialogUser::kLastNameEdit},
    };
    ASSERT_TRUE(LogInAs(L"root"));
    LoadModel();
    CDialogUser dialog(App(), nullptr, Others(nullptr));
    dialog.show();
    // Makes the dialog the active window, so focusWidget reports where the refusal put the focus.
    QApplication::setActiveWindow(&dialog);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.last);
        SetNames(dialog, QString::fromUtf8(test.last), QString::fromUtf8(test.first), QString::fromUtf8(test.second));
        Hooks().ExpectBox(test.box, test.icon);
        Click(dialog, 1);
        // Fails unless the expected box was actually shown; the dialog stays open after each
        // refusal.
        Hooks().VerifyAllUsed();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), FindByNumber<QLineEdit>(dialog, test.focus));
    }

    // Trimming applies to each name box, so the stored names carry no blanks or tabs.
    SetNames(dialog, QStringLiteral("  Operator "), QStringLiteral(" Two\t"), QString());
    Hooks().ExpectBox(QStringLiteral("By default, users are created without a password.\n"
                                     "Set a password for user 'Operator Two'?"),
                      QMessageBox::Question, QMessageBox::No);
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const CUser& made = dialog.GetWorkingCopy();
    EXPECT_EQ(made.m_lastName, L"Operator");
    EXPECT_EQ(made.m_firstName, L"Two");
    EXPECT_EQ(made.m_secondName, L"");
    // Answering No still stores the code of the empty password.
    EXPECT_EQ(made.GetPasswordCode(), Code(QString()));
}

TEST_F(UserDialogsTest, NamesThatReadAsABuiltInAccountAreRefusedForUsersAndGroups)
{
    struct Case {
        const char* name;
        QString typed;
        bool refused;
    };
    const Case cases[] = {
        {"soft hyphen after", QStringLiteral("root\u00AD"), true},
        {"soft hyphen inside, capitals", QStringLiteral("SUP\u00ADPORT"), true},
        {"soft hyphen first", QStringLiteral("\u00ADRoot"), true},
        {"control character inside", QStringLiteral("ro\u0098ot"), true},
        {"blank after a group name, which is kept as typed", QStringLiteral("support "), true},
        // Cyrillic and Greek letters drawn like Latin ones, refused with the same box though the database could
        // not store the Greek ones.
        {"Cyrillic o twice", QStringLiteral("r\u043E\u043Et"), true},
        {"Cyrillic dze and o", QStringLiteral("\u0455upp\u043Ert"), true},
        {"Cyrillic capital Te", QStringLiteral("ROO\u0422"), true},
        {"Greek omicrons and tau", QStringLiteral("r\u03BF\u03BF\u03C4"), true},
        {"Greek upsilon and rho with a soft hyphen", QStringLiteral("s\u03C5\u03C1p\u00ADort"), true},
        {"ordinary Cyrillic name that sounds like root", QStringLiteral("\u0420\u0443\u0442"), false},
        {"ordinary Cyrillic name", QStringLiteral("\u0421\u0435\u0440\u0433\u0456\u0439"), false},
        {"letters around", QStringLiteral("Groot"), false},
        {"more letters", QStringLiteral("Rooter"), false},
        {"soft hyphen and a letter more", QStringLiteral("root\u00ADs"), false},
        {"second word", QStringLiteral("support team"), false},
    };
    ASSERT_TRUE(LogInAs(L"root"));
    LoadModel();
    // Each name is tried in a new user dialog and a new group dialog: refused ones keep the dialog
    // visible, and accepted ones hide it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialogUser user(App(), nullptr, Others(nullptr));
        user.show();
        SetNames(user, c.typed, QString(), QString());
        if (c.refused)
            Hooks().ExpectBox(QStringLiteral("A user named '%1' already exists. Enter another name.")
                                  .arg(c.typed.trimmed()),
                              QMessageBox::Warning);
        else
            Hooks().ExpectBox(QStringLiteral("By default, users are created without a password.\n"
                                             "Set a password for user '%1'?")
                                  .arg(c.typed),
                              QMessageBox::Question, QMessageBox::No);
        Click(user, 1);
        Hooks().VerifyAllUsed();
        EXPECT_EQ(user.isVisible(), c.refused);

        CDialogUsergroup group(App(), nullptr);
        group.show();
        FindByNumber<QLineEdit>(group, CDialogUsergroup::kNameEdit)->setText(c.typed);
        if (c.refused)
            Hooks().ExpectBox(QStringLiteral("The name '%1' is kept for a built-in account. Enter another name for "
                                             "the user group.")
                                  .arg(c.typed),
                              QMessageBox::Warning);
        Click(group, 1);
        Hooks().VerifyAllUsed();
        EXPECT_EQ(group.isVisible(), c.refused);
        if (!c.refused) {
            EXPECT_EQ(group.GetWorkingCopy().m_name, c.typed.toStdWString());
        }
    }
}

TEST_F(UserDialogsTest, PasswordsOfNewAndEditedUsers)
{
    ASSERT_TRUE(LogInAs(L"root"));
    LoadModel();
    // Returns a handler that types the same password into both boxes of the password dialog and
    // clicks its button number 1.
    const auto typePassword = [](const QString& password) {
        return [password](QDialog& dialog) {
            FindByNumber<QLineEdit>(dialog, CDialogChangePassword::kPasswordEdit)->setText(password);
            FindByNumber<QLineEdit>(dialog, CDialogChangePassword::kConfirmEdit)->setText(password);
            QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
        };
    };
    {
        // A new user answering Yes gets the typed password; no confirmation is asked for.
        CDialogUser dialog(App(), nullptr, Others(nullptr));
        dialog.show();
        SetNames(dialog, QStringLiteral("Operator"), QStringLiteral("Two"), QString());
        Hooks().ExpectBox(QStringLiteral("By default, users are created without a password.\n"
                                         "Set a password for user 'Operator Two'?"),
                          QMessageBox::Question, QMessageBox::Yes);
        // The answer Yes opens the password dialog, which the registered handler fills in.
        Hooks().ExpectDialog(CDialogChangePassword::kDialogId, typePassword(QStringLiteral("two's")));
        Click(dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetWorkingCopy().GetPasswordCode(), Code(QStringLiteral("two's")));
    }
    {
        // A password set with the button is not asked for again.
        CDialogUser dialog(App(), nullptr, Others(nullptr));
        dialog.show();
        SetNames(dialog, QStringLiteral("Operator"), QStringLiteral("Three"), QString());
        Hooks().ExpectDialog(CDialogChangePassword::kDialogId, typePassword(QStringLiteral("3")));
        Click(dialog, CDialogUser::kPasswordButton);
        // Because the button already set a password, OK does not ask again, so no question box is
        // registered.
        Click(dialog, 1);
        EXPECT_EQ(dialog.GetWorkingCopy().GetPasswordCode(), Code(QStringLiteral("3")));
    }
    CUser* edited = User(L"Operator One");
    {
        // Editing: the administrator confirms his own password first; a cancelled confirmation changes nothing.
        CDialogUser dialog(App(), edited, Others(edited));
        dialog.show();
        // This handler does nothing with the confirm dialog, so the password dialog never opens,
        // and a second press is needed.
        Hooks().ExpectDialog(CDialogConfirmLogin::kDialogId, [](QDialog&) {});
        Click(dialog, CDialogUser::kPasswordButton);
        Hooks().ExpectDialog(CDialogConfirmLogin::kDialogId, [&](QDialog& confirm) {
            FindByNumber<QLineEdit>(confirm, CDialogConfirmLogin::kPasswordEdit)->setText(kRootPassword);
            QTest::mouseClick(FindByNumber<QPushButton>(confirm, 1), Qt::LeftButton);
        });
        Hooks().ExpectDialog(CDialogChangePassword::kDialogId, typePassword(QStringLiteral("one")));
        Click(dialog, CDialogUser::kPasswordButton);
        Click(dialog, 1);
        // The working copy takes the new code, while the edited source user keeps its empty one.
        EXPECT_EQ(dialog.GetWorkingCopy().GetPasswordCode(), Code(QStringLiteral("one")));
        EXPECT_TRUE(edited->GetPasswordCode().empty());
    }
    {
        // An edited user whose password was never set keeps an empty code, and Cancel changes nothing.
        CDialogUser dialog(App(), edited, Others(edited));
        dialog.show();
        // Button number 1 with nothing changed keeps the empty code and the names.
        Click(dialog, 1);
        EXPECT_TRUE(dialog.GetWorkingCopy().GetPasswordCode().empty());
        EXPECT_EQ(dialog.GetWorkingCopy().GetFullName(), L"Operator One");
    }
}

TEST_F(UserDialogsTest, UserDialogAtItsMinimumSizeWithBothListsFilled)
{
    ASSERT_TRUE(LogInAs(L"root"));
    LoadModel();
    CUser* edited = User(L"Operator One");
    CDialogUser dialog(App(), edited, Others(edited));
    dialog.show();
    // The minimum size holds the dialog at 500 by 450 when it is resized to 200 by 200.
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 450));
    dialog.resize(200, 200);
    EXPECT_EQ(dialog.size(), QSize(500, 450));
    ASSERT_GT(AllowList(dialog).topLevelItemCount(), 0);
    ASSERT_GT(DenyList(dialog).topLevelItemCount(), 0);
    ExpectNoMissingTexts(dialog);
    Screenshot(dialog, QStringLiteral("users/user-dialog-minimum"));
    const QPoint cancelCorner = FindByNumber<QPushButton>(dialog, 2)->geometry().bottomRight();
    // The distance from button 2's bottom-right corner to the dialog's edges, compared after
    // widening to show that the button is anchored to the corner.
    const QSize fromCorner(dialog.width() - cancelCorner.x(), dialog.height() - cancelCorner.y());

    // Widened, the lists share the width on both sides of the arrows, and OK stays at the corner.
    dialog.resize(800, 600);
    QApplication::processEvents();
    const QRect deny = DenyList(dialog).geometry();
    const QRect allow = AllowList(dialog).geometry();
    const QRect arrow = FindByNumber<QPushButton>(dialog, CDialogUser::kAllowButton)->geometry();
    EXPECT_EQ(deny.width(), allow.width());
    EXPECT_LT(deny.right(), arrow.left());
    EXPECT_GT(allow.left(), arrow.right());
    // 400 is half of the 800-pixel width, so the arrows sit in the middle between lists of equal
    // width.
    EXPECT_NEAR(arrow.center().x(), 400, 2);
    const QPoint movedCorner = FindByNumber<QPushButton>(dialog, 2)->geometry().bottomRight();
    EXPECT_EQ(QSize(800 - movedCorner.x(), 600 - movedCorner.y()), fromCorner);
    EXPECT_GT(deny.height(), 300);
    Screenshot(dialog, QStringLiteral("users/user-dialog-wide"));
}

// Regression: the dialogs opened with the focus in the action list, and their lists at 187 pixels cut the longer
// action texts behind a horizontal scroll bar.
TEST_F(UserDialogsTest, DialogsOpenInTheFirstNameBoxWithEveryActionTextWhole)
{
    ASSERT_TRUE(LogInAs(L"root"));
    CDialogUser user(App(), nullptr, {});
    CDialogUsergroup group(App(), nullptr);
    struct Case {
        QDialog& dialog;
        int nameEdit;
    };
    // Both dialog kinds are checked in one loop, each with its own name box to hold the focus.
    const Case cases[] = {{user, CDialogUser::kLastNameEdit}, {group, CDialogUsergroup::kNameEdit}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.dialog.objectName().toStdString());
        test.dialog.show();
        EXPECT_EQ(test.dialog.focusWidget(), FindByNumber<QLineEdit>(test.dialog, test.nameEdit));
        EXPECT_TRUE(Entry(DenyList(test.dialog), Text(L"ATTESTAT_INFO")));
        // Every action in one list, then in the other.
        for (const int move : {CDialogUser::kAllowAllButton, CDialogUser::kDenyAllButton}) {
            // After each move, events are processed so the lists relayout before their widths are
            // measured.
            Click(test.dialog, move);
            QApplication::processEvents();
            for (QTreeWidget* list : {&DenyList(test.dialog), &AllowList(test.dialog)}) {
                SCOPED_TRACE(list->objectName().toStdString());
                EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
                for (const QString& text : Texts(*list)) {
                    // Every text must fit within the viewport width, without a horizontal scroll
                    // bar.
                    EXPECT_LE(list->fontMetrics().horizontalAdvance(text), list->viewport()->width())
                        << text.toStdString();
                }
            }
        }
    }
    Screenshot(user, QStringLiteral("users/user-dialog-opened"));
}

TEST_F(UserDialogsTest, GroupDialogNameChecksAndRights)
{
    // Logged in as Operator One, not root, so FACTORY is not offered.
    ASSERT_TRUE(LogInAs(L"Operator One"));
    CDialogUsergroup dialog(App(), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create a new user group"));
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 400));
    auto* name = FindByNumber<QLineEdit>(dialog, CDialogUsergroup::kNameEdit);
    EXPECT_EQ(name->text(), QStringLiteral("New User Group"));
    EXPECT_FALSE(Entry(DenyList(dialog), Text(L"FACTORY")));

    name->clear();
    Hooks().ExpectBox(QStringLiteral("Enter the name of user group"), QMessageBox::Information);
    Click(dialog, 1);
    EXPECT_TRUE(dialog.isVisible());
    name->setText(QStringLiteral("Склад 中"));
    Hooks().ExpectBox(QStringLiteral("The name 'Склад 中' holds characters that the user database cannot store. "
                                     "Enter the name without them."),
                      QMessageBox::Critical);
    Click(dialog, 1);
    EXPECT_TRUE(dialog.isVisible());

    Entry(DenyList(dialog), Text(L"LABEL"))->setSelected(true);
    Click(dialog, CDialogUsergroup::kAllowButton);
    // Three blanks pass the empty check that a cleared box failed, and the group name is stored
    // untrimmed as three blanks.
    name->setText(QStringLiteral("   "));
    Click(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetWorkingCopy().m_name, L"   ");
    EXPECT_EQ(Keys(dialog.GetWorkingCopy().m_allowedActions), std::vector<std::wstring>{L"LABEL"});
    Screenshot(dialog, QStringLiteral("users/group-dialog"));
}

TEST_F(UserDialogsTest, EditedGroupIsACopyUntilTheCallerTakesIt)
{
    ASSERT_TRUE(LogInAs(L"root"));
    // A group with LABEL and Operator One as its member, added before the model is loaded so that
    // it is read in.
    const std::int32_t id = Db().AddGroup(CDBGroupDescr(0, L"Labellers"));
    ASSERT_TRUE(Db().AllowGroupAction(id, Action(L"LABEL").m_id));
    ASSERT_TRUE(Db().AddUserToGroup(m_operatorOne, id));
    LoadModel();
    CUsergroup* group = m_groups.front().get();
    {
        CDialogUsergroup dialog(App(), group);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit User Group 'Labellers'"));
        EXPECT_EQ(Texts(AllowList(dialog)), QStringList{Text(L"LABEL")});
        EXPECT_TRUE(Entry(DenyList(dialog), Text(L"FACTORY")));
        // While the dialog lives, its copy is a member link of the group's users too.
        EXPECT_EQ(User(L"Operator One")->GetGroups().size(), 2u);
        Click(dialog, CDialogUsergroup::kDenyAllButton);
        // Cancelling after deny-all leaves the group's one row in place, and once the dialog is
        // destroyed the member lists only the group.
        Click(dialog, 2);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(User(L"Operator One")->GetGroups(), std::list<CUsergroup*>{group});
    EXPECT_EQ(group->m_allowedActions.GetCount(), 1u);
}

}
