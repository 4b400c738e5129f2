// What the search tells a user about a serial port that refused to open.
#include "devices/PortAccessAdvice.h"

#include "testing/pty/CPseudoTerminalPair.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

#include <string>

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
    ASSERT_EQ(chmod(pair.SlavePath().c_str(), 0660), 0);
    struct stat status{};
    ASSERT_EQ(stat(pair.SlavePath().c_str(), &status), 0);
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
    EXPECT_FALSE(PortAccessFacts::Read(L"/dev/kelvaro-no-such-port", facts));
}
