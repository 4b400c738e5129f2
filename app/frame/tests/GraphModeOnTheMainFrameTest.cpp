// The graph and table modes as the user sees them in the main window.
#include "app/views/CDeviceLogView.h"
#include "app/views/CGraphicView.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/views/CShellGraphWnd.h"
#include "app/frame/CSwitchPane.h"
#include "app/views/CTableView.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "database/CDBArchRecord.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Start of every period the test feeds. The arithmetic below treats CTime as seconds: 3600 is an
// hour and 86400 a day.
constexpr CTime kFrom = 1'772'316'000;

class GraphModeTest : public CApplicationFixture
{
protected:
    // A logger of three archival parameters, logging every 30 s, made current.
    void AddCurrentLogger()
    {
        CdbLoggers& database = *App().GetDatabase();
        // The id given here is replaced by the one AddDevice returns, and the test takes 0 as a
        // failed insert.
        CDBDeviceDescr row(0, 1, L"SN-410", 0, 1);
        row.m_id = database.AddDevice(row);
        ASSERT_NE(0, row.m_id);
        // T1 and T2 share unit 0 and H takes unit 10. The graph check later expects these three
        // channels on two axes, temperature and humidity.
        for (auto [text, unit] : {std::pair{L"T1", 0}, std::pair{L"T2", 0}, std::pair{L"H", 10}})
            ASSERT_NE(0, database.AddDevLogic(CDBDevLogicDescr(0, row.m_id, 0, 0, text, 1, unit), true));
        // The archive period begins one day before kFrom, ahead of every time the test later
        // feeds.
        CDBArchPeriodDescr period;
        period.m_deviceId = row.m_id;
        period.m_dateTime = kFrom - 86400;
        period.m_period = 60;
        ASSERT_TRUE(database.AddArchPeriod(period));
        CKelvaroDoc& document = *App().GetCurrentDocument();
        // The document takes the unique_ptr, and the raw pointer it returns is what
        // SetCurrentDevice and the hint then name.
        CDevice* device = document.AddDevice(std::make_unique<CDevice>(row), false);
        ASSERT_TRUE(document.SetCurrentDevice(device));
        // Every view gets the reset hint with the new device before the test reads the graph
        // view's channel map.
        document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    }

    static void RightClick(QWidget& widget, QPoint at)
    {
        // Press then release, both with the right button as the event's button. The press reports
        // that button held and the release reports none held, as a real click does. sendEvent
        // delivers synchronously, so the widget has handled both before this returns.
        for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::RightButton)},
                                            std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
            QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::RightButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(&widget, &event);
        }
    }
};

// Counts pixels in area whose summed absolute RGB difference from colour is under 40, bounds
// included, since QRect's bottom and right are the last row and column. For example, pixel (200,
// 10, 10) against (210, 0, 0) differs by 30 and counts, while against (230, 0, 0) it differs by 50
// and does not. Alpha is ignored.
int CountNear(const QImage& image, const QRect& area, QColor colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

}

