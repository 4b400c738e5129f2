// The switch pane: its layout in each mode, the mode commands, what it forwards to its children and what a language
// change makes anew and keeps.
#include "app/frame/CSwitchPane.h"

#include "app/shell/CBusyState.h"
#include "app/views/CGraphicView.h"
#include "app/views/CShellGraphWnd.h"
#include "database/CDBDeviceEventRecord.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the fake children were asked, in order, by all of them.
std::vector<std::string> g_calls;

// A toolbar or view that records the pane's calls under its name.
class FakeChild : public QWidget, public CPaneChild
{
public:
    // The height is what sizeHint reports, at a fixed width of 100. The strip's 110 becomes its
    // 110-pixel band at the bottom of the pane, while the toolbars and views built with 0 get
    // their sizes from the layout alone.
    FakeChild(const char* name, QWidget* parent, int height = 0) : QWidget(parent), m_name(name), m_height(height) {}

    QSize sizeHint() const override { return {100, m_height}; }
    // updateGeometry makes Qt post a LayoutRequest to the parent pane. The layout test then
    // delivers that event by hand to see the pane respond to the new height.
    void SetHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }

    // Records the period's length, so a load from 1000 to 4600 records "begin 3600". It also saves
    // the paint count at this moment, so a later paint can be told apart from earlier ones.
    void BeginPeriod(CTime from, CTime to) override
    {
        Record("begin " + std::to_string(to - from));
        paintsAtBegin = paints;
    }
    void SetLoggingPeriod(std::int32_t halfSeconds) override
    {
        Record("logging period " + std::to_string(halfSeconds));
    }
    void EndPeriod() override { Record("end"); }
    void AddEvent(const CDBDeviceEventRecord& event) override { Record("event " + std::to_string(event.m_number)); }
    void PageSetup() override { Record("page setup"); }
    // 7 is distinct from the 0 the pane returns when the graph is shown. Seeing 7 proves the
    // report view's answer reached the caller.
    std::int32_t RebuildReport() override
    {
        Record("rebuild");
        return 7;
    }
    // The stored values let the language-change test check that the remade archive toolbar gets
    // the old toolbar's period.
    std::optional<CArchivePeriodValues> PeriodValues() const override { return m_period; }
    void SetPeriodValues(const CArchivePeriodValues& values) override { m_period = values; }

    // How often it was painted, and how often by its last period start.
    int paints = 0;
    // Stays -1 until the first BeginPeriod call.
    int paintsAtBegin = -1;

protected:
    // Only counts paints; it draws nothing.
    void paintEvent(QPaintEvent*) override { ++paints; }

private:
    // All fakes append to the one global list, prefixed with their name. This keeps a single order
    // of calls across every child.
    void Record(const std::string& call) { g_calls.push_back(m_name + ": " + call); }

    std::string m_name;
    int m_height;
    std::optional<CArchivePeriodValues> m_period;
};

// Captures name, height and counter by value. Each call of the maker bumps the counter, so a test
// can count how many children the pane has made.
CPaneMakers::Maker Fake(const char* name, int height = 0, int* made = nullptr)
{
    return [=](QWidget* parent, CKelvaroDoc*) -> QWidget* {
        if (made != nullptr)
            ++*made;
        return new FakeChild(name, parent, height);
    };
}

// Every place filled: the graph view is the program's own, the others record.
CPaneMakers AllFakes(int* made = nullptr)
{
    // AllFakes fills every place the pane knows.
    CPaneMakers makers;
    makers.archiveToolbar = Fake("archive", 0, made);
    makers.summaryStrip = Fake("strip", 110, made);
    makers.reportToolbar = Fake("report toolbar", 0, made);
    // The graph place gets a real CGraphicView, because the tests read its ShowInterval and its
    // graph's channels and points. It still bumps the shared counter, so every place counts.
    makers.graphView = [made](QWidget* parent, CKelvaroDoc*) -> QWidget* {
        if (made != nullptr)
            ++*made;
        return new CGraphicView(nullptr, parent);
    };
    makers.tableView = Fake("table", 0, made);
    makers.deviceLogView = Fake("device log", 0, made);
    makers.reportView = Fake("report", 0, made);
    return makers;
}

