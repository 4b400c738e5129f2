/*
 * Checks how CTkTreeCtrl paints by grabbing its viewport into a QImage and reading pixel colours.
 * The tests cover selection highlight, disabled text, grid lines, ellipsis, item tip results, and
 * a saved screenshot of a label pane. SetUp fixes the font and size and builds a label with one
 * expanded logger child plus a top-level Truck. It then shows and activates the window and gives
 * it focus, because the highlight colour depends on focus. Probe points are derived from
 * GetItemRect and column widths, so they follow the layout rather than fixed pixels.
 */
#include "toolkit/CTkTreeCtrl.h"

#include "testing/screenshot/SaveScreenshot.h"
#include "toolkit/tests/TreeCtrlFixture.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Small coloured images standing for the panes' logger and label bitmaps.
QList<QPixmap> PaneImages()
{
    // Four 16x16 images in the order grey, green, orange, blue; image indices 0 to 3 used below
    // refer to this order.
    QList<QPixmap> images;
    for (const QColor& color : {QColor(150, 150, 150), QColor(0, 160, 0), QColor(200, 140, 0), QColor(90, 90, 200)}) {
        QPixmap image(16, 16);
        // The transparent fill leaves only the rounded rectangle visible.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(color.darker(150));
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 3, 3);
        images.push_back(image);
    }
    return images;
}

class TreeCtrlPaintTest : public TreeCtrlFixture
{
protected:
    void SetUp() override
    {
        TreeCtrlFixture::SetUp();
        // A fixed font family and pixel size keep text widths stable, so pixel positions derived
        // from them hold from run to run.
        QFont font("DejaVu Sans");
        font.setPixelSize(16);
        m_tree.setFont(font);
        m_tree.resize(320, 240);
        m_label = m_tree.InsertItem("Cold store");
        m_logger = m_tree.InsertItem("", m_label);
        // The logger has no text in column 0; its serial lives in column 1.
        m_tree.SetSubItem(m_logger, 1, TKSUB_TEXT, "10001", 0, nullptr, 0, 0);
        m_tree.Expand(m_label, TVE_EXPAND);
        m_other = m_tree.InsertItem("Truck");
        m_tree.SetSubItem(m_other, 1, TKSUB_TEXT, "x", 0, nullptr, 0, 0);
        m_tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tree));
        // Activation and focus are required because the tests expect the focused highlight colour.
        m_tree.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_tree));
        m_tree.setFocus();
        ASSERT_TRUE(m_tree.hasFocus());
    }

    // grab captures only the viewport, so pixel coordinates match GetItemRect's viewport
    // coordinates.
    QImage Picture() { return m_tree.viewport()->grab().toImage(); }

    QRect Row(HTREEITEM node)
    {
        QRect row;
        EXPECT_TRUE(m_tree.GetItemRect(node, row, false));
        return row;
    }

    // The darkest pixel inside rect.
    static QColor Darkest(const QImage& image, const QRect& rect)
    {
        // Starts from white, so a rectangle with nothing darker returns white. The loops include
        // right and bottom, because QRect's edges are inclusive.
        QColor darkest = Qt::white;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.lightness() < darkest.lightness())
                    darkest = pixel;
            }
        }
        return darkest;
    }

    HTREEITEM m_label = nullptr;
    HTREEITEM m_logger = nullptr;
    HTREEITEM m_other = nullptr;
};

TEST_F(TreeCtrlPaintTest, FullRowHighlightReachesColumnOneOnlyWithItsBit)
{
    m_tree.SelectItem(m_other);
    const QColor highlight = m_tree.palette().color(QPalette::Highlight);
    const QRect row = Row(m_other);
    // The point lies 10 px before the end of column 1. Under the default style the row highlight
    // reaches it.
    const QPoint column1(m_tree.GetColumnWidth(0) + m_tree.GetColumnWidth(1) - 10, row.center().y());
    EXPECT_EQ(Picture().pixelColor(column1), highlight);

    // Clears the full-row bit, so only the text box in column 0 stays highlighted.
    m_tree.ModifyExTreeStyle(TREE_EX_FULLROW, 0);
    const QImage plain = Picture();
    EXPECT_NE(plain.pixelColor(column1), highlight);
    QRect label;
    ASSERT_TRUE(m_tree.GetItemRect(m_other, label, true));
    EXPECT_EQ(plain.pixelColor(label.left() + 1, label.top() + 2), highlight) << "column 0's text box still is";
    EXPECT_NE(plain.pixelColor(label.right() + 5, label.top() + 2), highlight) << "but not the rest of column 0";

    // Without the focus the highlight shows only with TVS_SHOWSELALWAYS, and not in the focus colour.
    m_tree.clearFocus();
    ASSERT_FALSE(m_tree.hasFocus());
    EXPECT_NE(Picture().pixelColor(label.left() + 1, label.top() + 2), highlight);
    // Without focus, the selected text box is painted in the palette's Button colour.
    EXPECT_EQ(Picture().pixelColor(label.left() + 1, label.top() + 2), m_tree.palette().color(QPalette::Button));
    // The first argument clears the style. The text box then shows the plain Base background.
    m_tree.ModifyTreeStyle(TVS_SHOWSELALWAYS, 0);
    EXPECT_EQ(Picture().pixelColor(label.left() + 1, label.top() + 2), m_tree.palette().color(QPalette::Base));
}

