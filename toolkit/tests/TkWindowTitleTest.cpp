// A window as wide as its title needs: the estimate of a window manager's title bar, a dialog that keeps the width as
// its minimum, and the application's keeper that widens framed windows as they show.
#include "toolkit/CTkWindowTitleKeeper.h"
#include "toolkit/TkWindowTitle.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("Calibration of Measurement Channels of Data Logger #0001");

// A dialog whose contents are far narrower than its title.
void MakeSmall(QDialog& dialog, const QString& title)
{
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("OK")));
}

}

TEST(TkWindowTitleTest, ADialogStaysAsWideAsItsTitleNeedsAndAsItsContentsNeed)
{
    for (const int contentsWidth : {0, WindowTitleWidth(kTitle) + 200}) {
        SCOPED_TRACE(contentsWidth);
        QDialog dialog;
        dialog.setWindowTitle(kTitle);
        auto* label = new QLabel(QStringLiteral("Frequency"));
        label->setMinimumWidth(contentsWidth);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(label);
        KeepWindowTitleWhole(*layout);
        dialog.show();
        QApplication::processEvents();

        EXPECT_GE(dialog.width(), WindowTitleWidth(kTitle));
        EXPECT_GE(dialog.width(), contentsWidth);
        // The user cannot make it narrower either.
        dialog.resize(100, dialog.height());
        EXPECT_GE(dialog.width(), WindowTitleWidth(kTitle));
        EXPECT_GE(dialog.width(), contentsWidth);
    }
}

// Window managers draw titles in a font of their own, often DejaVu Sans Bold at 10 or 11 pt, whatever the
// application's fonts are: the estimate never falls below that title bar's need.
TEST(TkWindowTitleTest, TheEstimateHoldsATitleInAWindowManagersCommonFont)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11.0);
    font.setBold(true);
    const QFontMetrics metrics(font);
    for (const QString& title : {kTitle, QStringLiteral("Створення нової текстової мітки")}) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_GE(WindowTitleWidth(title), metrics.horizontalAdvance(title) + 6 * metrics.height());
    }
}

TEST(TkWindowTitleTest, TheKeeperWidensAFramedWindowAsItShowsAndAsItsTitleChanges)
{
    const QString shorter = QStringLiteral("Calibration of Data Logger #0001");
    {
        // Without the keeper such a dialog cuts its title.
        QDialog dialog;
        MakeSmall(dialog, shorter);
        dialog.show();
        ASSERT_LT(dialog.width(), WindowTitleWidth(shorter));
    }
    const CTkWindowTitleKeeper keeper;
    QDialog dialog;
    MakeSmall(dialog, shorter);
    dialog.show();
    EXPECT_EQ(WindowTitleWidth(shorter), dialog.width());
    dialog.setWindowTitle(kTitle);
    EXPECT_EQ(WindowTitleWidth(kTitle), dialog.width());
    // A shorter title leaves the width as it is.
    dialog.setWindowTitle(shorter);
    EXPECT_EQ(WindowTitleWidth(kTitle), dialog.width());

    // A title set before the show counts at the show; a window wider than its title needs keeps its width.
    QDialog wide;
    MakeSmall(wide, shorter);
    wide.resize(WindowTitleWidth(shorter) + 10, 100);
    wide.setWindowTitle(kTitle);
    EXPECT_EQ(WindowTitleWidth(shorter) + 10, wide.width());
    wide.show();
    EXPECT_EQ(WindowTitleWidth(kTitle), wide.width());
    wide.setWindowTitle(shorter);
    EXPECT_EQ(WindowTitleWidth(kTitle), wide.width());

    // A title longer than the screen takes the screen's width, no more.
    QDialog endless;
    MakeSmall(endless, kTitle + kTitle + kTitle);
    endless.show();
    EXPECT_EQ(endless.screen()->availableGeometry().width(), endless.width());

    // A window without a title bar of the window manager's is left alone.
    QDialog frameless(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    MakeSmall(frameless, kTitle);
    frameless.show();
    EXPECT_LT(frameless.width(), WindowTitleWidth(kTitle));
}
