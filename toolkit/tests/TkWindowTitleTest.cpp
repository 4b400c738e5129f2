// A dialog kept as wide as its title needs: never narrower, also when resized, and wider where its contents are.
#include "toolkit/TkWindowTitle.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("Calibration of Measurement Channels of Data Logger #0001");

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