TEST_F(TreeCtrlPaintTest, ADisabledNodeIsWrittenInTheShadowColour)
{
    QRect label;
    ASSERT_TRUE(m_tree.GetItemRect(m_other, label, true));
    const QColor normal = Darkest(Picture(), label);
    EXPECT_LT(normal.lightness(), 60) << "ordinary text is dark";

    m_other->SetDisabled(true);
    // The redraw makes the new state appear in the next grab.
    m_tree.RedrawItems(m_other, m_other);
    const QColor shadow = m_tree.palette().color(QPalette::Dark);
    const QColor disabled = Darkest(Picture(), label);
    // Each channel may differ by up to 8, allowing for antialiased glyph edges.
    EXPECT_NEAR(disabled.red(), shadow.red(), 8);
    EXPECT_NEAR(disabled.green(), shadow.green(), 8);
    EXPECT_NEAR(disabled.blue(), shadow.blue(), 8);
}

TEST_F(TreeCtrlPaintTest, GridLinesFollowTheirBits)
{
    // The probes are: the row's bottom pixel line inside column 1, the last pixel column of column
    // 0, and the bottom line in the indent at x = 3.
    const QRect row = Row(m_label);
    const QPoint bottomInColumn1(m_tree.GetColumnWidth(0) + 30, row.bottom());
    const QPoint rightOfColumn0(m_tree.GetColumnWidth(0) - 1, row.center().y() - 2);
    const QPoint bottomInIndent(3, row.bottom());
    struct Case
    {
        std::uint32_t bits;
        bool bottomLine;
        bool rightLine;
        bool indentLine;
    };
    const Case cases[] = {
        {0, false, false, false},
        {TREE_EX_HGRID, true, false, false},
        {TREE_EX_VGRID, false, true, false},
        {TREE_EX_HGRID | TREE_EX_HGRID_FULLWIDTH, true, false, true},
    };
    const std::uint32_t all = TREE_EX_HGRID | TREE_EX_VGRID | TREE_EX_HGRID_FULLWIDTH;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
        // All three bits are cleared before the case's bits are set, so no case leaks into the
        // next.
        m_tree.ModifyExTreeStyle(all, 0);
        m_tree.ModifyExTreeStyle(0, c.bits);
        const QImage picture = Picture();
        EXPECT_EQ(picture.pixelColor(bottomInColumn1) == Qt::black, c.bottomLine);
        EXPECT_EQ(picture.pixelColor(rightOfColumn0) == Qt::black, c.rightLine);
        EXPECT_EQ(picture.pixelColor(bottomInIndent) == Qt::black, c.indentLine);
    }
}

TEST_F(TreeCtrlPaintTest, ATextTooLongForItsCellEndsInAnEllipsis)
{
    m_tree.SetItemText(m_other, QString(40, QChar('M')));
    const QRect row = Row(m_other);
    // The rightmost inked columns of the cell: tall strokes for "M", dots near the base line for "…".
    const auto tallInkAtTheEnd = [&](const QImage& picture, int cellRight) {
        const QColor back = m_tree.palette().color(QPalette::Base);
        int lastInk = -1;
        for (int x = cellRight; x >= 0 && lastInk < 0; --x) {
            for (int y = row.top() + 1; y < row.bottom(); ++y) {
                if (picture.pixelColor(x, y).lightness() < back.lightness() - 80) {
                    lastInk = x;
                    break;
                }
            }
        }
        // If no ink is found, lastInk stays -1 and this reports it.
        EXPECT_GE(lastInk, 0);
        int inkedRows = 0;
        for (int y = row.top() + 1; y < row.bottom(); ++y)
            inkedRows += picture.pixelColor(lastInk, y).lightness() < back.lightness() - 80 ? 1 : 0;
        return inkedRows > 4;
    };

    m_tree.SetColumnWidth(0, 2000);
    // The scan starts 10 px past the measured end of the text, after the 15 px that precede it.
    const int endOfText = 15 + QFontMetrics(m_tree.font()).horizontalAdvance(QString(40, QChar('M'))) + 10;
    EXPECT_TRUE(tallInkAtTheEnd(Picture(), endOfText)) << "the whole text ends in an M";
    m_tree.SetColumnWidth(0, 150);
    // 149 is the last pixel column of a 150 px column 0.
    EXPECT_FALSE(tallInkAtTheEnd(Picture(), 149)) << "the cut text ends in dots";
    ItemTipRecord record;
    record.point = QPoint(60, row.center().y());
    m_tree.OnNeedItemTip(record);
    // The tip for the cut-off text gives result 1.
    EXPECT_EQ(record.result, 1);
}