QRect Rect(const QWidget* widget)
{
    // Returns an empty QRect for a child the pane could not make, so layout checks need no null
    // test.
    return widget != nullptr ? widget->geometry() : QRect();
}

// The numbers of the pane's visible children, in making order.
std::vector<int> Shown(const CSwitchPane& pane)
{
    // isVisibleTo the pane, rather than isVisible, gives an answer that does not depend on whether
    // the pane's own window is on screen. The numbers come from the object names the pane gives
    // its children.
    std::vector<int> shown;
    for (QWidget* child : {pane.ArchiveToolbar(), pane.SummaryStrip(), pane.ReportToolbar(),
                           static_cast<QWidget*>(pane.GraphView()), pane.TableView(), pane.DeviceLogView(),
                           pane.ReportView()}) {
        if (child != nullptr && child->isVisibleTo(&pane))
            shown.push_back(child->objectName().toInt());
    }
    return shown;
}

class SwitchPaneTest : public CApplicationFixture
{
protected:
    // g_calls is global and outlives each test, so every test starts from an empty list.
    SwitchPaneTest() { g_calls.clear(); }

    std::unique_ptr<CSwitchPane> MakePane(CPaneMakers makers)
    {
        // The 1000 by 700 size is the base for every rectangle the layout expectations spell out.
        auto pane = std::make_unique<CSwitchPane>(nullptr, nullptr, std::move(makers));
        pane->resize(1000, 700);
        pane->CreateViews();
        pane->show();
        return pane;
    }
};

}

TEST_F(SwitchPaneTest, ChildrenTakeTheirPlacesInEveryMode)
{
    auto pane = MakePane(AllFakes());
    EXPECT_EQ(CSwitchPane::kGraphMode, pane->CurrentMode());
    for (auto [child, number, text] : {std::tuple{pane->ArchiveToolbar(), 324, "ToolbarViewWindow"},
                                       std::tuple{pane->SummaryStrip(), 192, "ToolbarMinmaxViewWindow"},
                                       std::tuple{pane->ReportToolbar(), 191, "ToolbarReportViewWindow"},
                                       std::tuple{static_cast<QWidget*>(pane->GraphView()), 316, "GraphicViewWindow"},
                                       std::tuple{pane->TableView(), 302, "TableViewWindow"},
                                       std::tuple{pane->DeviceLogView(), 326, "DeviceLogViewWindow"},
                                       std::tuple{pane->ReportView(), 189, "ReportViewWindow"}}) {
        ASSERT_NE(nullptr, child) << number;
        EXPECT_EQ(child, FindByNumber(*pane, number));
        EXPECT_EQ(QString::fromLatin1(text), child->windowTitle());
    }

    // Layout in graph mode: the archive toolbar is 90 high at the top and the strip is 110 high at
    // the bottom (700 - 110 = 590). The views fill 90 to 590, which is 500 high. The report column
    // has no strip, so it runs from 90 to 700 (610 high), with the report toolbar 155 wide and the
    // report view 1000 - 155 = 845 wide.
    EXPECT_EQ(QRect(0, 0, 1000, 90), Rect(pane->ArchiveToolbar()));
    EXPECT_EQ(QRect(0, 590, 1000, 110), Rect(pane->SummaryStrip()));
    for (QWidget* view : {static_cast<QWidget*>(pane->GraphView()), pane->TableView(), pane->DeviceLogView()})
        EXPECT_EQ(QRect(0, 90, 1000, 500), Rect(view)) << view->objectName().toStdString();
    EXPECT_EQ(QRect(0, 90, 155, 610), Rect(pane->ReportToolbar()));
    EXPECT_EQ(QRect(155, 90, 845, 610), Rect(pane->ReportView()));
    EXPECT_EQ(QRect(0, 0, 1000, 500), Rect(FindByNumber(*pane, CGraphicView::kGraphWindowId)));

    // Each row pairs a Show method, called through a member pointer, with the mode it should set
    // and the children it should leave visible.
    const struct {
        QWidget* (CSwitchPane::*show)();
        int mode;
        std::vector<int> shown;
    } modes[] = {
        {&CSwitchPane::ShowTable, CSwitchPane::kTableMode, {324, 192, 302}},
        {&CSwitchPane::ShowDeviceLog, CSwitchPane::kDeviceLogMode, {324, 192, 326}},
        {&CSwitchPane::ShowReport, CSwitchPane::kReportMode, {324, 191, 189}},
        {&CSwitchPane::ShowGraph, CSwitchPane::kGraphMode, {324, 192, 316}},
    };
    EXPECT_EQ((std::vector<int>{324, 192, 316}), Shown(*pane));
    for (const auto& mode : modes) {
        QWidget* view = (pane.get()->*mode.show)();
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(view, pane->CurrentView());
        EXPECT_EQ(mode.mode, pane->CurrentMode());
        EXPECT_EQ(mode.shown, Shown(*pane)) << mode.mode;
    }

    // The strip grows: it asks for a new layout itself, and the frame's command does the same.
    static_cast<FakeChild*>(pane->SummaryStrip())->SetHeight(130);
    // Delivers the LayoutRequest now. The 130-high strip starts at 700 - 130 = 570, and the views
    // shrink to 480. The report view keeps its size, since the strip is not in its column.
    QCoreApplication::sendPostedEvents(pane.get(), QEvent::LayoutRequest);
    EXPECT_EQ(QRect(0, 570, 1000, 130), Rect(pane->SummaryStrip()));
    EXPECT_EQ(QRect(0, 90, 1000, 480), Rect(pane->GraphView()));
    EXPECT_EQ(QRect(155, 90, 845, 610), Rect(pane->ReportView()));
    static_cast<FakeChild*>(pane->SummaryStrip())->SetHeight(60);
    // The LayoutRequest from the height of 60 is not delivered here, so the command must relayout
    // by itself. The table then runs from 90 to 640, which is 550 high.
    EXPECT_TRUE(pane->OnCommand(CSwitchPane::kRecalcLayoutCommand));
    EXPECT_EQ(QRect(0, 90, 1000, 550), Rect(pane->TableView()));
    // At 800 by 600 the strip sits at 540 to 600. The report view is 800 - 155 = 645 wide and 600
    // - 90 = 510 high.
    pane->resize(800, 600);
    EXPECT_EQ(QRect(0, 540, 800, 60), Rect(pane->SummaryStrip()));
    EXPECT_EQ(QRect(155, 90, 645, 510), Rect(pane->ReportView()));
}

