// Dialogs of the folders above the shell, reached through their openers.
#include "app/shell/CDialogOpeners.h"

#include "testing/appfixture/CApplicationFixture.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

// Adds nothing to the application fixture, so each test starts with no opener installed.
class DialogOpenersTest : public CApplicationFixture
{
};

}

TEST_F(DialogOpenersTest, MissingOpenerWarnsOnceAndOpensNothing)
{
    // Without an opener, Open answers Rejected, MakeReportView answers nullptr, and each call logs
    // one warning; no other line is logged.
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::Download, {}));
    EXPECT_EQ(nullptr, CDialogOpeners::MakeReportView(nullptr, nullptr));

    EXPECT_EQ(1u, CountLog(L"WARNING: Dialog 'Download' is not installed; nothing was opened"));
    EXPECT_EQ(1u, CountLog(L"WARNING: Dialog 'Report' is not installed"));
    EXPECT_EQ(2u, LogLines().size());
}

TEST_F(DialogOpenersTest, InstalledOpenerGetsTheRequest)
{
    QWidget parent;
    const DialogRequest* seen = nullptr;
    CDialogOpeners::Install(ShellDialog::Battery, [&seen](const DialogRequest& request) {
        // The opener keeps the address it was given, so the check below shows that the caller's
        // own request object arrived.
        seen = &request;
        return static_cast<int>(QDialog::Accepted);
    });
    DialogRequest request;
    request.parent = &parent;

    EXPECT_EQ(QDialog::Accepted, CDialogOpeners::Open(ShellDialog::Battery, request));
    EXPECT_EQ(&request, seen);
    EXPECT_TRUE(LogLines().empty());

    // Installing nullptr removes the opener, so Open falls back to Rejected with the warning.
    CDialogOpeners::Install(ShellDialog::Battery, nullptr);
    EXPECT_EQ(QDialog::Rejected, CDialogOpeners::Open(ShellDialog::Battery, request));
    EXPECT_EQ(1u, CountLog(L"Dialog 'Battery' is not installed"));
}
