// What the search tells a user about a serial port that refused to open.
#include "devices/PortAccessAdvice.h"

#include "testing/pty/CPseudoTerminalPair.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Joining the group is advised only when the group may read and write and the user is in it
// neither now nor at the next login. A user added since logging in is told to log in again.
// Otherwise the advice states the owner, group and permissions.
TEST(PortAccessAdviceTest, NamesTheGroupToJoinOrWhoMayOpenThePort)
{
    const struct {
        const char* name;
        PortAccessFacts facts;
        std::wstring advice;
    } cases[] = {
        {"a serial port of the dialout group",
         {L"anna", L"root", L"dialout", 0660, true, false, false},
         L"The port belongs to the group 'dialout', whose members may open it. Ask the administrator to add the user "
         L"'anna' to that group (adduser anna dialout), then log out and log in again."},
        {"added to the group since the login",
         {L"anna", L"root", L"dialout", 0660, true, false, true},
         L"The user 'anna' was added to the group 'dialout' after logging in: log out and log in again, then the "
         L"port opens."},
        {"a group that may not read and write",
         {L"anna", L"root", L"tty", 0620, false, false, false},
         L"The port belongs to the user 'root' and the group 'tty' with the permissions 0620; the user 'anna' may not "
         L"open it."},
        {"in the group, and refused all the same",
         {L"anna", L"root", L"dialout", 0660, true, true, true},
         L"The port belongs to the user 'root' and the group 'dialout' with the permissions 0660; the user 'anna' may "
         L"not open it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PortAccessAdvice(c.facts), c.advice);
    }
}

TEST(PortAccessAdviceTest, ReadsTheFactsOfTheDevice)
{
    CPseudoTerminalPair pair;
    // Mode 0660 lets the group read and write, which Read must report as groupMayOpen.
    ASSERT_EQ(chmod(pair.SlavePath().c_str(), 0660), 0);
    struct stat status{};
    ASSERT_EQ(stat(pair.SlavePath().c_str(), &status), 0);
    // The expected group name is looked up separately from the file's gid, to compare with what
    // Read reports.
    const group* owningGroup = getgrgid(status.st_gid);
    ASSERT_NE(owningGroup, nullptr);
    PortAccessFacts facts;
    ASSERT_TRUE(PortAccessFacts::Read(pair.SlavePathWide(), facts));
    EXPECT_EQ(facts.mode, 0660u);
    EXPECT_TRUE(facts.groupMayOpen);
    EXPECT_FALSE(facts.user.empty());
    // A pseudo-terminal is its opener's.
    EXPECT_EQ(facts.owner, facts.user);
    const std::string groupName = owningGroup->gr_name;
    EXPECT_EQ(facts.group, std::wstring(groupName.begin(), groupName.end()));
    // Read returns false for a path that does not exist.
    EXPECT_FALSE(PortAccessFacts::Read(L"/dev/kelvaro-no-such-port", facts));
}

// A login gives the account its own group from the user database, whatever group the process runs under (newgrp,
// sg): a port of that group opens after logging in again. Only root can run under another group, and only in a
// process of its own.
TEST(PortAccessAdviceDeathTest, TheAccountsOwnGroupComesWithTheNextLoginWhateverGroupTheProcessRunsUnder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can run this process under a group that is not its account's own";
    // The threadsafe style runs the statement in a re-executed child process, so the group changes
    // below stay in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const passwd* account = getpwuid(0);
    ASSERT_NE(account, nullptr);
    const gid_t accountGroup = account->pw_gid;
    // Any group other than the account's serves here; the assertion below requires that they
    // differ.
    const gid_t otherGroup = 65534;
    ASSERT_NE(accountGroup, otherGroup);
    // The child gives the port to root's account group with mode 0660, drops its supplementary
    // groups and switches its effective group away. It is then out of the group now but in it at
    // the next login. The && chain stops at the first failing step, which leaves read 0. The child
    // prints both facts to stderr and exits with 0 so the parent can match the line.
    EXPECT_EXIT(
        {
            CPseudoTerminalPair pair;
            PortAccessFacts facts;
            const bool read = chown(pair.SlavePath().c_str(), static_cast<uid_t>(-1), accountGroup) == 0
                              && chmod(pair.SlavePath().c_str(), 0660) == 0 && setgroups(0, nullptr) == 0
                              && setegid(otherGroup) == 0 && PortAccessFacts::Read(pair.SlavePathWide(), facts);
            std::fprintf(stderr, "read %d, in the group now %d, at the next login %d\n", read, facts.inGroupNow,
                         facts.inGroupAtNextLogin);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "read 1, in the group now 0, at the next login 1");
}
