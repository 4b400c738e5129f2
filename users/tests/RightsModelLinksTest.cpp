// The membership links of the rights model's users and groups.
#include "users/CUser.h"
#include "users/CUsergroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

namespace {

// Wraps a group descriptor in a CUsergroup so each test can declare its groups as plain locals on
// one line.
CUsergroup Group(std::int32_t id, const wchar_t* name)
{
    return CUsergroup(CDBGroupDescr(id, name));
}

// Counts how often one user pointer appears among a group's members, so a test can prove that
// linking twice still leaves a single entry.
std::size_t Count(const std::list<CUser*>& members, const CUser* user)
{
    return static_cast<std::size_t>(std::count(members.begin(), members.end(), user));
}

TEST(RightsModelLinksTest, DeletingAUserOfThreeGroupsLeavesNoneOfThemPointingToIt)
{
    // Three groups, so the deleted user is linked to A and C from its own side and to B from the
    // group's side.
    CUsergroup a = Group(1, L"A"), b = Group(2, L"B"), c = Group(3, L"C");
    // A second member of B, which shows that deleting the other user removes only that user's
    // entry from B.
    CUser stays(CDBUserDescr(10, L"", L"", L"Stays"));
    stays.AddGroup(&b);
    auto user = std::make_unique<CUser>(CDBUserDescr(11, L"", L"", L"Goes"));
    user->AddGroup(&a);
    b.AddMember(user.get());
    user->AddGroup(&c);
    // Linking again from either side changes nothing.
    user->AddGroup(&a);
    // Adding from the group side after the user side has already linked C must not duplicate
    // either link, as the two checks below show: three groups, and one entry in C.
    c.AddMember(user.get());
    EXPECT_EQ(user->GetGroups().size(), 3u);
    EXPECT_EQ(Count(c.GetMembers(), user.get()), 1u);

    // Destroying the user must unlink it from every group, whichever side made the link; B keeps
    // only its other member.
    user.reset();
    EXPECT_TRUE(a.GetMembers().empty());
    EXPECT_EQ(b.GetMembers(), std::list<CUser*>{&stays});
    EXPECT_TRUE(c.GetMembers().empty());
}

TEST(RightsModelLinksTest, DeletingAGroupLeavesNoMemberPointingToIt)
{
    CUser first(CDBUserDescr(10, L"", L"", L"First")), second(CDBUserDescr(11, L"", L"", L"Second"));
    CUsergroup other = Group(2, L"Other");
    auto group = std::make_unique<CUsergroup>(CDBGroupDescr(1, L"Goes"));
    group->AddMember(&first);
    // The group is linked from both sides, and one member also belongs to a second group that must
    // survive the deletion.
    second.AddGroup(group.get());
    second.AddGroup(&other);
    // Destroying the group must clear it from each member's group list and leave the member's
    // other groups in place.
    group.reset();
    EXPECT_TRUE(first.GetGroups().empty());
    EXPECT_EQ(second.GetGroups(), std::list<CUsergroup*>{&other});
}

TEST(RightsModelLinksTest, RemovingFromEitherSideUnlinksBoth)
{
    CUsergroup a = Group(1, L"A"), b = Group(2, L"B");
    CUser user(CDBUserDescr(10, L"", L"", L"U"));
    user.AddGroup(&a);
    user.AddGroup(&b);
    // Removing from the group's side must also drop the group from the user's list, and the
    // reverse on the next removal.
    a.RemoveMember(&user);
    EXPECT_EQ(user.GetGroups(), std::list<CUsergroup*>{&b});
    user.RemoveGroup(&b);
    EXPECT_TRUE(b.GetMembers().empty());
    // Removing what is not linked does nothing.
    user.RemoveGroup(&a);
    // Removing a link that is already gone, from either side, leaves the lists unchanged instead
    // of failing.
    a.RemoveMember(&user);
    EXPECT_TRUE(user.GetGroups().empty());

    CUser other(CDBUserDescr(11, L"", L"", L"V"));
    a.AddMember(&user);
    a.AddMember(&other);
    // RemoveAllMembers unlinks every member, so each user's group list is emptied too.
    a.RemoveAllMembers();
    EXPECT_TRUE(user.GetGroups().empty());
    EXPECT_TRUE(other.GetGroups().empty());
}

TEST(RightsModelLinksTest, CopyOfAUserIsAMemberOfItsGroupsUntilDestroyedOrReassigned)
{
    CUsergroup a = Group(1, L"A"), b = Group(2, L"B");
    CUser source(CDBUserDescr(10, L"Petro", L"", L"Ivanenko"));
    source.AddGroup(&a);
    source.m_allowedActions.AddTail(CDBActionDescr(5, L"LABEL", L"Labels", 1));
    source.SetPasswordCode(L"code");
    {
        // The copy keeps the source's names, password code and rows, and joins the source's groups
        // as a second member after the source.
        CUser copy(source);
        EXPECT_EQ(copy.GetFullName(), L"Ivanenko Petro");
        EXPECT_EQ(copy.GetPasswordCode(), L"code");
        EXPECT_EQ(copy.m_allowedActions.GetCount(), 1u);
        EXPECT_EQ(a.GetMembers(), (std::list<CUser*>{&source, &copy}));
        EXPECT_EQ(copy.GetGroups(), std::list<CUsergroup*>{&a});

        // Reassigned from a user of another group, the copy leaves A and joins B, and takes the other's rows.
        CUser other(CDBUserDescr(11, L"", L"", L"Other"));
        other.AddGroup(&b);
        // Assignment drops the copy's old links and takes those of the assigned user, along with
        // its id, rows and empty password code.
        copy = other;
        EXPECT_EQ(a.GetMembers(), std::list<CUser*>{&source});
        EXPECT_EQ(b.GetMembers(), (std::list<CUser*>{&other, &copy}));
        EXPECT_EQ(copy.m_id, 11);
        EXPECT_TRUE(copy.m_allowedActions.IsEmpty());
        EXPECT_TRUE(copy.GetPasswordCode().empty());

        // Assigning from a user that shares the group keeps one link of each.
        copy = copy;
        other = copy;
        EXPECT_EQ(b.GetMembers().size(), 2u);
        EXPECT_EQ(Count(b.GetMembers(), &other), 1u);
        EXPECT_EQ(Count(b.GetMembers(), &copy), 1u);
    }
    // At the end of the block the copy and the other user are destroyed; A keeps the source and B
    // is left empty.
    EXPECT_EQ(a.GetMembers(), std::list<CUser*>{&source});
    EXPECT_TRUE(b.GetMembers().empty());
}

TEST(RightsModelLinksTest, CopyOfAGroupHasTheSameMembersUntilDestroyedOrReassigned)
{
    CUser first(CDBUserDescr(10, L"", L"", L"First")), second(CDBUserDescr(11, L"", L"", L"Second"));
    CUsergroup source = Group(1, L"A");
    source.AddMember(&first);
    source.m_allowedActions.AddTail(CDBActionDescr(5, L"LABEL", L"Labels", 1));
    {
        // A copied group keeps the name and rows and appears in each member's list after the
        // source group.
        CUsergroup copy(source);
        EXPECT_EQ(copy.m_name, L"A");
        EXPECT_EQ(copy.m_allowedActions.GetCount(), 1u);
        EXPECT_EQ(first.GetGroups(), (std::list<CUsergroup*>{&source, &copy}));

        CUsergroup other = Group(2, L"B");
        other.AddMember(&second);
        // Assignment moves the copy's member links from A's members to B's, and the copy takes B's
        // empty action rows.
        copy = other;
        EXPECT_EQ(first.GetGroups(), std::list<CUsergroup*>{&source});
        EXPECT_EQ(second.GetGroups(), (std::list<CUsergroup*>{&other, &copy}));
        EXPECT_TRUE(copy.m_allowedActions.IsEmpty());
    }
    // Both groups linked to the second user died with the block, so its list is empty, while the
    // first user keeps the surviving source.
    EXPECT_EQ(second.GetGroups(), std::list<CUsergroup*>{});
    EXPECT_EQ(first.GetGroups(), std::list<CUsergroup*>{&source});
}

}
