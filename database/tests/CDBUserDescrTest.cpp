// Tests of the user row: splitting and joining full names.
#include "database/CDBUserDescr.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Checks that CDBUserDescr splits one full-name string into last, first and second name, joins the
// parts back into a full name, and compares users by that joined text. Users are built either from
// a single full name or from an id plus separate parts, so each test crosses between the two
// forms.
TEST(DBUserDescrTest, FullNameIsSplitAtSingleBlanks)
{
    // Each row pairs a full name with the three parts the constructor must produce from it.
    struct Case
    {
        std::wstring fullName;
        std::wstring lastName;
        std::wstring firstName;
        std::wstring secondName;
    };
    // Two blanks in a row mark an empty part, so "Smith  Paul" has no first name; words after the
    // third are dropped; a tab is not a separator, so "Smith\tJohn" stays one last name.
    const Case cases[] = {
        {L"", L"", L"", L""},
        {L"Іваненко", L"Іваненко", L"", L""},
        {L"Smith John", L"Smith", L"John", L""},
        {L"Smith John Paul", L"Smith", L"John", L"Paul"},
        {L"Smith John Paul Jr", L"Smith", L"John", L"Paul"},
        {L"Smith  Paul", L"Smith", L"", L"Paul"},
        {L"Smith ", L"Smith", L"", L""},
        {L"Smith John ", L"Smith", L"John", L""},
        {L" John", L"", L"John", L""},
        {L"Smith\tJohn", L"Smith\tJohn", L"", L""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const CDBUserDescr user(c.fullName);
        // A user built from a full name alone keeps id 0.
        EXPECT_EQ(user.m_id, 0);
        EXPECT_EQ(user.m_lastName, c.lastName);
        EXPECT_EQ(user.m_firstName, c.firstName);
        EXPECT_EQ(user.m_secondName, c.secondName);
    }
}

TEST(DBUserDescrTest, FullNameLeavesOutEmptyPartsWithTheirBlanks)
{
    // A default user reads as "<Not logged in>", while one built from an empty name reads as empty
    // text.
    EXPECT_EQ(CDBUserDescr().GetFullName(), L"<Not logged in>");
    EXPECT_EQ(CDBUserDescr(L"").GetFullName(), L"");
    // Arguments go id, first, second, last, yet the joined name puts the last name first.
    EXPECT_EQ(CDBUserDescr(1, L"John", L"Paul", L"Smith").GetFullName(), L"Smith John Paul");
    EXPECT_EQ(CDBUserDescr(1, L"", L"", L"Smith").GetFullName(), L"Smith");
    EXPECT_EQ(CDBUserDescr(1, L"", L"Paul", L"Smith").GetFullName(), L"Smith Paul");
    EXPECT_EQ(CDBUserDescr(1, L"John", L"", L"").GetFullName(), L"John");
}

TEST(DBUserDescrTest, SameNameComparesFullNamesExactly)
{
    const CDBUserDescr user(7, L"John", L"", L"Smith");
    EXPECT_TRUE(user.IsSameName(CDBUserDescr(L"Smith John")));
    // An empty middle name in the split text still gives the same full name.
    EXPECT_TRUE(user.IsSameName(CDBUserDescr(L"Smith  John")));
    // Comparison is case sensitive and depends on word order.
    EXPECT_FALSE(user.IsSameName(CDBUserDescr(L"smith John")));
    EXPECT_FALSE(user.IsSameName(CDBUserDescr(L"John Smith")));
}

}
