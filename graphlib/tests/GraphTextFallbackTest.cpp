#include "graphlib/CFMsg.h"
#include "graphlib/CGraphModuleState.h"
#include "graphlib/CMsg.h"

#include "foundation/CStringTable.h"

#include <gtest/gtest.h>

#include <memory>

TEST(GraphTextFallbackTest, TextsTheLanguageFileLacksComeFromTheLibrarysOwnTable)
{
    auto table = std::make_shared<CStringTable>();
    std::wstring error;
    ASSERT_TRUE(table->Parse("40000\tГрафік\n40212\t\n", error));
    CGraphModuleState& state = CGraphModuleState::Instance();
    // Read before SetSatellite, so this is the library's own text.
    const QString ownAutoscale = CMsg(40212);
    ASSERT_NE(ownAutoscale, QStringLiteral("???"));
    state.SetSatellite(table);
    EXPECT_EQ(QString(CMsg(40000)), QStringLiteral("Графік"));
    EXPECT_EQ(QString(CMsg(40212)), ownAutoscale) << "empty in the language file";
    EXPECT_EQ(QString(CMsg(1)), QStringLiteral("???")) << "known to neither table";
    EXPECT_EQ(QString(CFMsg(1, 5)), QStringLiteral("???"));
    state.SetSatellite(nullptr);
}
