// Tests of cutting SQL scripts into statements.
#include "database/CSqlScriptSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = CSqlScriptStatement::Kind;

// One statement the splitter should give: its kind, its text without terminator, the line it
// starts on and whether it counts as DDL.
struct Expected
{
    Kind kind;
    std::string text;
    int line;
    bool isDdl;
};

struct SplitCase
{
    const char* name;
    std::string script;
    std::vector<Expected> statements;
};

// Built once on first call and returned by reference, so ValuesIn reads from a vector that lives
// for the whole run.
const std::vector<SplitCase>& SplitCases()
{
    // Leading comments are dropped but comments inside a statement stay, so the select ending with
    // "-- ';" keeps that tail because its terminator is on the next line. SET TERM lines produce
    // no statement. "commit retain" stays plain Sql, while "Commit Work" is a Commit. DDL is
    // judged by the statement's opening words, so "set generator" counts and "execute procedure
    // CREATE_IT" does not.
    static const std::vector<SplitCase> cases = {
        {"PlainStatementsWithLines",
         "insert into T values (1);\n\n  insert into T values (2) ;\r\n",
         {{Kind::Sql, "insert into T values (1)", 1, false}, {Kind::Sql, "insert into T values (2)", 3, false}}},
        {"SemicolonsAndDoubledQuotesInsideStrings",
         "insert into T (A) values ('a;b''c;');\ninsert into \"Odd;\"\"Name\" values ('');\n",
         {{Kind::Sql, "insert into T (A) values ('a;b''c;')", 1, false},
          {Kind::Sql, "insert into \"Odd;\"\"Name\" values ('')", 2, false}}},
        {"BothCommentFormsHideTerminatorsAndQuotes",
         "-- header; it's a comment\n/* block; with 'quote\n spanning lines */\ncreate table T (A int); -- tail;\n"
         "select /* ; */ A from T -- ';\n;\n",
         {{Kind::Sql, "create table T (A int)", 4, true}, {Kind::Sql, "select /* ; */ A from T -- ';", 5, false}}},
        {"CommentMarksInsideStringsAreText",
         "insert into T values ('--', '/*');\n",
         {{Kind::Sql, "insert into T values ('--', '/*')", 1, false}}},
        {"SetTermWrapsAProcedureBody",
         "SET TERM ^ ;\ncreate procedure P returns (ID integer) as\nbegin\n  ID = 1; /* ^ */\nend^\n"
         "set term ; ^\ncommit;\n",
         {{Kind::Sql, "create procedure P returns (ID integer) as\nbegin\n  ID = 1; /* ^ */\nend", 2, true},
          {Kind::Commit, "commit", 7, false}}},
        {"MultiCharacterTerminator",
         "set term !! ;\nexecute block as begin end!!\nset term ;!!\nselect 1 from RDB$DATABASE;",
         {{Kind::Sql, "execute block as begin end", 2, false}, {Kind::Sql, "select 1 from RDB$DATABASE", 4, false}}},
        {"CommitRollbackAndClientSettings",
         "SET SQL DIALECT 3;\nset names WIN1251;\nCommit Work;\nrollback;\ncommit retain;\n",
         {{Kind::ClientSetting, "SET SQL DIALECT 3", 1, false},
          {Kind::ClientSetting, "set names WIN1251", 2, false},
          {Kind::Commit, "Commit Work", 3, false},
          {Kind::Rollback, "rollback", 4, false},
          {Kind::Sql, "commit retain", 5, false}}},
        {"DdlDetection",
         "recreate table A (X int);\nalter table A add Y int;\ndrop table A;\ngrant all on A to public;\n"
         "set generator G to 5;\nupdate A set X = 1;\nexecute procedure CREATE_IT;\n",
         {{Kind::Sql, "recreate table A (X int)", 1, true},
          {Kind::Sql, "alter table A add Y int", 2, true},
          {Kind::Sql, "drop table A", 3, true},
          {Kind::Sql, "grant all on A to public", 4, true},
          {Kind::Sql, "set generator G to 5", 5, true},
          {Kind::Sql, "update A set X = 1", 6, false},
          {Kind::Sql, "execute procedure CREATE_IT", 7, false}}},
        {"EmptyStatementsAndOnlyCommentsGiveNothing", ";;\n -- nothing\n/* at all */ ;\n", {}},
        {"EmptyScript", "", {}},
    };
    return cases;
}

class SplitTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTest, GivesTheStatements)
{
    const SplitCase& c = GetParam();
    std::vector<CSqlScriptStatement> statements;
    std::string error;
    // Split fills statements and returns true, or returns false with a message in error.
    ASSERT_TRUE(CSqlScriptSplitter().Split(c.script, statements, error)) << error;
    ASSERT_EQ(statements.size(), c.statements.size());
    for (std::size_t i = 0; i < statements.size(); ++i) {
        SCOPED_TRACE("statement " + std::to_string(i));
        EXPECT_EQ(statements[i].kind, c.statements[i].kind);
        EXPECT_EQ(statements[i].text, c.statements[i].text);
        EXPECT_EQ(statements[i].line, c.statements[i].line);
        EXPECT_EQ(statements[i].isDdl, c.statements[i].isDdl);
    }
}

// Names each instance after its case, so case names must be unique and made only of letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Scripts, SplitTest, ::testing::ValuesIn(SplitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqlScriptSplitterTest, UnreadableScriptsAreRefusedWithTheLine)
{
    const struct
    {
        std::string script;
        std::string error;
    } cases[] = {
        {"select 1 from T;\ninsert into T values ('open;\n);\n", "Quoted text opened on line 2 is not closed"},
        {"select 1 from T;\n/* never closed;\n", "Comment opened on line 2 is not closed"},
        {"select 1 from T;\n\nselect 2 from T\n-- no terminator\n", "Statement on line 3 is not terminated by ';'"},
        {"set term ^ ;\ncreate procedure P as begin end;\n", "Statement on line 2 is not terminated by '^'"},
        {"select 1 from T;\nset term ;\n", "SET TERM on line 2 gives no usable terminator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Starts with one element so the check below proves Split empties the output on failure.
        std::vector<CSqlScriptStatement> statements(1);
        std::string error;
        EXPECT_FALSE(CSqlScriptSplitter().Split(c.script, statements, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(statements.empty());
    }
}

TEST(SqlScriptSplitterTest, Code1251TextPassesUnchanged)
{
    // "м'ясо" in code page 1251, with its quote doubled inside the literal.
    const std::string text = "insert into LABEL (LABEL) values ('\xEC''\xFF\xF1\xEE')";
    std::vector<CSqlScriptStatement> statements;
    std::string error;
    // Bytes above 0x7F pass through; the result must equal the input minus the appended
    // terminator.
    ASSERT_TRUE(CSqlScriptSplitter().Split(text + ";", statements, error));
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0].text, text);
}

}  // namespace
