// The archive table, summary strip, report channel and device log grids on real widgets.
#include "app/grids/MyDgArchSummaryInfo.h"
#include "app/grids/MyDgChannelList.h"
#include "app/grids/MyDgDeviceLog.h"
#include "app/grids/MyDgTableView.h"

#include "grid/CDGCell.h"
#include "grid/CDGGrid.h"
#include "grid/CDGTopHdg.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class ArchiveGridsTest : public CApplicationFixture
{
protected:
    // The host is shown here so the grids placed in it receive resize events.
    ArchiveGridsTest()
    {
        m_host.resize(600, 300);
        m_host.show();
    }

    // Collects column widths left to right, so layouts before and after a change compare as whole
    // vectors.
    static std::vector<int> Widths(CDGCtrl& grid)
    {
        std::vector<int> widths;
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            widths.push_back(grid.GetColumnWidth(col));
        return widths;
    }

    // Reads a cell's text as the grid gives it; a col or row of -1 addresses a heading, and -1, -1
    // the corner.
    static QString Text(CDGCtrl& grid, int col, std::int32_t row)
    {
        QString text;
        grid.CopyCellText(col, row, &text);
        return text;
    }

    // Reads the effective cell, meaning what the grid draws, so row striping shows here and not
    // only a stored color.
    static COLORREF Back(CDGCtrl& grid, int col, std::int32_t row)
    {
        CDGCell cell;
        grid.GetEffectiveCell(col, row, &cell);
        return cell.GetBackColor();
    }

    // Every cell and heading text the grid shows; fails for a missing string.
    static void ExpectNoMissingCellTexts(CDGCtrl& grid)
    {
        // Starts at -1 so the corner and both headings are checked along with the cells.
        for (std::int32_t row = -1; row < grid.GetRowCount(); ++row)
            for (int col = -1; col < grid.GetColumnCount(); ++col)
                EXPECT_FALSE(Text(grid, col, row).contains(QStringLiteral("???"))) << col << "," << row;
    }

    static void Click(QWidget* widget, QPoint at, Qt::MouseButton button)
    {
        QTest::mousePress(widget, button, Qt::NoModifier, at);
        QTest::mouseRelease(widget, button, Qt::NoModifier, at);
    }

    static void Move(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // The move event is built by hand so it can carry the buttons held during a drag.
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // Drags the top heading's border right of column 0 by 40 pixels.
    static void DragFirstColumnBorder(CDGCtrl& grid)
    {
        CDGTopHdg* top = grid.GetTopHeading();
        // The border is taken to lie at x equal to column 0's width in the top heading's
        // coordinates, with y 5 inside the heading.
        const QPoint edge(grid.GetColumnWidth(0), 5);
        Move(top, edge);
        QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, edge);
        Move(top, edge + QPoint(40, 0), Qt::LeftButton);
        QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, edge + QPoint(40, 0));
    }

    // Whether the side heading shows `text` whole in the heading font, margins included.
    static bool SideHeadingHolds(CDGCtrl& grid, const QString& text)
    {
        CDGCell heading;
        grid.GetHeadingDefault(&heading);
        // The 8 pixels cover the margins: a text 100 pixels wide needs a side heading of at least
        // 108.
        return heading.GetFont() != nullptr
               && grid.GetSideHeadingWidth() >= QFontMetrics(*heading.GetFont()).horizontalAdvance(text) + 8;
    }

    QWidget m_host;
};

