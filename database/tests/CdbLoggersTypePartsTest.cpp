// Tests of deleting a device type's template or variable list with its flags, on the embedded engine.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Ints = std::vector<std::int32_t>;

// Type 1 with variables 10 and 11 and a template row on each; type 2 with variable 20 and its template row.
class CdbLoggersTypePartsTest : public CdbLoggersFixture
{
protected:
    void SetUp() override
    {
        CdbLoggersFixture::SetUp();
        // A fatal failure in the base set-up leaves no usable database to insert into.
        if (HasFatalFailure())
            return;
        // The rows are written through RunElsewhere rather than m_db, so the calls under test
        // start with nothing pending of their own.
        for (const char* sql :
             {"insert into SUPDEVTYPE (ID, DEV_NAME, DEV_VERS, HAS_VARS, HAS_TEMPLATE) values (1, 'A', '1', 1, 1)",
              "insert into SUPDEVTYPE (ID, DEV_NAME, DEV_VERS, HAS_VARS, HAS_TEMPLATE) values (2, 'B', '1', 1, 1)",
              "insert into DEVVAR (ID, DEVTYPE_ID, SHOWTEXT, VARNAME, VARTYPE, VARSIZE) values (10, 1, 'x', 'x', 0, 1)",
              "insert into DEVVAR (ID, DEVTYPE_ID, SHOWTEXT, VARNAME, VARTYPE, VARSIZE) values (11, 1, 'y', 'y', 0, 1)",
              "insert into DEVVAR (ID, DEVTYPE_ID, SHOWTEXT, VARNAME, VARTYPE, VARSIZE) values (20, 2, 'z', 'z', 0, 1)",
              "insert into DEVTEMPLATE (ID, DEVTYPE_ID, DEVVAR_ID, DEVVAR_INDEX, SHOWTEXT) values (100, 1, 10, 0, 'x')",
              "insert into DEVTEMPLATE (ID, DEVTYPE_ID, DEVVAR_ID, DEVVAR_INDEX, SHOWTEXT) values (101, 1, 11, 0, 'y')",
              "insert into DEVTEMPLATE (ID, DEVTYPE_ID, DEVVAR_ID, DEVVAR_INDEX, SHOWTEXT) values (200, 2, 20, 0, 'z')"})
            RunElsewhere(sql);
    }

    // Packs both flags into one number: HAS_VARS 1 and HAS_TEMPLATE 1 give 11, vars alone gives
    // 10, neither gives 0.
    Ints Flags(int type)
    {
        return Committed("select HAS_VARS * 10 + HAS_TEMPLATE from SUPDEVTYPE where ID = " + std::to_string(type));
    }
    Ints Variables() { return Committed("select ID from DEVVAR order by ID"); }
    Ints Templates() { return Committed("select ID from DEVTEMPLATE order by ID"); }
};

TEST_F(CdbLoggersTypePartsTest, TemplateGoesWithItsFlagAndLeavesTheVariablesAndOtherTypes)
{
    // Clears only type 1's template flag, so the flags go from 11 to 10; its variables 10 and 11
    // stay.
    ASSERT_TRUE(m_db.DeleteTypeTemplate(1));
    EXPECT_EQ(Flags(1), Ints{10});
    EXPECT_EQ(Flags(2), Ints{11});
    EXPECT_EQ(Variables(), (Ints{10, 11, 20}));
    EXPECT_EQ(Templates(), Ints{200});
}

TEST_F(CdbLoggersTypePartsTest, VariableListGoesWithItsTemplateAndBothFlags)
{
    // Both of type 1's flags are cleared, to 0, and its template rows go with its variables; type
    // 2 keeps all of its rows.
    ASSERT_TRUE(m_db.DeleteTypeVariables(1));
    EXPECT_EQ(Flags(1), Ints{0});
    EXPECT_EQ(Flags(2), Ints{11});
    EXPECT_EQ(Variables(), Ints{20});
    EXPECT_EQ(Templates(), Ints{200});
}

// A delete the database refuses rolls back the flag change that came before it in the same call.
TEST_F(CdbLoggersTypePartsTest, RefusedDeleteKeepsFlagsAndRows)
{
    struct Case {
        const char* table;
        // The delete under test, called through a member pointer so both cases share one body.
        bool (CdbLoggers::*call)(std::int32_t);
    };
    for (const Case& test : {Case{"DEVTEMPLATE", &CdbLoggers::DeleteTypeTemplate},
                             Case{"DEVVAR", &CdbLoggers::DeleteTypeVariables}}) {
        SCOPED_TRACE(test.table);
        // The same name serves for the exception and for the trigger that raises it.
        const std::string trigger = std::string("REFUSE_") + test.table;
        RunElsewhere("create exception " + trigger + " 'refused'");
        // The trigger raises the exception before any delete on the table, so the engine refuses
        // the call's delete.
        RunElsewhere("create trigger " + trigger + " for " + test.table +
                     " before delete as begin exception " + trigger + "; end");
        ClearLines();
        EXPECT_FALSE((m_db.*test.call)(1));
        EXPECT_FALSE(Lines().empty());
        // Still 11: the flag change made earlier in the call was rolled back too.
        EXPECT_EQ(Flags(1), Ints{11});
        EXPECT_EQ(Variables(), (Ints{10, 11, 20}));
        EXPECT_EQ(Templates(), (Ints{100, 101, 200}));
        // Nothing of the failed call waits for a later commit.
        ASSERT_TRUE(m_db.GetConnection().Commit());
        EXPECT_EQ(Flags(1), Ints{11});
        // Dropped so the next case and later tests find the table deletable again.
        RunElsewhere("drop trigger " + trigger);
        RunElsewhere("drop exception " + trigger);
    }
}

}
