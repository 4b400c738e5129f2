// The title of every dialog of the logins, the users, groups and rights and the user event log, whole in the window
// manager's title bar in English, Ukrainian and Russian, against an embedded database.
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"

#include "database/CdbLoggers.h"
#include "users/CDialogChangePassword.h"
#include "users/CDialogConfirmLogin.h"
#include "users/CDialogLogin.h"
#include "users/CDialogUser.h"
#include "users/CDialogUserLogBrowse.h"
#include "users/CDialogUserLogRecord.h"
#include "users/CDialogUserRightManager.h"
#include "users/CDialogUsergroup.h"
#include "users/CUser.h"
#include "users/CUsergroup.h"
#include "users/PasswordCode.h"
#include "users/RightsModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace {

// A user and a group whose edit dialogs name them in their titles; the titles stay within the 800 pixels of the
// offscreen platform's screen, the most a window there can take.
class UserDialogTitlesTest : public CApplicationFixture
{
protected:
    // Connects to the embedded database, then stores one user whose code is made from an empty
    // password, plus one group; both names are long enough to widen the edit titles, and the
    // rights model is loaded from them.
    void SetUp() override
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        std::wstring code;
        ASSERT_TRUE(MakePasswordCode(QString(), code));
        ASSERT_NE(0, Db().AddUser(CDBUserDescr(0, L"Олександра", L"Петрівна", L"Коваленко"), code));
        ASSERT_NE(0, Db().AddGroup(CDBGroupDescr(0, L"Метрологічна лабораторія")));
        ASSERT_TRUE(LoadRightsModel(App(), nullptr, m_users, m_groups));
    }

    // The application's database object, dereferenced without a null check, so the connection
    // asserted in SetUp must have succeeded first.
    CdbLoggers& Db() { return *App().GetDatabase(); }

    // Linear search by last name; returns null when nothing matches, which the test asserts
    // against before use.
    CUser* LoadedUser(const std::wstring& lastName)
    {
        for (const auto& user : m_users) {
            if (user->m_lastName == lastName)
                return user.get();
        }
        return nullptr;
    }
    // Linear search by exact group name, null when none matches.
    CUsergroup* LoadedGroup(const std::wstring& name)
    {
        for (const auto& group : m_groups) {
            if (group->m_name == name)
                return group.get();
        }
        return nullptr;
    }

    CUserList m_users;
    CUsergroupList m_groups;
};

}

TEST_F(UserDialogTitlesTest, EveryDialogShowsItsTitleWholeInEveryLanguage)
{
    CUser* user = LoadedUser(L"Коваленко");
    CUsergroup* group = LoadedGroup(L"Метрологічна лабораторія");
    ASSERT_TRUE(user != nullptr && group != nullptr);
    // An empty list of other users; the user dialogs only need it for their duplicate-name checks,
    // which a title test never reaches.
    const std::vector<CDBUserDescr> others;
    const struct {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    } dialogs[] = {
        {"password", [] { return std::make_unique<CDialogChangePassword>(); }},
        {"confirm login", [&] { return std::make_unique<CDialogConfirmLogin>(App(), *user); }},
        {"login", [&] { return std::make_unique<CDialogLogin>(App()); }},
        {"new user", [&] { return std::make_unique<CDialogUser>(App(), nullptr, others); }},
        {"user", [&] { return std::make_unique<CDialogUser>(App(), user, others); }},
        {"new group", [&] { return std::make_unique<CDialogUsergroup>(App(), nullptr); }},
        {"group", [&] { return std::make_unique<CDialogUsergroup>(App(), group); }},
        {"user event log", [&] { return std::make_unique<CDialogUserLogBrowse>(App()); }},
        {"user event", [] { return std::make_unique<CDialogUserLogRecord>(); }},
        {"rights", [&] { return std::make_unique<CDialogUserRightManager>(App()); }},
    };
    // Each language file is loaded for the loop's scope, and every dialog is built anew inside it,
    // so its title is read in that language.
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        for (const auto& titled : dialogs) {
            // Traces name the language and the dialog, so a failure shows which of the thirty
            // combinations broke.
            SCOPED_TRACE(titled.name);
            const std::unique_ptr<QDialog> dialog = titled.make();
            // Shown before the check so that the title is judged on a window that is actually on
            // screen.
            dialog->show();
            EXPECT_FALSE(dialog->windowTitle().isEmpty());
            EXPECT_TRUE(TitleFits(*dialog));
        }
    }
}
