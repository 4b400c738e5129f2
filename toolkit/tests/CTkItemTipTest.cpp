/*
 * Checks the item tip of a tree list: when a subitem's text is cut off by its column, hovering
 * over the cell shows a separate tip window with the whole text. The fixture builds two rows,
 * whose column 1 holds a short text and a long one, narrows that column, then shows and activates
 * the tree. Each test hovers over a column-1 cell and inspects the tip window reached through the
 * tree's item tip object. Record asks the tree's own OnNeedItemTip for the cell rect and margin
 * that the tip's geometry is compared against.
 */
#include "toolkit/CTkItemTip.h"

#include "testing/screenshot/SaveScreenshot.h"
#include "toolkit/tests/TreeCtrlFixture.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The tests expect this text to be cut off in the 80-pixel column 1, so it must stay wider than
// that in the tree's font.
const QString kLongText = QStringLiteral("Cold store number seven, rack B");

class ItemTipTest : public TreeCtrlFixture
{
protected:
    void SetUp() override
    {
        TreeCtrlFixture::SetUp();
        m_short = m_tree.InsertItem("Truck");
        m_tree.SetSubItem(m_short, 1, TKSUB_TEXT, "x", 0, nullptr, 0, 0);
        m_long = m_tree.InsertItem("Store");
        m_tree.SetSubItem(m_long, 1, TKSUB_TEXT, kLongText, 0, nullptr, 0, 0);
        // Narrowing column 1 to 80 pixels is what cuts off kLongText, while "x" still fits.
        m_tree.SetColumnWidth(1, 80);
        m_tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
        m_tree.activateWindow();
        // Activation matters because no tip may appear while another window is active, as the last
        // test checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_tree));
    }

    QPoint Cell1(HTREEITEM node)
    {
        QRect row;
        EXPECT_TRUE(m_tree.GetItemRect(node, row, false));
        // 20 pixels past the width of column 0, at the row's vertical middle, is a point inside
        // that row's column-1 cell.
        return QPoint(m_tree.GetColumnWidth(0) + 20, row.center().y());
    }

    CTkItemTipWnd& Tip() { return *m_tree.GetItemTip()->GetTipWnd(); }

    // What the control answers for the point, for the expected placement.
    ItemTipRecord Record(const QPoint& point)
    {
        ItemTipRecord record;
        record.point = point;
        // The tree fills in result, the cell rect in viewport coordinates and the text offset for
        // this point, as it would for a real tip.
        m_tree.OnNeedItemTip(record);
        return record;
    }

    void Hover(const QPoint& point)
    {
        // A move to where the mouse already is is no move.
        QTest::mouseMove(m_tree.viewport(), point + QPoint(0, 1));
        QTest::mouseMove(m_tree.viewport(), point);
        // Lets the tip react to the move before the test looks at it.
        QCoreApplication::processEvents();
    }

    HTREEITEM m_short = nullptr;
    HTREEITEM m_long = nullptr;
};

TEST_F(ItemTipTest, OnlyACutOffTextShowsATipOverItsCell)
{
    Hover(Cell1(m_short));
    EXPECT_FALSE(Tip().isVisible()) << "the text fits";

    const QPoint point = Cell1(m_long);
    Hover(point);
    ASSERT_TRUE(Tip().isVisible());
    const ItemTipRecord record = Record(point);
    ASSERT_EQ(record.result, 1);
    // record.rect is in viewport coordinates, so its top-left is mapped to global to compare with
    // the tip's top-level geometry.
    const QRect cell(m_tree.viewport()->mapToGlobal(record.rect.topLeft()), record.rect.size());
    const int textWidth = QFontMetrics(m_tree.font()).horizontalAdvance(kLongText);
    EXPECT_EQ(Tip().geometry().topLeft(), cell.topLeft());
    EXPECT_EQ(Tip().width(), textWidth + 2 * record.offset) << "the whole text and its margins";
    EXPECT_GE(Tip().height(), cell.height());
    EXPECT_FALSE(Tip().isActiveWindow()) << "the tip never takes the focus";
    EXPECT_TRUE(m_tree.isActiveWindow());

    // The tip is grabbed separately and painted at its place relative to the tree, so the picture
    // shows it over the cut-off cell. The image is at least 400 x 200 pixels.
    QImage picture(m_tree.window()->size().expandedTo(QSize(400, 200)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        m_tree.window()->render(&painter);
        painter.drawPixmap(m_tree.mapFromGlobal(Tip().pos()), Tip().grab());
    }
    QLabel shot;
    // The composed image is put into a label because SaveScreenshot takes a widget.
    shot.setPixmap(QPixmap::fromImage(picture));
    shot.resize(picture.size());
    EXPECT_FALSE(SaveScreenshot(shot, "toolkit/tree-list-item-tip").isEmpty());
}

TEST_F(ItemTipTest, ATextOfAnyLengthIsShownWhole)
{
    // 10 characters repeated 35 times gives 350 characters, far wider than any column, to check
    // that the tip's width has no cap.
    const QString text = QString("0123456789").repeated(35);
    m_tree.SetSubItem(m_long, 1, TKSUB_TEXT, text, 0, nullptr, 0, 0);
    Hover(Cell1(m_long));
    ASSERT_TRUE(Tip().isVisible());
    // The margin is written as a fixed 2 pixels on each side here, rather than read from Record.
    EXPECT_EQ(Tip().width(), QFontMetrics(m_tree.font()).horizontalAdvance(text) + 2 * 2);
}

TEST_F(ItemTipTest, ATipAtAnEdgeOfTheScreenMovesToStayWhole)
{
    const QRect area = m_tree.screen()->availableGeometry();
    // Near the right edge the tip moves left; with the cell starting left of the screen it moves right.
    m_tree.move(area.right() - m_tree.width() + 1 - 10, area.top() + 40);
    QCoreApplication::processEvents();
    QPoint point = Cell1(m_long);
    Hover(point);
    ASSERT_TRUE(Tip().isVisible());
    // The tip is pushed left until its right edge meets the area's right edge, and so starts left
    // of the cell.
    EXPECT_EQ(Tip().geometry().right(), area.right());
    EXPECT_LT(Tip().x(), m_tree.viewport()->mapToGlobal(Record(point).rect.topLeft()).x());
    // Hidden before the second placement, so the tip seen there comes from the new hover.
    Tip().HideTip();

    // Column 0 and 30 more pixels lie off the left of the screen, so column 1 begins left of the
    // area.
    m_tree.move(area.left() - m_tree.GetColumnWidth(0) - 30, area.top() + 40);
    QCoreApplication::processEvents();
    // The extra 20 pixels put the pointer about 10 pixels inside the area's left edge, over the
    // part of the cell that is still on screen.
    point = Cell1(m_long) + QPoint(20, 0);
    Hover(point);
    ASSERT_TRUE(Tip().isVisible());
    EXPECT_EQ(Tip().x(), area.left());
}

TEST_F(ItemTipTest, AKeyHidesTheTipAndReachesTheTree)
{
    m_tree.setFocus();
    m_tree.SelectItem(m_short);
    Hover(Cell1(m_long));
    ASSERT_TRUE(Tip().isVisible());
    // Down from the selected short row moves the selection to the long row, which proves the key
    // reached the tree and not the tip.
    QTest::keyClick(&m_tree, Qt::Key_Down);
    EXPECT_FALSE(Tip().isVisible());
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), m_long);
}

