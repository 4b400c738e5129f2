// The fixture's scripted hooks: each kind of request gets its answer, and what was not scripted fails.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CShellHooks.h"
#include "devices/CUserInterface.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// An empty subclass, so that TEST_F gives each test its own CApplicationFixture, whose Hooks() and
// ProgramFolder() the tests use.
class FixtureTest : public CApplicationFixture
{
};

// The fixture's static helpers for the free functions below.
struct CApplicationFixtureAccess : CApplicationFixture {
    using CApplicationFixture::ExpectNoMissingTexts;
};

// A free function because EXPECT_NONFATAL_FAILURE cannot use the test's locals or this. No box is
// scripted, so the hooks fail the test and name the box's text.
void ShowSurpriseBox()
{
    ShellMessage(nullptr, QStringLiteral("Surprise!"), QMessageBox::Warning);
}

void CheckLabelWithMissingText()
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("???"), &window);
    label->setObjectName(QStringLiteral("1001"));
    window.show();
    CApplicationFixtureAccess::ExpectNoMissingTexts(window);
}

}

TEST_F(FixtureTest, ProgramFolderHoldsSettingsAndUpdateScripts)
{
    std::ifstream settings(ProgramFolder() / "settings.ini");
    std::stringstream text;
    text << settings.rdbuf();
    // The whole file must match exactly: one [MainDB] section, an empty server and the fixture's
    // own database path.
    EXPECT_EQ("[MainDB]\nserver=\ndatabase=" + DatabasePath().string() + "\n", text.str());
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "Update" / "ConfDB" / "2026.12.12.sql"));
    QSettings user(QStringLiteral("QUOR"), QStringLiteral("Kelvaro"));
    // The user settings for this organisation and application name must resolve to a file inside
    // the program folder; a failure prints the path that was found.
    EXPECT_TRUE(user.fileName().startsWith(QString::fromStdString(ProgramFolder().string())))
        << user.fileName().toStdString();
}

TEST_F(FixtureTest, EachRequestGetsItsScriptedAnswer)
{
    // Each kind of request takes from its own queue, so these five expectations are matched only
    // against requests of their own kind.
    Hooks().ExpectBox(QStringLiteral("Saved."), QMessageBox::Information);
    Hooks().ExpectBox(QStringLiteral("Delete it?"), QMessageBox::Question, QMessageBox::Yes);
    // Filter index 1 chooses the second filter, "Profiles (*.pzf)", and is written back into
    // request.filterIndex.
    Hooks().ExpectFileName(QStringLiteral("/tmp/profile.pzf"), 1);
    const QString pdf = QString::fromStdString((ProgramFolder() / "printed.pdf").string());
    Hooks().ExpectPrint(pdf);
    Hooks().ExpectMenu(2002);

    ShellMessage(nullptr, QStringLiteral("Saved."));
    EXPECT_TRUE(ShellAskYesNo(nullptr, QStringLiteral("Delete it?")));

    CShellHooks::FileRequest request;
    request.filters = {QStringLiteral("All (*)"), QStringLiteral("Profiles (*.pzf)")};
    EXPECT_EQ(QStringLiteral("/tmp/profile.pzf"), CShellHooks::Current().AskFileName(nullptr, request));
    EXPECT_EQ(1, request.filterIndex);

    QPrinter printer;
    // Once the dialog is accepted, the printer writes to the PDF path. The painter's scope closes
    // before the file is read, because ending the painter finishes the document.
    ASSERT_TRUE(CShellHooks::Current().ExecPrintDialog(nullptr, printer));
    {
        QPainter painter(&printer);
        painter.drawText(100, 100, QStringLiteral("page"));
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");

    QMenu menu;
    menu.addAction(QStringLiteral("First"))->setData(2001);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Second"))->setData(2002);
    // The answer 2002 matches the data of "Second". The recorded texts leave out the separator, so
    // two texts remain.
    const QAction* chosen = CShellHooks::Current().ExecPopupMenu(menu, QPoint());
    ASSERT_NE(nullptr, chosen);
    EXPECT_EQ(QStringLiteral("Second"), chosen->text());
    ASSERT_EQ(1u, Hooks().Menus().size());
    EXPECT_EQ((QStringList{QStringLiteral("First"), QStringLiteral("Second")}), Hooks().Menus()[0].texts);
}

TEST_F(FixtureTest, DeviceDomainBoxesGoThroughTheScript)
{
    // The device layer's Error icon must arrive as Critical, and AskYesNo answered with No must
    // give false.
    Hooks().ExpectBox(QStringLiteral("Port is busy"), QMessageBox::Critical);
    Hooks().ExpectBox(QStringLiteral("Overwrite?"), QMessageBox::Question, QMessageBox::No);
    CUserInterface::MessageBoxes().ShowMessage(L"Port is busy", MessageBoxIcon::Error);
    EXPECT_FALSE(CUserInterface::MessageBoxes().AskYesNo(L"Overwrite?"));
}

TEST_F(FixtureTest, DialogIsWorkedByItsNumber)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("131"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Two expectations for dialog 131. The first clicks OK, so ExecDialog returns Accepted. The
    // second does nothing, so the dialog is still open and gets rejected.
    Hooks().ExpectDialog(131, [](QDialog& shown) {
        EXPECT_TRUE(shown.isVisible());
        QTest::mouseClick(shown.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Hooks().ExpectDialog(131, [](QDialog&) {});

    EXPECT_EQ(QDialog::Accepted, CShellHooks::Current().ExecDialog(dialog));
    EXPECT_EQ(QDialog::Rejected, CShellHooks::Current().ExecDialog(dialog)) << "left open: rejected";
    // Rejecting the dialog that was left open must also hide it.
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FixtureTest, UnexpectedBoxFailsNamingItsText)
{
    // The failure message must contain this text; it may hold more around it.
    EXPECT_NONFATAL_FAILURE(ShowSurpriseBox(), "Unexpected message box: \"Surprise!\"");
}

TEST_F(FixtureTest, MissingTextIsFound)
{
    EXPECT_NONFATAL_FAILURE(CheckLabelWithMissingText(), "Missing text in QLabel '1001'");
}
