// Tests of the layout manager on real widgets: resizes of a dialog, the order against the container's own resize
// handling, and the lifetimes of manager and container.
#include "toolkit/CTkLayoutManager.h"

#include "testing/screenshot/SaveScreenshot.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAllSides = LM_SIDE_TOP | LM_SIDE_BOTTOM | LM_SIDE_LEFT | LM_SIDE_RIGHT;
constexpr unsigned kOkId = 1;
constexpr unsigned kCancelId = 2;
// AddControl stores each id as the control's object name; the ties name the controls only by these
// ids.
constexpr unsigned kEditId = 1001;
constexpr unsigned kGridId = 1002;

template <typename Widget>
Widget* AddControl(QWidget& parent, unsigned id, const QRect& geometry)
{
    // Parented to the dialog, so Qt deletes the control with it; the returned pointer is not an
    // owner.
    auto* control = new Widget(&parent);
    control->setObjectName(QString::number(id));
    control->setGeometry(geometry);
    return control;
}

// A 300 x 200 dialog with an edit across the top, a grid placeholder below it and OK and Cancel at the bottom right.
class LayoutDialog {
public:
    LayoutDialog()
    {
        dialog.resize(300, 200);
        edit = AddControl<QLineEdit>(dialog, kEditId, {10, 10, 280, 24});
        grid = AddControl<QFrame>(dialog, kGridId, {10, 44, 280, 110});
        grid->setFrameShape(QFrame::Box);
        ok = AddControl<QPushButton>(dialog, kOkId, {130, 164, 75, 26});
        ok->setText(QStringLiteral("OK"));
        cancel = AddControl<QPushButton>(dialog, kCancelId, {215, 164, 75, 26});
        cancel->setText(QStringLiteral("Cancel"));
    }

    void Tie(CTkLayoutManager& manager)
    {
        // The edit's bottom edge is left free, so it keeps its height of 24.
        ASSERT_TRUE(manager.TieChild(kEditId, LM_SIDE_LEFT | LM_SIDE_TOP | LM_SIDE_RIGHT, LM_TIE_SAME));
        ASSERT_TRUE(manager.TieChild(kGridId, kAllSides, LM_TIE_SAME));
        ASSERT_TRUE(manager.TieChild(kOkId, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME));
        ASSERT_TRUE(manager.TieChild(kCancelId, LM_SIDE_BOTTOM | LM_SIDE_RIGHT, LM_TIE_SAME));
    }

    void ResizeTo(int width, int height)
    {
        dialog.resize(width, height);
        QApplication::processEvents();
        // The size is asserted first, so a size refused by the window system fails here and not in
        // the tie checks.
        ASSERT_EQ(dialog.size(), QSize(width, height));
    }

    // These are the 300 x 200 positions written against the current size. OK starts 170 pixels
    // from the right edge and 36 from the bottom, so at 420 x 320 it belongs at (250, 284).
    void ExpectTiesKept() const
    {
        const int w = dialog.width();
        const int h = dialog.height();
        EXPECT_EQ(edit->geometry(), QRect(10, 10, w - 20, 24));
        EXPECT_EQ(grid->geometry(), QRect(10, 44, w - 20, h - 90));
        EXPECT_EQ(ok->geometry(), QRect(w - 170, h - 36, 75, 26));
        EXPECT_EQ(cancel->geometry(), QRect(w - 85, h - 36, 75, 26));
    }

    QDialog dialog;
    QLineEdit* edit = nullptr;
    QFrame* grid = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

TEST(CTkLayoutManagerWidgetTest, ADialogKeepsItsTiesThroughResizes)
{
    LayoutDialog d;
    CTkLayoutManager manager;
    ASSERT_TRUE(manager.Attach(&d.dialog));
    d.Tie(manager);
    d.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));

    // Sizes both above and below the starting 300 x 200, with one return to it, so no drift can
    // build up. At 200 x 120 the grid is 30 high and OK starts at x = 30.
    const QSize sizes[] = {{420, 320}, {240, 150}, {640, 480}, {300, 200}, {1000, 700}, {200, 120}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        d.ResizeTo(size.width(), size.height());
        d.ExpectTiesKept();
        if (size == QSize(200, 120)) {
            EXPECT_FALSE(SaveScreenshot(d.dialog, QStringLiteral("toolkit/layout-dialog-smallest")).isEmpty());
        }
        if (size == QSize(1000, 700)) {
            EXPECT_FALSE(SaveScreenshot(d.dialog, QStringLiteral("toolkit/layout-dialog-largest")).isEmpty());
        }
    }
}