TEST_F(ItemTipTest, AClickOnTheTipSelectsTheRowUnderIt)
{
    m_tree.SelectItem(m_short);
    Hover(Cell1(m_long));
    ASSERT_TRUE(Tip().isVisible());
    // The click lands 10 pixels in, at mid-height, on the tip that covers the long row's cell.
    QTest::mouseClick(&Tip(), Qt::LeftButton, {}, QPoint(10, Tip().height() / 2));
    EXPECT_FALSE(Tip().isVisible());
    EXPECT_EQ(m_tree.GetFirstSelectedItem(), m_long);
}

TEST_F(ItemTipTest, TheTimerHidesTheTipOnceTheMouseHasLeftIt)
{
    Hover(Cell1(m_long));
    ASSERT_TRUE(Tip().isVisible());
    // The test takes the tip's QTimer child to be its hide timer.
    auto* timer = Tip().findChild<QTimer*>();
    ASSERT_NE(nullptr, timer);
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, &Tip(), [&ticks] { ++ticks; });
    QCursor::setPos(Tip().geometry().center());
    // Waits, for at most 30 seconds, until the timer has fired twice or the tip has hidden, so at
    // least two timer ticks pass while the cursor rests on the tip.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2 || !Tip().isVisible(); }, 30000));
    EXPECT_TRUE(Tip().isVisible()) << "resting on the tip keeps it";
    // The bottom-left corner of the tree lies away from the tip, which sits over a row cell.
    QCursor::setPos(m_tree.mapToGlobal(QPoint(5, m_tree.height() - 5)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Tip().isVisible(); }, 30000));
}

TEST_F(ItemTipTest, TheParentMayChangeOrRefuseTheTip)
{
    int asked = 0;
    QObject::connect(&m_tree, &CTkTreeCtrl::NeedItemTip, [&asked](ItemTipRecord& record) {
        ++asked;
        // The handler overwrites the tree's answer, and the test expects the tip to stay hidden
        // afterwards.
        record.result = 5;
    });
    Hover(Cell1(m_long));
    EXPECT_GT(asked, 0);
    EXPECT_FALSE(Tip().isVisible());
}

TEST_F(ItemTipTest, NoTipWithoutTheStyleOrOverAnotherActiveWindow)
{
    // Clearing the style unhooks the tip object from the list, so GetList is null; setting the
    // style again points it back at the tree.
    m_tree.ModifyExTreeStyle(TREE_EX_ITEMTIPS, 0);
    EXPECT_EQ(m_tree.GetItemTip()->GetList(), nullptr);
    Hover(Cell1(m_long));
    EXPECT_FALSE(Tip().isVisible());
    m_tree.ModifyExTreeStyle(0, TREE_EX_ITEMTIPS);
    EXPECT_EQ(m_tree.GetItemTip()->GetList(), &m_tree);

    QWidget other;
    other.resize(100, 100);
    other.show();
    // With another window active, hovering over the tree must show no tip, even over a cut-off
    // cell.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Hover(Cell1(m_long));
    EXPECT_FALSE(Tip().isVisible());
}

} // namespace