TEST_F(SwitchPaneTest, ViewCommandsSwitchModesAndMoveTheCheckMark)
{
    CPaneMakers makers = AllFakes();
    makers.deviceLogView = nullptr;
    auto pane = MakePane(std::move(makers));
    QObject owner;
    std::vector<QAction*> actions;
    // In this test 32789 goes with the graph, 32790 with the table, 32791 with the device log and
    // 32794 with the report.
    for (int command : {32789, 32790, 32791, 32794}) {
        auto* action = new QAction(&owner);
        action->setData(command);
        pane->ConnectViewAction(action);
        actions.push_back(action);
    }
    // Each slot holds the action's command when it is checked and 0 when it is not, so one vector
    // shows where the mark is.
    const auto checked = [&] {
        std::vector<int> marks;
        for (QAction* action : actions)
            marks.push_back(action->isChecked() ? action->data().toInt() : 0);
        return marks;
    };
    EXPECT_EQ((std::vector<int>{32789, 0, 0, 0}), checked());
    QSignalSpy modes(pane.get(), &CSwitchPane::ModeChanged);

    actions[1]->trigger();
    EXPECT_EQ(CSwitchPane::kTableMode, pane->CurrentMode());
    EXPECT_EQ((std::vector<int>{0, 32790, 0, 0}), checked());
    // The mode already shown: nothing changes.
    actions[1]->trigger();
    EXPECT_EQ((std::vector<int>{0, 32790, 0, 0}), checked());
    EXPECT_EQ((std::vector<int>{324, 192, 302}), Shown(*pane));
    // A mode without its view: nothing changes either.
    actions[2]->trigger();
    // The device log maker was cleared, so there is no view to show. The mode, the mark and the
    // visible children stay as they were.
    EXPECT_EQ(nullptr, pane->ShowDeviceLog());
    EXPECT_EQ(CSwitchPane::kTableMode, pane->CurrentMode());
    EXPECT_EQ((std::vector<int>{0, 32790, 0, 0}), checked());
    EXPECT_EQ((std::vector<int>{324, 192, 302}), Shown(*pane));
    // Another road to the mode moves the mark too.
    pane->ShowReport();
    // A direct ShowReport call moves the mark to 32794 without any action being triggered.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 32794}), checked());
    // 32792 is not one of the connected commands and yields no view.
    EXPECT_EQ(nullptr, pane->RunViewCommand(32792));
    // Only the two real switches emit ModeChanged. The repeated table command and the failed
    // device log command emit nothing.
    ASSERT_EQ(2, modes.count());
    EXPECT_EQ(CSwitchPane::kTableMode, modes[0][0].toInt());
    EXPECT_EQ(CSwitchPane::kReportMode, modes[1][0].toInt());
}