// A stacked widget turns updates off while it switches pages; a page laid out then must paint again afterwards.
TEST(CTkLayoutManagerWidgetTest, AContainerResizedWhileItsParentHoldsUpdatesPaintsAgainAfterwards)
{
    QWidget parent;
    parent.resize(400, 300);
    LayoutDialog page;
    CTkLayoutManager manager;
    ASSERT_TRUE(manager.Attach(&page.dialog));
    page.Tie(manager);
    // Reparented after Attach as a plain child, so the manager follows the same widget after it
    // stops being a window.
    page.dialog.setParent(&parent, Qt::Widget);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    parent.setUpdatesEnabled(false);
    page.dialog.resize(360, 260);
    parent.setUpdatesEnabled(true);
    // The page must end up with updates enabled again after being laid out while its parent held
    // them.
    EXPECT_TRUE(page.dialog.updatesEnabled());
    page.ExpectTiesKept();
    page.dialog.setParent(nullptr);
}

TEST(CTkLayoutManagerWidgetTest, ApplyLayoutPlacesAHiddenDialogAtOnce)
{
    LayoutDialog d;
    CTkLayoutManager manager(&d.dialog);
    d.Tie(manager);
    d.dialog.resize(500, 400); // hidden: no resize event until shown

    // The 500 x 400 size is read directly, so the ties hold without showing the dialog.
    EXPECT_TRUE(manager.ApplyLayout());

    d.ExpectTiesKept();
}

// A container that records where its child stands when its own resize handling runs.
class RecordingContainer : public QWidget {
public:
    QRect childAtResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The child is found by its id as an object name, which AddControl sets.
        if (const auto* child = findChild<QWidget*>(QStringLiteral("7")))
            childAtResize = child->geometry();
        QWidget::resizeEvent(event);
    }
};

TEST(CTkLayoutManagerWidgetTest, TheLayoutRunsBeforeTheContainersOwnResizeHandling)
{
    QWidget window;
    window.resize(400, 300);
    auto* container = new RecordingContainer;
    container->setParent(&window);
    container->setGeometry(0, 0, 200, 100);
    AddControl<QFrame>(*container, 7, {10, 10, 180, 80});
    CTkLayoutManager manager(container);
    ASSERT_TRUE(manager.TieChild(7, kAllSides, LM_TIE_SAME));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    container->resize(300, 250);

    // 280 = 300 - 20 and 230 = 250 - 20: the child is already in its tied place when the
    // container's own resizeEvent runs.
    EXPECT_EQ(container->childAtResize, QRect(10, 10, 280, 230));
}

TEST(CTkLayoutManagerWidgetTest, AttachFollowsOneContainerAtATime)
{
    auto first = std::make_unique<QWidget>();
    QWidget second;
    CTkLayoutManager manager;

    EXPECT_FALSE(manager.Attach(nullptr));
    EXPECT_TRUE(manager.Attach(first.get()));
    // Attaching the same container again is accepted.
    EXPECT_TRUE(manager.Attach(first.get()));
    EXPECT_FALSE(manager.Attach(&second));
    first.reset();
    // Once the first container is destroyed the manager may take another, so the manager itself
    // must notice that destruction.
    EXPECT_TRUE(manager.Attach(&second));
}

TEST(CTkLayoutManagerWidgetTest, AManagerOutlivingItsDialogTouchesNothing)
{
    auto d = std::make_unique<LayoutDialog>();
    CTkLayoutManager manager(&d->dialog);
    d->Tie(manager);
    d->dialog.show();

    d.reset();

    // With the dialog gone, ApplyLayout fails, LayoutForSize reports success without touching
    // anything, and new ties are refused.
    EXPECT_FALSE(manager.ApplyLayout());
    EXPECT_TRUE(manager.LayoutForSize(400, 300));
    EXPECT_FALSE(manager.TieChild(kOkId, LM_SIDE_BOTTOM, LM_TIE_SAME));
}

TEST(CTkLayoutManagerWidgetTest, ADialogOutlivingItsManagerResizesAlone)
{
    LayoutDialog d;
    auto manager = std::make_unique<CTkLayoutManager>(&d.dialog);
    d.Tie(*manager);
    d.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));

    manager.reset();
    d.ResizeTo(500, 400);

    // (130, 164) is OK's place at 300 x 200; a live tie would have moved it to (330, 364).
    EXPECT_EQ(d.ok->geometry(), QRect(130, 164, 75, 26));
}

} // namespace