TEST_F(ArchiveGridsTest, ResettingTheTableBringsBackOnlyTheCornerText)
{
    MyDgTableView table;
    table.CreateGrid({0, 0, 600, 300}, &m_host, 1);
    EXPECT_GE(table.GetSideHeadingWidth(), 110);
    // Checks the side-heading width chosen at set-up against a full time stamp.
    EXPECT_TRUE(SideHeadingHolds(table, QStringLiteral("28.08.2026 08:08:08")));
    table.SetColumnCount(2);
    table.SetCellText(-1, -1, QStringLiteral("corner"));
    table.SetCellText(0, -1, QStringLiteral("T1, °C"));
    table.SetRowCount(3);
    table.SetCellText(-1, 1, QStringLiteral("12.03.2025 10:00:00"));
    table.SetCellText(1, 2, QStringLiteral("21.5"));

    // The corner was overwritten above, so finding its own text again shows that ResetGrid sets it
    // anew.
    table.ResetGrid();
    EXPECT_EQ(table.GetColumnCount(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
    EXPECT_EQ(Text(table, -1, -1), "Date and Time");
    // Nothing stored before comes back when the grid grows again.
    table.SetColumnCount(2);
    table.SetRowCount(3);
    EXPECT_EQ(Text(table, 0, -1), "");
    EXPECT_EQ(Text(table, -1, 1), "");
    EXPECT_EQ(Text(table, 1, 2), "");
}

TEST_F(ArchiveGridsTest, TheTableMenuExportsPrintsAndPreviews)
{
    MyDgTableView table;
    table.CreateGrid({0, 0, 600, 300}, &m_host, 1);
    std::vector<std::pair<unsigned, std::intptr_t>> reports;
    // Records every message and parameter sent to the host and answers kHostDone.
    table.SetHost([&reports](unsigned message, std::intptr_t parameter) {
        reports.emplace_back(message, parameter);
        return CDGResizingCtrl::kHostDone;
    });
    // 1001 and 1002 are the print and preview ids; -1 picks no item, and that must send nothing.
    for (int command : {1001, 1002, -1}) {
        Hooks().ExpectMenu(command);
        Click(table.GetCellArea(), QPoint(20, 10), Qt::RightButton);
    }
    ASSERT_EQ(Hooks().Menus().size(), 3u);
    EXPECT_EQ(Hooks().Menus()[0].texts,
              (QStringList{"Export Data to CSV File", "Print", "Print Preview"}));
    // Three menus opened but only two reports came, in click order, each carrying the print
    // command as its parameter.
    EXPECT_EQ(reports, (std::vector<std::pair<unsigned, std::intptr_t>>{{CDGResizingCtrl::kMsgCommand, 57607},
                                                                          {CDGResizingCtrl::kMsgCommand, 57609}}));
}

TEST_F(ArchiveGridsTest, TheSummaryAndDeviceLogFollowTheWidthWhileTheTableDoesNot)
{
    MyDgArchSummaryInfo summary;
    summary.CreateGrid({0, 0, 400, 100}, &m_host, 2);
    MyDgDeviceLog log;
    log.CreateGrid({0, 100, 400, 200}, &m_host, 3);
    log.FitColumns();
    MyDgTableView table;
    table.CreateGrid({0, 0, 400, 300}, &m_host, 1);
    table.SetColumnCount(2);

    // The summary's weights 20/26/26/26 become pixels of its width.
    const std::vector<int> summaryWidths = Widths(summary);
    ASSERT_EQ(summaryWidths.size(), 4u);
    EXPECT_EQ(summaryWidths[1], summaryWidths[2]);
    // With column 0 at 80 pixels, column 1 should be near 80 × 26 / 20 = 104, allowing 2 pixels
    // for rounding.
    EXPECT_NEAR(summaryWidths[0] * 26.0 / 20.0, summaryWidths[1], 2.0);
    const int logWidth = log.GetColumnWidth(0);
    const std::vector<int> tableWidths = Widths(table);

    // All three grids widen to 560; the summary and log columns grow with them while the table
    // keeps every width.
    for (CDGCtrl* grid : {static_cast<CDGCtrl*>(&summary), static_cast<CDGCtrl*>(&log),
                          static_cast<CDGCtrl*>(&table)})
        grid->resize(560, grid->height());
    EXPECT_GT(summary.GetColumnWidth(1), summaryWidths[1]);
    EXPECT_GT(log.GetColumnWidth(0), logWidth);
    EXPECT_EQ(Widths(table), tableWidths);

    for (CDGCtrl* grid : {static_cast<CDGCtrl*>(&summary), static_cast<CDGCtrl*>(&log),
                          static_cast<CDGCtrl*>(&table)})
        grid->resize(300, grid->height());
    // Narrowing to 300 shrinks the following grids' columns below their starting widths, and the
    // table still does not change.
    EXPECT_LT(summary.GetColumnWidth(1), summaryWidths[1]);
    EXPECT_LT(log.GetColumnWidth(0), logWidth);
    EXPECT_EQ(Widths(table), tableWidths);
}

TEST_F(ArchiveGridsTest, DraggingASummaryBorderDoesNothing)
{
    MyDgArchSummaryInfo summary;
    summary.CreateGrid({0, 0, 400, 100}, &m_host, 2);
    const std::vector<int> before = Widths(summary);
    // A 40-pixel drag on a summary column border leaves all widths as they were, and row and
    // heading sizing are refused as well.
    DragFirstColumnBorder(summary);
    EXPECT_EQ(Widths(summary), before);
    EXPECT_FALSE(summary.OnCanSizeRow(0));
    EXPECT_FALSE(summary.OnCanSizeTopHeading());
    EXPECT_FALSE(summary.OnCanSizeSideHeading());

    // The same drag sizes a grid that allows it.
    MyDgDeviceLog log;
    log.CreateGrid({0, 100, 400, 200}, &m_host, 3);
    const int logWidth = log.GetColumnWidth(0);
    DragFirstColumnBorder(log);
    // Exactly 40 more pixels here shows that the drag really reaches the border.
    EXPECT_EQ(log.GetColumnWidth(0), logWidth + 40);
}

TEST_F(ArchiveGridsTest, ACheckBoxClickReachesTheHostAfterItsStateIsStored)
{
    MyDgChannelList channels;
    channels.CreateGrid({0, 0, 200, 200}, &m_host, 4);
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(channels.AddChannel(row, QStringLiteral("T%1").arg(row + 1)));
    EXPECT_EQ(channels.GetRowCount(), 3);
    EXPECT_FALSE(channels.AddChannel(-5, QStringLiteral("bad row")));

    struct Report {
        unsigned message;
        std::intptr_t row;
        bool ticked;
    };
    std::vector<Report> reports;
    channels.SetHost([&](unsigned message, std::intptr_t row) {
        // The tick state is read inside the callback, so each report shows whether the state was
        // already stored when the host was told.
        reports.push_back({message, row, channels.IsChannelTicked(static_cast<std::int32_t>(row))});
        return CDGResizingCtrl::kHostDone;
    });
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(channels.IsChannelTicked(row));

    DGRect cell;
    channels.GetCellRect(0, 1, &cell);
    // Clicks 8 pixels in from the left of column 0 in row 1, centred vertically, where the check
    // box is taken to sit.
    Click(channels.GetCellArea(), QPoint(cell.left + 8, (cell.top + cell.bottom) / 2), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, MyDgChannelList::kMsgChannelChanged);
    EXPECT_EQ(reports[0].row, 1);
    // False means the untick was stored before the host received the message.
    EXPECT_FALSE(reports[0].ticked);
    EXPECT_TRUE(channels.IsChannelTicked(0));
    EXPECT_FALSE(channels.IsChannelTicked(1));

    // Any other notification of a cell type, a drop list's choice among them, reaches the host as well.
    EXPECT_TRUE(channels.OnCellTypeNotify(1, 0, 2, 103, 0));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].row, 2);
}