TEST_F(GraphModeTest, GraphAndTableOfThreeChannels)
{
    StartApplication();
    CMainFrame frame(App());
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_NO_FATAL_FAILURE(AddCurrentLogger());

    CSwitchPane& pane = frame.SwitchPane();
    CGraphicView* view = pane.GraphView();
    ASSERT_NE(nullptr, view);
    EXPECT_TRUE(view->isVisible());
    CShellGraphWnd& graph = view->Graph();
    // Points fed between BeginPeriod and EndPeriod form one period, closed by EndPeriod below.
    pane.BeginPeriod(kFrom, kFrom + 6 * 3600);
    int wave = 0;
    // Each channel gets t from kFrom to kFrom + 21600 in 30 s steps, 721 points. Channel k follows
    // 20 + 5·sin(hours + 2k) + 6k, so the three curves centre on 20, 26 and 32 and are shifted by
    // 2 radians from each other.
    for (const auto& [paramId, channel] : view->ChannelMap()) {
        for (CTime t = kFrom; t <= kFrom + 6 * 3600; t += 30) {
            const double phase = static_cast<double>(t - kFrom) / 3600.0 + 2 * wave;
            graph.addNextPoint(channel, static_cast<float>(20.0 + 5.0 * std::sin(phase) + 6.0 * wave), t);
        }
        ++wave;
    }
    pane.EndPeriod();
    // The frame's pending layout first, then the graph's own, which it makes when it paints.
    QCoreApplication::sendPostedEvents();
    graph.repaint();

    // Legend and axes as the user reads them (and the screenshot shows).
    std::vector<unsigned int> channels(static_cast<std::size_t>(graph.getChannelsCount()));
    graph.getAllChannelsId(channels);
    QStringList legend;
    for (unsigned int channel : channels)
        legend << graph.getChannelName(static_cast<int>(channel));
    EXPECT_EQ((QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("H")}), legend);
    std::vector<unsigned int> axes(static_cast<std::size_t>(graph.getAxesCount()));
    graph.getAllAxesId(axes);
    QStringList axisNames;
    for (unsigned int axis : axes)
        axisNames << graph.getAxisName(static_cast<int>(axis));
    EXPECT_EQ((QStringList{QStringLiteral("Temperature, °C"), QStringLiteral("Humidity, %")}), axisNames);
    EXPECT_EQ(QStringLiteral("SN-410"), graph.getTitle());

    const QImage shown = graph.grab().toImage();
    const QRect plot = graph.plotArea();
    ASSERT_FALSE(plot.isEmpty());
    // Each channel's colour must cover more pixels inside the plot than half the plot's width, so
    // its curve has to be drawn, not just listed in the legend.
    for (unsigned int channel : channels) {
        SCOPED_TRACE(graph.getChannelName(static_cast<int>(channel)).toStdString());
        EXPECT_GT(CountNear(shown, plot, QColor::fromRgb(graph.getChannelColor(static_cast<int>(channel)))),
                  plot.width() / 2);
    }
    ExpectNoMissingTexts(frame);
    Screenshot(frame, QStringLiteral("app/main-frame-graph-mode"));
    EXPECT_TRUE(TextsFit(frame));

    // The graph's right-click menu on the time axis goes through the menu hook.
    Hooks().ExpectMenu(CQuorGraphWnd::kViewTimeCommand);
    // The time axis lies below the plot, so clicks go upward from 2 px above the graph's bottom in
    // 3 px steps. They stop once a menu is recorded or the plot's bottom is reached.
    for (int y = graph.height() - 2; y > plot.bottom() && Hooks().Menus().empty(); y -= 3)
        RightClick(graph, QPoint(plot.center().x(), y));
    // Exactly one menu so far, so the graph's menu is entry 0 of Menus() for the later checks.
    ASSERT_EQ(1u, Hooks().Menus().size());
    EXPECT_EQ((QStringList{QStringLiteral("Only Time"), QStringLiteral("Only Date"), QStringLiteral("Date and Time"),
                           QStringLiteral("Date and Time (short)")}),
              Hooks().Menus()[0].texts);

    // The table mode: a fed hour of the three channels (the third one "off" and "alarm" now and then) in the table
    // view, the summary strip below it.
    auto* tableView = dynamic_cast<CTableView*>(pane.TableView());
    auto* strip = dynamic_cast<CToolbarMinmaxView*>(pane.SummaryStrip());
    ASSERT_NE(nullptr, tableView);
    ASSERT_NE(nullptr, strip);
    // One hour at 60 s steps gives 60 rows per channel. The value is 20 + 5·column + 0.1·i, so T2
    // (column 1) at i = 1 is 25.1, shown as "25.10". Only column 2 carries states: an i with i % 4
    // == 1 gets 11 when i % 8 == 1 and 12 otherwise. So row 1 has 11 ("off") and row 5 has 12
    // ("alarm").
    pane.BeginPeriod(kFrom, kFrom + 3600);
    int column = 0;
    for (const CDeviceLogic& logic : App().GetCurrentDocument()->GetCurrentDevice()->m_logic) {
        for (int i = 0; i < 60; ++i) {
            CDBArchRecord value;
            value.m_paramId = logic.m_id;
            value.m_dateTime = kFrom + 60 * i;
            value.m_data = 20.0 + 5.0 * column + 0.1 * i;
            value.m_state = column == 2 && i % 4 == 1 ? (i % 8 == 1 ? 11 : 12) : 0;
            tableView->AddRecord(value);
            strip->AddValue(value);
        }
        ++column;
    }
    pane.EndPeriod();
    FindAction(frame, CMainFrame::kCommandViewTable)->trigger();
    EXPECT_EQ(CSwitchPane::kTableMode, pane.CurrentMode());
    EXPECT_TRUE(FindAction(frame, CMainFrame::kCommandViewTable)->isChecked());
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(tableView->isVisible());
    EXPECT_TRUE(strip->isVisible());
    CTableGrid& grid = tableView->Grid();
    // The strip is as tall as its heading plus three rows plus 8 px, and the table fills from y =
    // 90 down to the strip's top.
    const int stripHeight = strip->Grid().GetTopHeadingHeight() + 3 * strip->Grid().GetRowHeight(0) + 8;
    // The pane lays the two out on a posted command.
    const auto laidOut = [&] {
        return tableView->geometry() == QRect(0, 90, pane.width(), pane.height() - stripHeight - 90)
               && strip->geometry() == QRect(0, pane.height() - stripHeight, pane.width(), stripHeight);
    };
    // qWaitFor keeps processing events while it polls, so the posted layout command gets to run;
    // 30 s is only a ceiling.
    EXPECT_TRUE(QTest::qWaitFor(laidOut, 30000));
    EXPECT_EQ(stripHeight, strip->StripHeight());
    EXPECT_EQ(QRect(0, 90, pane.width(), pane.height() - stripHeight - 90), tableView->geometry());
    EXPECT_EQ(QRect(0, pane.height() - stripHeight, pane.width(), stripHeight), strip->geometry());
    ASSERT_EQ(60, grid.GetRowCount());
    // Row -1 reads a column heading, as the checks on "T1, °C" and "H, %" show.
    const auto text = [](CDGCtrl& g, int col, std::int32_t row) {
        QString t;
        g.CopyCellText(col, row, &t);
        return t;
    };
    EXPECT_EQ(QStringLiteral("T1, °C"), text(grid, 0, -1));
    EXPECT_EQ(QStringLiteral("H, %"), text(grid, 2, -1));
    EXPECT_EQ(QStringLiteral("25.10"), text(grid, 1, 1));
    EXPECT_EQ(QStringLiteral("off"), text(grid, 2, 1));
    EXPECT_EQ(QStringLiteral("alarm"), text(grid, 2, 5));
    EXPECT_EQ(QStringLiteral("20"), text(strip->Grid(), 1, 0));
    ExpectNoMissingTexts(frame);

    // The menus of the table and of the device log.
    Hooks().ExpectMenu(-1);
    grid.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
    FindAction(frame, CMainFrame::kCommandViewDeviceLog)->trigger();
    auto* logView = dynamic_cast<CDeviceLogView*>(pane.DeviceLogView());
    ASSERT_NE(nullptr, logView);
    EXPECT_TRUE(logView->isVisible());
    Hooks().ExpectMenu(-1);
    logView->Grid().ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
    // Menus() keeps growing across ExpectMenu calls: entry 0 is the graph's time-axis menu, 1 the
    // table's and 2 the device log's.
    ASSERT_EQ(3u, Hooks().Menus().size());
    EXPECT_EQ((QStringList{"Export Data to CSV File", "Print", "Print Preview"}), Hooks().Menus()[1].texts);
    EXPECT_EQ(QStringList{"Export Data to CSV File"}, Hooks().Menus()[2].texts);
    FindAction(frame, CMainFrame::kCommandViewTable)->trigger();
    // Back in table mode the pane lays the views out again on a posted command, so the test waits
    // before the screenshot.
    EXPECT_TRUE(QTest::qWaitFor(laidOut, 30000));
    Screenshot(frame, QStringLiteral("app/main-frame-table-mode"));
}