TEST_F(SwitchPaneTest, PeriodLoadsReachEveryChildAndRequestsOnlyTheShownView)
{
    auto pane = MakePane(AllFakes());
    pane->BeginPeriod(1000, 4600);
    pane->SetLoggingPeriod(20);
    CDBDeviceEventRecord event;
    event.m_number = 5;
    pane->AddEvent(event);
    pane->EndPeriod();
    // Begin and logging period reach the strip, table, device log and report. Events reach only
    // the device log and report. End goes to the three views first and the strip last. The
    // toolbars receive none of these calls.
    EXPECT_EQ((std::vector<std::string>{"strip: begin 3600", "table: begin 3600", "device log: begin 3600",
                                        "report: begin 3600", "strip: logging period 20", "table: logging period 20",
                                        "device log: logging period 20", "report: logging period 20",
                                        "device log: event 5", "report: event 5", "table: end", "device log: end",
                                        "report: end", "strip: end"}),
              g_calls);
    // The real graph view shows its result as a 3600-second interval, not as a recorded call.
    EXPECT_EQ(3600, pane->GraphView()->ShowInterval());

    // The graph is shown: it ignores both requests.
    g_calls.clear();
    // While the graph is shown, page setup still counts as handled but reaches no child, and the
    // rebuild returns 0.
    EXPECT_TRUE(pane->OnCommand(CSwitchPane::kPageSetupCommand));
    EXPECT_EQ(0, pane->RebuildReport());
    EXPECT_TRUE(g_calls.empty());
    pane->ShowReport();
    EXPECT_TRUE(pane->OnCommand(CSwitchPane::kPageSetupCommand));
    EXPECT_EQ(7, pane->RebuildReport());
    EXPECT_EQ((std::vector<std::string>{"report: page setup", "report: rebuild"}), g_calls);
    // A command the pane does not know returns false, so it can go on to other handlers.
    EXPECT_FALSE(pane->OnCommand(57607));

    // No view to take the rebuild.
    CSwitchPane bare(nullptr);
    // A pane whose views were never created answers the rebuild with kAbort, yet still claims page
    // setup.
    EXPECT_EQ(CPaneChild::kAbort, bare.RebuildReport());
    EXPECT_TRUE(bare.OnCommand(CSwitchPane::kPageSetupCommand));
}

TEST_F(SwitchPaneTest, ToolbarThatCannotBeMadeIsToldAndLeftOut)
{
    CPaneMakers makers = AllFakes();
    const auto none = [](QWidget*, CKelvaroDoc*) -> QWidget* { return nullptr; };
    makers.archiveToolbar = none;
    makers.summaryStrip = none;
    makers.reportToolbar = none;
    // Each maker that returns null is expected to produce its own box, with no icon.
    Hooks().ExpectBox(QStringLiteral("Failed to create toolbar to view the archive"), QMessageBox::NoIcon);
    Hooks().ExpectBox(QStringLiteral("Failed to create toolbar with a summary table"), QMessageBox::NoIcon);
    Hooks().ExpectBox(QStringLiteral("Failed to create toolbar for report management"), QMessageBox::NoIcon);
    auto pane = MakePane(std::move(makers));

    EXPECT_EQ(nullptr, pane->ArchiveToolbar());
    // The graph view still starts at 90 even though there is no archive toolbar, and it runs down
    // to 700 because there is no strip.
    EXPECT_EQ(QRect(0, 90, 1000, 610), Rect(pane->GraphView()));
    EXPECT_EQ((std::vector<int>{316}), Shown(*pane));
    EXPECT_EQ(pane->ReportView(), pane->ShowReport());
    EXPECT_EQ((std::vector<int>{189}), Shown(*pane));
}