TEST_F(ArchiveGridsTest, DeviceEventTimesShowInLocalTimeAndEmptyBefore1970)
{
    struct Case {
        CTime time;
        const char* text;
    };
    // Kyiv: UTC+2 in winter, UTC+3 in summer.
    const Case cases[] = {
        {1'710'504'000, "15.03.2024 14:00:00"},
        {1'720'000'800, "03.07.2024 13:00:00"},
        {0, "01.01.1970 03:00:00"},
        {-1, ""},
        {-86'400 * 365, ""},
        {INT64_MAX, ""},
    };
    // Times before the epoch, and ones too large to convert, give an empty text; zero itself still
    // converts.
    for (const Case& c : cases)
        EXPECT_EQ(MyDgDeviceLog::EventTimeText(c.time), c.text) << c.time;

    MyDgDeviceLog log;
    log.CreateGrid({0, 0, 400, 200}, &m_host, 3);
    // This event lies one hour before the epoch, so its side heading is empty while its
    // description still shows.
    log.m_events.emplace_back(7, -3600, 1, 0, 1, L"Battery replaced");
    log.m_events.emplace_back(7, 1'710'504'000, 2, 1, 1, L"Logging started");
    log.SetRowCount(static_cast<std::int32_t>(log.m_events.size()));
    EXPECT_EQ(Text(log, -1, 0), "");
    EXPECT_EQ(Text(log, 0, 0), "Battery replaced");
    EXPECT_EQ(Text(log, -1, 1), "15.03.2024 14:00:00");
    EXPECT_EQ(Text(log, 1, 1), "!!! ERROR !!!");
    // Row 5 lies past the two events and reads as empty.
    EXPECT_EQ(Text(log, 0, 5), "");
    EXPECT_EQ(Text(log, 0, -1), "Event Description");
    EXPECT_EQ(Text(log, -1, -1), "Date and Time");
}

TEST_F(ArchiveGridsTest, TheDeviceLogMenuOffersOnlyTheExport)
{
    MyDgDeviceLog log;
    log.CreateGrid({0, 0, 400, 200}, &m_host, 3);
    // No item is picked; only the menu's texts are checked.
    Hooks().ExpectMenu(-1);
    Click(log.GetCellArea(), QPoint(20, 10), Qt::RightButton);
    ASSERT_EQ(Hooks().Menus().size(), 1u);
    EXPECT_EQ(Hooks().Menus()[0].texts, QStringList{"Export Data to CSV File"});
}

TEST_F(ArchiveGridsTest, TheSummaryAndTheDeviceLogOnScreen)
{
    QWidget window;
    window.resize(520, 330);
    MyDgArchSummaryInfo summary;
    summary.CreateGrid({0, 0, 520, 100}, &window, 2);
    const char* channels[][5] = {{"T1 Room", "°C", "18.2", "23.9", "21.04"},
                                 {"RH1 Room", "%", "38.0", "61.5", "47.3"},
                                 {"T2 Fridge", "°C", "2.1", "7.8", "4.65"}};
    summary.SetRowCount(3);
    for (int row = 0; row < 3; ++row)
        for (int col = -1; col < 4; ++col)
            summary.SetCellText(col, row, QString::fromUtf8(channels[row][col + 1]));

    MyDgDeviceLog log;
    log.CreateGrid({0, 110, 520, 220}, &window, 3);
    const wchar_t* texts[] = {L"Logging started", L"Channel T1: upper limit exceeded", L"Channel T1: back in range",
                              L"Battery low", L"Logging stopped"};
    for (int i = 0; i < 5; ++i)
        log.m_events.emplace_back(7, 1'710'504'000 + 3671 * i, i, i, 1, texts[i]);
    log.SetRowCount(5);
    log.FitColumns();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // After FitColumns, the side heading must still hold a time stamp whole.
    EXPECT_TRUE(SideHeadingHolds(log, Text(log, -1, 0)));
    // Rows 1 and 3 take the odd-row color; row 2 and the side heading do not.
    EXPECT_EQ(Back(log, 0, 1), CDGResizingCtrl::kOddRowColor);
    EXPECT_EQ(Back(log, 0, 3), CDGResizingCtrl::kOddRowColor);
    EXPECT_NE(Back(log, 0, 2), CDGResizingCtrl::kOddRowColor);
    EXPECT_NE(Back(log, -1, 1), CDGResizingCtrl::kOddRowColor);
    ExpectNoMissingCellTexts(summary);
    ExpectNoMissingCellTexts(log);
    ExpectNoMissingTexts(window);
    Screenshot(window, QStringLiteral("archive-grids/summary-and-device-log"));
}

}