TEST_F(TreeCtrlPaintTest, ItemTipResults)
{
    const QList<QPixmap> images = PaneImages();
    m_tree.SetImageList(&images, 0);
    // The label gets image 2, so it has an image part to probe.
    m_tree.SetItemImage(m_label, 2, 2);
    // The serial is far wider than column 1, so its cell is cut off.
    const QString longSerial = "1234567890 1234567890 1234567890";
    m_tree.SetSubItem(m_logger, 1, TKSUB_TEXT, longSerial, 0, nullptr, 0, 0);
    const QRect labelRow = Row(m_label);
    const QRect loggerRow = Row(m_logger);
    const int column1 = m_tree.GetColumnWidth(0);
    QRect image;
    ASSERT_TRUE(m_tree.GetItemPartRect(1, m_label, image));

    struct Case
    {
        const char* name;
        QPoint point;
        int result;
    };
    // Each expected result code is paired with its case name.
    const Case cases[] = {
        {"a fitting text", QPoint(image.right() + 10, labelRow.center().y()), 5},
        {"a cut-off text", QPoint(column1 + 10, loggerRow.center().y()), 1},
        {"a column without a cell", QPoint(column1 + 10, labelRow.center().y()), 6},
        {"the image", image.center(), 4},
        {"the indent", QPoint(3, labelRow.center().y()), 4},
        {"no row", QPoint(10, m_tree.viewport()->height() - 2), 3},
        {"right of the columns", QPoint(m_tree.viewport()->width() - 2, labelRow.center().y()), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemTipRecord record;
        record.point = c.point;
        m_tree.OnNeedItemTip(record);
        EXPECT_EQ(record.result, c.result);
    }

    ItemTipRecord record;
    record.point = QPoint(column1 + 10, loggerRow.center().y());
    m_tree.OnNeedItemTip(record);
    const int textWidth = QFontMetrics(m_tree.font()).horizontalAdvance(longSerial);
    EXPECT_EQ(record.text, longSerial);
    // The tip starts one pixel inside the cell and is as wide as the whole text plus the record's
    // offset on both sides.
    EXPECT_EQ(record.rect.left(), column1 + 1) << "from the cell's left";
    EXPECT_EQ(record.rect.width(), textWidth + 2 * record.offset) << "as wide as the text";
    EXPECT_EQ(record.rect.top(), loggerRow.top());
    EXPECT_EQ(record.rect.height(), loggerRow.height());
    // Row 1 counts visible rows: the label is row 0 and its logger row 1.
    EXPECT_EQ(record.row, 1);
    EXPECT_EQ(record.column, 1);

    ItemTipRecord answered;
    answered.point = record.point;
    // A result already set before the call is left as it is.
    answered.result = 2;
    m_tree.OnNeedItemTip(answered);
    EXPECT_EQ(answered.result, 2) << "an answer already given stands";
}

TEST_F(TreeCtrlPaintTest, LabelPaneLookIsSaved)
{
    const QList<QPixmap> images = PaneImages();
    // Deleting column 0 also empties the tree, so the pane is rebuilt from nothing.
    m_tree.DeleteColumn(0);
    m_tree.InsertColumn(0, "Label", LVCFMT_LEFT, 150);
    m_tree.InsertColumn(1, "Serial number", LVCFMT_LEFT, 120);
    m_tree.SetImageList(&images, 0);
    HTREEITEM noLabel = m_tree.InsertItem("<No Label>", 3, 3);
    int serial = 10001;
    HTREEITEM selected = nullptr;
    for (const char* name : {"Warehouse", "Cold store", "Truck 12", "Pharmacy"}) {
        // TVI_SORT places each label alphabetically among the root's children.
        HTREEITEM label = m_tree.InsertItem(name, 2, 2, TVI_ROOT, TVI_SORT);
        for (int i = 0; i < 2; ++i) {
            HTREEITEM logger = m_tree.InsertItem("", label, TVI_SORT);
            // Serials run from 10001 to 10008. The first logger of each label shows image 1 and
            // the second image 0.
            m_tree.SetSubItem(logger, 1, TKSUB_TEXT | TKSUB_IMAGE, QString::number(serial++), i == 0 ? 1 : 0,
                              nullptr, 0, 0);
            // Ends as the last logger created, the second one under Pharmacy.
            selected = logger;
        }
        m_tree.Expand(label, TVE_EXPAND);
    }
    // The no-label node gets an empty child but stays collapsed.
    m_tree.InsertItem("", noLabel);
    // Sorts the root's children ascending by column 0, where "<No Label>" comes first.
    m_tree.SortChildren(TVI_ROOT, 0, true);
    m_tree.SelectItem(selected);
    ASSERT_EQ(m_tree.GetNextItem(TVI_ROOT, TVGN_CHILD), noLabel) << "\"<\" collates first";

    const QString path = SaveScreenshot(m_tree, "toolkit/tree-list-label-pane");
    // An empty path means the screenshot was not written.
    EXPECT_FALSE(path.isEmpty());
}

} // namespace