TEST_F(SwitchPaneTest, LanguageChangeRemakesOnlyTheArchiveToolbarAndKeepsTheLoadedViews)
{
    int made = 0;
    auto pane = MakePane(AllFakes(&made));
    // Seven makers are called, once each.
    ASSERT_EQ(7, made);
    const CArchivePeriodValues period{QDate(2026, 3, 1), QTime(8, 30), QDate(2026, 3, 2), QTime(17, 45, 10)};
    static_cast<FakeChild*>(pane->ArchiveToolbar())->SetPeriodValues(period);
    CGraphicView* graph = pane->GraphView();
    // A channel with one point, loaded inside a period, lets the test check that the graph's data
    // survives the remake.
    const int channel = graph->Graph().addChannel(QStringLiteral("T"), true);
    pane->BeginPeriod(1'700'000'000, 1'700'003'600);
    graph->Graph().addNextPoint(channel, 1.0f, 1'700'000'100);
    pane->EndPeriod();
    pane->ShowTable();
    // The QPointer turns null once the old toolbar is deleted.
    QPointer<QWidget> oldArchiveToolbar = pane->ArchiveToolbar();
    std::vector<QWidget*> kept{pane->SummaryStrip(), pane->ReportToolbar(), graph, pane->TableView(),
                               pane->DeviceLogView(), pane->ReportView()};

    // Refused while the program is busy: the load that made it busy still feeds the same toolbar.
    {
        // While the guard lives, the program counts as busy. RecreateViews refuses, makes nothing
        // and logs one warning.
        const CBusyState::Guard busy;
        EXPECT_FALSE(pane->RecreateViews());
    }
    EXPECT_EQ(7, made);
    EXPECT_EQ(oldArchiveToolbar, pane->ArchiveToolbar());
    EXPECT_EQ(1u, CountLog(L"WARNING"));

    // Only the archive toolbar is made again, so the counter goes from 7 to 8. The new toolbar
    // gets the old one's period values. All other children stay the same objects with their data,
    // mode, visibility and geometry.
    ASSERT_TRUE(pane->RecreateViews());
    EXPECT_EQ(8, made);
    EXPECT_TRUE(oldArchiveToolbar.isNull());
    EXPECT_EQ(period, static_cast<FakeChild*>(pane->ArchiveToolbar())->PeriodValues());
    EXPECT_EQ(kept, (std::vector<QWidget*>{pane->SummaryStrip(), pane->ReportToolbar(), pane->GraphView(),
                                           pane->TableView(), pane->DeviceLogView(), pane->ReportView()}));
    EXPECT_EQ(1, graph->Graph().getChannelsCount());
    EXPECT_EQ(1'700'000'100, graph->Graph().getStartDataTime()) << "the loaded points stay";
    EXPECT_EQ(3600, graph->ShowInterval());
    EXPECT_EQ(CSwitchPane::kTableMode, pane->CurrentMode());
    EXPECT_EQ((std::vector<int>{324, 192, 302}), Shown(*pane));
    EXPECT_EQ(QRect(0, 0, 1000, 90), Rect(pane->ArchiveToolbar()));
    EXPECT_EQ(QRect(0, 90, 1000, 500), Rect(pane->TableView()));
}

// Reproduces a period load whose views and summary strip kept showing the load before it while the load's first read
// waited on the window's thread, which paints nothing meanwhile: the period start paints the shown children, emptied,
// before it returns.
TEST_F(SwitchPaneTest, ThePeriodStartPaintsTheShownChildrenBeforeItReturns)
{
    auto pane = MakePane(AllFakes());
    // The table mode makes the strip and the table the shown children.
    ASSERT_NE(nullptr, pane->ShowTable());
    // An unexposed window does not receive paint events, so the count would prove nothing without
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    pane->BeginPeriod(1000, 4600);
    for (QWidget* shown : {pane->SummaryStrip(), pane->TableView()}) {
        // A paint count above the one saved at the child's BeginPeriod shows that the child was
        // painted after it was emptied. The test runs no event loop, so that paint happened before
        // the pane's BeginPeriod returned.
        const auto& child = dynamic_cast<const FakeChild&>(*shown);
        EXPECT_GT(child.paints, child.paintsAtBegin) << shown->objectName().toStdString();
    }
}
