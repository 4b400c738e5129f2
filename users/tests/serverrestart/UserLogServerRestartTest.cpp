// The user event log browser's Load pressed after a load that met its database server down, while the server stays
// down and once it is back. On a server instance of the test program's own.
#include "users/tests/CUsersServerFixture.h"

#include "database/CoFBC.h"
#include "foundation/ResourceStrings.h"
#include "testing/firebird/LoopbackServer.h"
#include "users/CDialogUserLogBrowse.h"
#include "users/tests/UserLogEvents.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// The line of a try to attach that a server which is down refused.
const std::string kRefusedAttach = "Failed to establish a connection";
constexpr int kEvents = 300;

class UserLogServerRestartTest : public CUsersServerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartOnANewServerDatabase());
        ASSERT_TRUE(LogInAs(L"root"));
        ASSERT_NO_FATAL_FAILURE(AddLoginEvents(App(), kEvents));
        // Only a press lets the connection try to attach.
        App().GetDatabase()->GetConnection().SetProbeInterval(std::chrono::hours(1));
    }

    static void PressLoad(CDialogUserLogBrowse& dialog)
    {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, CDialogUserLogBrowse::kLoad), Qt::LeftButton);
    }

    static QString NotLoaded()
    {
        return QString::fromStdWString(LoadResourceString(40396) + L"\n" + LoadResourceString(41308));
    }
};

// Reproduces a Load pressed after a load that met the server down, with the server answering again, that showed no
// rows and "The database does not answer.": the reporter had closed the connection and could not open it again, and
// a connection closed so was never attached anew. Now each press makes its own try: one a press while the server is
// down, whose box says why, and the load is whole at the first press once the server is back.
TEST_F(UserLogServerRestartTest, LoadPressedAfterALoadThatMetTheServerDownTriesOnceAndLoadsOnceItIsBack)
{
    CDialogUserLogBrowse dialog(App());
    ASSERT_NO_FATAL_FAILURE(ShowOnTheEventsDay(dialog));
    PressLoad(dialog);
    ASSERT_EQ(kEvents, dialog.Grid().GetRowCount());
    {
        ServerOutage outage;
        Hooks().ExpectBox(NotLoaded(), QMessageBox::Critical);
        PressLoad(dialog);
        EXPECT_EQ(0, dialog.Grid().GetRowCount());
        for (int press = 2; press <= 3; ++press) {
            SCOPED_TRACE("press " + std::to_string(press) + " while the server is down");
            const std::size_t refused = CountLogFile(kRefusedAttach);
            Hooks().ExpectBox(NotLoaded(), QMessageBox::Critical);
            PressLoad(dialog);
            EXPECT_EQ(0, dialog.Grid().GetRowCount());
            EXPECT_EQ(refused + 1, CountLogFile(kRefusedAttach));
        }
        Hooks().VerifyAllUsed();
        ASSERT_NO_THROW(outage.Restore());
    }
    ASSERT_TRUE(m_database->WaitForServer()) << "the server did not take attachments again within 60 s";
    PressLoad(dialog);
    EXPECT_EQ(kEvents, dialog.Grid().GetRowCount());
}

}  // namespace
