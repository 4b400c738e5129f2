/*
 * Checks the text a logic exception builds: a fixed header, a "Context:" line and a printf-style
 * "Message:" line, each left out when empty or null, then a blank line.
 */
#include "dbclient/values/FBCException.h"
#include "dbclient/values/LogicExceptionImpl.h"

#include <gtest/gtest.h>

#include <string>

TEST(LogicException, TextHasHeaderContextAndMessageLines)
{
    try {
        // Caught through the FBC::Exception base, so what, Text and Context are read through it.
        throw fbc_internals::LogicExceptionImpl("Database::Connect", "Port %d of %s", 3050, "host");
    } catch (const FBC::Exception& e) {
        EXPECT_STREQ(e.what(), "*** FBC::LogicException ***\nContext: Database::Connect\nMessage: Port 3050 of host\n\n");
        EXPECT_STREQ(e.Text(), e.what());
        EXPECT_STREQ(e.Context(), "Database::Connect");
    }
}

TEST(LogicException, EmptyContextAndMessageLeaveOnlyTheHeader)
{
    // An empty context and a null message both count as absent.
    const fbc_internals::LogicExceptionImpl bare("", nullptr);
    EXPECT_STREQ(bare.what(), "*** FBC::LogicException ***\n\n");
    const fbc_internals::LogicExceptionImpl noContext(nullptr, "%s", "only a message");
    EXPECT_STREQ(noContext.what(), "*** FBC::LogicException ***\nMessage: only a message\n\n");
    EXPECT_STREQ(noContext.Context(), "");
}

TEST(LogicException, LongMessageIsCutAt1023Characters)
{
    const std::string longText(5000, 'x');
    const fbc_internals::LogicExceptionImpl e("C::Op", "%s", longText.c_str());
    // Of the 5000 characters only the first 1023 remain in the message line.
    EXPECT_EQ(std::string(e.what()), "*** FBC::LogicException ***\nContext: C::Op\nMessage: " + std::string(1023, 'x') + "\n\n");
}
