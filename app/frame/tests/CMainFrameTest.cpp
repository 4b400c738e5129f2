/*
 * Tests of the main frame on a running application object. MainFrameTest starts the application on
 * the fixture's database and makes the frame, or a subclass, at 1280 × 800. It then records in
 * m_hints every update-hint number the current document emits. Label, logger and link rows go
 * straight into the database through helpers, and the document's lists are read back to see what a
 * load brought. Menus, file dialogs, print set-ups and message boxes are answered by the fixture's
 * Hooks script, and login and password dialogs by CDialogOpeners. Both must be set up before the
 * action that opens them.
 */
#include "app/shell/CBusyState.h"
#include "app/shell/CDialogOpeners.h"
#include "app/frame/CFrameIcons.h"
#include "app/frame/CMainFrame.h"
#include "app/shell/CPrintSetup.h"
#include "app/frame/COutputWnd.h"
#include "database/CDBDeviceLabelDescr.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CUserInterface.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "foundation/MD5Tool.h"
#include "foundation/ResourceStrings.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/emulator/CEmuSettingsLogger.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Resource text by id, as a QString for comparison with widget texts.
QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

// A frame whose read of the labels fails as a failed query does: an error line, then false.
class CFailingLabelsFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;

protected:
    // Fails the way a failed query does: one program-log line at level 3, then false. This drives
    // LoadDatabaseContent's path for a failed label read.
    bool ReadLabels(CDBLabelDescrList&) override
    {
        CUserInterface::Application().GetProgramLog()->Log(3, L"The label query failed");
        return false;
    }
};

// The application object started on the fixture's embedded database, with the main frame as its status view.
class MainFrameTest : public CApplicationFixture
{
protected:
    ~MainFrameTest() override
    {
        // The frame goes first, while the application it was made on still runs. StopApplication
        // runs only if StartFrame started it.
        m_frame.reset();
        if (m_started)
            StopApplication();
    }

    // The template lets a test run a subclass such as CFailingLabelsFrame; callers see it as a
    // CMainFrame.
    template <typename Frame = CMainFrame>
    CMainFrame& StartFrame()
    {
        StartApplication();
        m_started = true;
        m_frame = std::make_unique<Frame>(App());
        m_frame->resize(1280, 800);
        m_frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        // The frame is the connection's context, so the recording stops when that frame is
        // destroyed. ReopenFrame makes no such connection, so hints sent after a reopen are not
        // recorded.
        QObject::connect(App().GetCurrentDocument(), &CKelvaroDoc::UpdateHint, m_frame.get(),
                         [this](const CUpdateHint& hint) { m_hints.push_back(hint.Number()); });
        return *m_frame;
    }

    CMainFrame& Frame() { return *m_frame; }
    void DestroyFrame() { m_frame.reset(); }
    // A new frame on the running application, as at the program's next start.
    CMainFrame& ReopenFrame()
    {
        // The old frame is destroyed before the new one is made, as at a real restart. The layout
        // test relies on this for the new frame to get back the old one's panes and size.
        m_frame.reset();
        m_frame = std::make_unique<CMainFrame>(App());
        m_frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        return *m_frame;
    }
    // Lines of the application's program log file holding `part`.
    std::size_t FileLog(const std::wstring& part) const
    {
        // Counts matching lines in the log file, not in the Output pane. A line dropped by a
        // closed frame still counts.
        return CountLogFile(QString::fromStdWString(part).toStdString());
    }
    CKelvaroDoc& Doc() { return *App().GetCurrentDocument(); }
    CdbLoggers& Db() { return *App().GetDatabase(); }

    // Labels "A" and "B"; loggers "0001" and "0002"; "0001" linked to "A", then to "B".
    void AddRows()
    {
        const std::int32_t a = Db().AddLabel(CDBLabelDescr(0, L"A"));
        const std::int32_t b = Db().AddLabel(CDBLabelDescr(0, L"B"));
        // AddLabel returns 0 when the row was not added.
        ASSERT_TRUE(a != 0 && b != 0);
        AddDevicesAndLinks(a, b);
    }

    // Loggers "0001" and "0002"; "0001" linked to label `a`, then to label `b`.
    void AddDevicesAndLinks(std::int32_t a, std::int32_t b)
    {
        CDBDeviceDescr device;
        // "0002" is added before "0001", so it has the lower id.
        device.m_serialNo = L"0002";
        const std::int32_t second = Db().AddDevice(device);
        device.m_serialNo = L"0001";
        const std::int32_t first = Db().AddDevice(device);
        ASSERT_TRUE(first != 0 && second != 0);
        for (std::int32_t label : {a, b}) {
            CDBDeviceLabelDescr link;
            link.m_deviceId = first;
            link.m_labelId = label;
            link.m_isActive = 1;
            // Both links are active and begin at the same time. The load test expects the logger
            // to show "A", the label of the link added first.
            link.m_beginTime = 1'700'000'000;
            ASSERT_NE(0, Db().AddDeviceLabel(link));
        }
    }

    std::vector<std::wstring> LabelTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& label : Doc().GetLabels())
            texts.push_back(label->m_label);
        return texts;
    }

    std::vector<std::wstring> SerialNumbers()
    {
        std::vector<std::wstring> numbers;
        for (const auto& device : Doc().GetDevices())
            numbers.push_back(device->m_serialNo);
        return numbers;
    }

    // The load test and the double-click test expect their reload to empty this list of connected
    // devices.
    void AddConnectedLogger() { Doc().AddConnected(std::make_unique<CDetectedDevice>(), true); }

    // Opens the Output list's context menu; the script answers it.
    void OutputMenu()
    {
        COutputList& list = Frame().OutputPane().List();
        // The context menu event goes straight to the viewport, at (5, 5) and its global position.
        // Whatever the script answers has been done when sendEvent returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list.viewport(), &event);
    }

    // Hint numbers in the order the document sent them; tests clear it before the step they
    // examine.
    std::vector<std::uint32_t> m_hints;

private:
    bool m_started = false;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameTest, InitialLayoutHasTheLoggerPanesTabbedLeftAndTheOutputHidden)
{
    CMainFrame& frame = StartFrame();

    EXPECT_EQ(Qt::LeftDockWidgetArea, frame.dockWidgetArea(&frame.SerialNoPane()));
    EXPECT_EQ(QList<QDockWidget*>{&frame.LabelPane()}, frame.tabifiedDockWidgets(&frame.SerialNoPane()));
    EXPECT_EQ(Qt::BottomDockWidgetArea, frame.dockWidgetArea(&frame.OutputPane()));
    EXPECT_FALSE(frame.OutputPane().isVisible());
    EXPECT_EQ(QStringLiteral("Data Loggers View"), frame.SerialNoPane().windowTitle());
    EXPECT_EQ(QStringLiteral("Labels View"), frame.LabelPane().windowTitle());
    EXPECT_EQ(QStringLiteral("Output"), frame.OutputPane().windowTitle());
    EXPECT_EQ(QStringLiteral("Standard"), frame.StandardToolBar().windowTitle());
    EXPECT_EQ(QStringLiteral("Application Log"), frame.OutputPane().Tabs().tabText(0));

    // The toolbar's order.
    std::vector<int> buttons;
    // Separators are recorded as 0 and the other buttons by the command number in their data, so
    // both order and grouping are compared.
    for (QAction* action : frame.StandardToolBar().actions())
        buttons.push_back(action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ((std::vector<int>{57607, 0, 32773, 32774, 0, 32779, 32788, 0, 32789, 32790, 32791, 32794, 0, 57664}),
              buttons);

    // The menu bar's popups, the fourth the connected-devices menu holding only the search.
    QStringList menus;
    for (QAction* action : frame.menuBar()->actions())
        menus << action->text();
    EXPECT_EQ((QStringList{"&File", "&User", "&View", "Connected devices", "&Tools", "&Settings", "&Help"}), menus);
    ASSERT_EQ(1, frame.ConnectedDevicesMenu().actions().size());
    EXPECT_EQ(32779, frame.ConnectedDevicesMenu().actions().front()->data().toInt());

    // Status panes: the frame started before the connection was shown, so disconnected until refreshed.
    EXPECT_EQ(QStringLiteral("You are not logged in."), frame.StatusPane(2).text());
    EXPECT_EQ(QStringLiteral("You are not logged in."), frame.StatusPane(2).toolTip());
    EXPECT_FALSE(frame.StatusPane(3).property("connected").toBool());
    EXPECT_EQ(QStringLiteral("There are no connected devices"), frame.StatusPane(4).toolTip());
    EXPECT_FALSE(frame.ProgressBar().isEnabled());
    // The connection and logger panes can also be found by the numbers 312 and 315.
    EXPECT_EQ(&frame.StatusPane(3), FindByNumber<QLabel>(frame, 312));
    EXPECT_EQ(&frame.StatusPane(4), FindByNumber<QLabel>(frame, 315));
    frame.RefreshStatusBar();
    EXPECT_TRUE(frame.StatusPane(3).property("connected").toBool());
    EXPECT_EQ(QString::fromStdWString(FormatResourceString(40291, L"", DatabasePath().wstring())),
              frame.StatusPane(3).toolTip());
    EXPECT_EQ(QStringLiteral("Ready"), frame.StatusPane(0).text());

    // Logged in: logout and change password follow.
    EXPECT_FALSE(FindAction(frame, 32774)->isEnabled());
    EXPECT_FALSE(FindAction(frame, 32777)->isEnabled());
    ASSERT_TRUE(LogInAs(L"root"));
    EXPECT_TRUE(FindAction(frame, 32774)->isEnabled());
    EXPECT_TRUE(FindAction(frame, 32777)->isEnabled());
    EXPECT_FALSE(FindAction(frame, 32773)->isEnabled());
    EXPECT_EQ(QStringLiteral("You are logged in as 'root'"), frame.StatusPane(2).text());
    EXPECT_EQ(QStringLiteral("root"), frame.StatusPane(2).toolTip());

    ExpectNoMissingTexts(frame);
    Screenshot(frame, QStringLiteral("app/main-frame"));
    EXPECT_TRUE(TextsFit(frame));
    frame.OutputPane().show();
    frame.OnLogLine(L"A line of the program log");
    Screenshot(frame, QStringLiteral("app/main-frame-with-output"));
    EXPECT_TRUE(TextsFit(frame));
}

TEST(FrameIconsTest, EveryStatusAndCommandPictureIsBuiltInWithAlpha)
{
    // Every status picture must be 16 × 16 with an alpha channel. Every command in the list must
    // have an icon, and an unknown number such as 12345 gets a null icon.
    for (FrameStatusIcon icon : {FrameStatusIcon::Disconnected, FrameStatusIcon::Connected, FrameStatusIcon::NoLogger,
                                 FrameStatusIcon::OneLogger, FrameStatusIcon::SeveralLoggers}) {
        const QPixmap pixmap = FrameStatusPixmap(icon);
        EXPECT_EQ(QSize(16, 16), pixmap.size()) << static_cast<int>(icon);
        EXPECT_TRUE(pixmap.hasAlphaChannel()) << static_cast<int>(icon);
    }
    for (int command :
         {57607, 32773, 32774, 32779, 32788, 32789, 32790, 32791, 32794, 57664, 133, 134, 149, 346, 347, 348, 351}) {
        const QPixmap pixmap = FrameCommandIcon(command).pixmap(16, 16);
        EXPECT_FALSE(pixmap.isNull()) << command;
        EXPECT_TRUE(pixmap.hasAlphaChannel()) << command;
    }
    EXPECT_TRUE(FrameCommandIcon(12345).isNull());
}

TEST_F(MainFrameTest, ClosedWindowsLayoutComesBackAndAnUnreadableOneIsIgnored)
{
    StartFrame();
    Frame().OutputPane().show();
    Frame().resize(1100, 720);
    // Closing the frame keeps the Output pane's visibility and the window size for the next frame.
    Frame().close();

    CMainFrame& reopened = ReopenFrame();
    EXPECT_TRUE(reopened.OutputPane().isVisible());
    EXPECT_EQ(QSize(1100, 720), reopened.size());

    // Unreadable data is written under the frame's two settings keys, in the settings store named
    // by resources 57348 and 57344. The next frame must ignore both and start from its initial
    // layout: Output hidden, and pane "134" tabbed with pane "133".
    QSettings(Text(57348), Text(57344)).setValue(QStringLiteral("MainFrameLayout"), QByteArray("not a layout"));
    QSettings(Text(57348), Text(57344)).setValue(QStringLiteral("MainFrameGeometry"), QByteArray("\x01\x02"));
    CMainFrame& fresh = ReopenFrame();
    EXPECT_FALSE(fresh.OutputPane().isVisible());
    const auto docks = fresh.tabifiedDockWidgets(fresh.findChild<QDockWidget*>(QStringLiteral("133")));
    ASSERT_EQ(1u, docks.size());
    EXPECT_EQ(QStringLiteral("134"), docks.front()->objectName());
}

TEST_F(MainFrameTest, LogLinesAreTrimmedIntoPaneZeroAndTheOutputPane)
{
    CMainFrame& frame = StartFrame();
    // The leading CR LF and blanks and the trailing tab are trimmed before the line reaches pane 0
    // and the Output list.
    frame.OnLogLine(L"\r\n  Start of test \t");
    EXPECT_EQ(QStringLiteral("Start of test"), frame.StatusPane(0).text());
    COutputList& list = frame.OutputPane().List();
    ASSERT_GT(list.count(), 0);
    EXPECT_EQ(QStringLiteral("Start of test"), list.item(list.count() - 1)->text());

    // A line the program log writes on another thread arrives the same way, its blanks gone.
    std::thread writer([this] { App().GetProgramLog()->Log(1, L"From a worker \t\r\n"); });
    writer.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.StatusPane(0).text().endsWith(QStringLiteral("From a worker")));
    EXPECT_EQ(frame.StatusPane(0).text(), list.item(list.count() - 1)->text());

    // A text of several lines (a failed connection's box) shows its first line in the status bar, which has room for
    // one, and whole in the Output pane.
    frame.OnLogLine(L"Can not connect \r\nThe reason.\nWhere to change it.\n");
    EXPECT_EQ(QStringLiteral("Can not connect"), frame.StatusPane(0).text());
    EXPECT_EQ(QStringLiteral("Can not connect \r\nThe reason.\nWhere to change it."), list.item(list.count() - 1)->text());
}

TEST_F(MainFrameTest, LineForwardedAfterTheFrameIsGoneIsDropped)
{
    StartFrame();
    std::thread writer([this] { App().GetProgramLog()->Log(1, L"Written while the window closes"); });
    writer.join();
    // The line is queued; the frame goes before it is delivered.
    DestroyFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(1u, FileLog(L"Written while the window closes"));
}

TEST_F(MainFrameTest, OutputPaneKeepsTheLast300LinesWithTheNewestInView)
{
    CMainFrame& frame = StartFrame();
    frame.OutputPane().show();
    COutputList& list = frame.OutputPane().List();
    list.clear();
    for (int i = 0; i < 350; ++i)
        list.AddLine(QStringLiteral("line %1").arg(i));
    QCoreApplication::processEvents();
    ASSERT_EQ(300, list.count());
    EXPECT_EQ(QStringLiteral("line 50"), list.item(0)->text());
    EXPECT_EQ(QStringLiteral("line 349"), list.item(299)->text());
    // The newest line is current and scrolled into view, but not selected, so a later copy takes
    // only what the user selected.
    EXPECT_EQ(list.item(299), list.currentItem());
    EXPECT_TRUE(list.selectedItems().isEmpty());
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualItemRect(list.item(299))));

    // The horizontal scroll bar covers a long line added after many short ones.
    const QString longLine(400, QLatin1Char('W'));
    // HorizontalExtent grows to the widest line's width, so the scroll bar gets a range even after
    // hundreds of short lines.
    list.AddLine(longLine);
    QCoreApplication::processEvents();
    EXPECT_GE(list.HorizontalExtent(), list.fontMetrics().horizontalAdvance(longLine));
    EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
}

TEST_F(MainFrameTest, OutputMenuCopiesClearsAndHides)
{
    CMainFrame& frame = StartFrame();
    frame.OutputPane().show();
    COutputList& list = frame.OutputPane().List();
    list.clear();
    for (const char* text : {"first", "second", "third"})
        list.AddLine(QString::fromLatin1(text));

    // Only items 0 and 2 are selected; Copy joins their texts with '\n' in list order.
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    Hooks().ExpectMenu(COutputList::kCommandCopy);
    OutputMenu();
    EXPECT_EQ(QStringLiteral("first\nthird"), QApplication::clipboard()->text());
    ASSERT_EQ(1u, Hooks().Menus().size());
    // The menu is recorded under the number "186", with the three entries "Copy", "Clear" and
    // "Hide".
    EXPECT_EQ(QStringLiteral("186"), Hooks().Menus()[0].number);
    EXPECT_EQ((QStringList{"Copy", "Clear", "Hide"}), Hooks().Menus()[0].texts);

    Hooks().ExpectMenu(COutputList::kCommandClear);
    OutputMenu();
    EXPECT_EQ(0, list.count());
    // The list still takes lines after a Clear.
    list.AddLine(QStringLiteral("after the clear"));
    ASSERT_EQ(1, list.count());
    EXPECT_EQ(QStringLiteral("after the clear"), list.item(0)->text());

    Hooks().ExpectMenu(COutputList::kCommandHide);
    OutputMenu();
    EXPECT_FALSE(frame.OutputPane().isVisible());

    // The View menu's pane list brings it back.
    auto* paneList = FindByNumber<QMenu>(frame, CMainFrame::kCommandPaneList);
    ASSERT_NE(nullptr, paneList);
    // The pane list fills its entries when it is about to show, so the signal has to be emitted
    // before its actions are read.
    emit paneList->aboutToShow();
    QAction* outputEntry = nullptr;
    for (QAction* action : paneList->actions()) {
        if (action->text() == QStringLiteral("Output"))
            outputEntry = action;
    }
    ASSERT_NE(nullptr, outputEntry);
    EXPECT_EQ(4, paneList->actions().size()) << "the toolbar and the three panes";
    outputEntry->trigger();
    EXPECT_TRUE(frame.OutputPane().isVisible());
}

TEST_F(MainFrameTest, DatabaseContentLoadsInDescendingOrderWithTheFirstLinksLabel)
{
    CMainFrame& frame = StartFrame();
    AddRows();
    AddConnectedLogger();
    // The hints of the set-up steps are cleared, so only those of the load are checked.
    m_hints.clear();

    // Labels come back as "B", "A" and loggers as "0002", "0001". The connected devices are
    // emptied, and the first and last two hint numbers sent are fixed.
    frame.LoadDatabaseContent();
    EXPECT_EQ((std::vector<std::wstring>{L"B", L"A"}), LabelTexts());
    EXPECT_EQ((std::vector<std::wstring>{L"0002", L"0001"}), SerialNumbers());
    // back() is "0001", the logger with the two links. Its label is "A", the first link's label,
    // although "B" was linked later. The label points back at the device, and "0002" has no label.
    const CDevice* first = Doc().GetDevices().back().get();
    ASSERT_NE(nullptr, first->m_labelLink);
    EXPECT_EQ(L"A", first->m_labelLink->m_label);
    EXPECT_EQ(first, first->m_labelLink->m_deviceLink);
    EXPECT_EQ(nullptr, Doc().GetDevices().front()->m_labelLink);
    EXPECT_TRUE(Doc().GetConnected().empty());
    EXPECT_EQ(std::uint32_t{10110}, m_hints.front());
    EXPECT_EQ(std::uint32_t{10000}, m_hints[m_hints.size() - 2]);
    EXPECT_EQ(std::uint32_t{10001}, m_hints.back());

    // A second load replaces what the first brought.
    frame.LoadDatabaseContent();
    EXPECT_EQ(2u, Doc().GetLabels().size());
    EXPECT_EQ(2u, Doc().GetDevices().size());
}

TEST_F(MainFrameTest, FailedLabelReadStillLoadsTheLoggersAfterOneBox)
{
    CMainFrame& frame = StartFrame<CFailingLabelsFrame>();
    AddRows();

    // Exactly one critical box with resource text 45050. The loggers still load, without labels.
    // The box text goes once into the log file, and the database-error reporter's line (45005)
    // appears at least once.
    Hooks().ExpectBox(Text(45050), QMessageBox::Critical);
    frame.LoadDatabaseContent();
    EXPECT_TRUE(Doc().GetLabels().empty());
    EXPECT_EQ((std::vector<std::wstring>{L"0002", L"0001"}), SerialNumbers());
    for (const auto& device : Doc().GetDevices())
        EXPECT_EQ(nullptr, device->m_labelLink);
    EXPECT_EQ(1u, Hooks().Boxes().size());
    EXPECT_EQ(1u, FileLog(LoadResourceString(45050)));
    EXPECT_GE(FileLog(LoadResourceString(45005)), 1u) << "the database-error reporter ran";
}

TEST_F(MainFrameTest, DatabasePaneDoubleClickReconnectsAndReloads)
{
    CMainFrame& frame = StartFrame();
    AddRows();
    AddConnectedLogger();
    // RefreshStatusBar brings pane 4 to one connected logger, so the reload can be seen to drop it
    // to 0.
    frame.RefreshStatusBar();
    EXPECT_EQ(1, frame.StatusPane(4).property("loggers").toInt());
    m_hints.clear();

    // Double-clicking the database pane reconnects and reloads: labels come back, the connected
    // list empties, hint 10110 is among those sent and pane 4 counts 0 loggers.
    QTest::mouseDClick(&frame.StatusPane(3), Qt::LeftButton);
    EXPECT_EQ((std::vector<std::wstring>{L"B", L"A"}), LabelTexts());
    EXPECT_EQ(2u, Doc().GetDevices().size());
    EXPECT_TRUE(Doc().GetConnected().empty());
    EXPECT_NE(m_hints.end(), std::find(m_hints.begin(), m_hints.end(), 10110u));
    EXPECT_EQ(0, frame.StatusPane(4).property("loggers").toInt());
    EXPECT_TRUE(frame.StatusPane(3).property("connected").toBool());

    // Unreachable: one box, nothing reloaded.
    const std::string unreachable = (ProgramFolder() / "missing" / "folder" / "Kelvaro.fdb").string();
    // The settings now name a database file in a folder that does not exist, with no server. A
    // double-click must show one critical box and leave the loaded loggers alone. The box text is
    // three resource texts joined by newlines.
    WriteSettings("[MainDB]\nserver=\ndatabase=" + unreachable + "\n");
    const std::size_t devices = Doc().GetDevices().size();
    const std::wstring wideUnreachable = QString::fromStdString(unreachable).toStdWString();
    Hooks().ExpectBox(QString::fromStdWString(FormatResourceString(45012, L"", wideUnreachable) + L"\n"
                                              + FormatResourceString(46633, wideUnreachable) + L"\n"
                                              + LoadResourceString(46638)),
                      QMessageBox::Critical);
    QTest::mouseDClick(&frame.StatusPane(3), Qt::LeftButton);
    EXPECT_EQ(1u, Hooks().Boxes().size());
    EXPECT_EQ(devices, Doc().GetDevices().size());
    EXPECT_FALSE(frame.StatusPane(3).property("connected").toBool());
}

TEST_F(MainFrameTest, ViewMenuMarksTheShownModeAndChoosingItAgainChangesNothing)
{
    CMainFrame& frame = StartFrame();
    QSignalSpy changes(&frame, &CMainFrame::ViewModeChanged);
    const int commands[] = {32789, 32790, 32791, 32794};
    auto checked = [&] {
        std::vector<int> marked;
        for (int command : commands) {
            if (FindAction(frame, command)->isChecked())
                marked.push_back(command);
        }
        return marked;
    };
    // Graph mode (32789) is the starting mode, and the only one marked.
    EXPECT_EQ(std::vector<int>{32789}, checked());
    EXPECT_EQ(CMainFrame::ModeGraph, frame.GetViewMode());

    FindAction(frame, 32790)->trigger();
    EXPECT_EQ(CMainFrame::ModeTable, frame.GetViewMode());
    EXPECT_EQ(std::vector<int>{32790}, checked());
    EXPECT_EQ(1, changes.count());

    // Choosing the marked mode again changes neither the marks nor the mode, and sends no second
    // ViewModeChanged.
    FindAction(frame, 32790)->trigger();
    EXPECT_EQ(std::vector<int>{32790}, checked());
    EXPECT_EQ(1, changes.count());

    FindAction(frame, 32794)->trigger();
    EXPECT_EQ(CMainFrame::ModeReport, frame.GetViewMode());
    EXPECT_EQ(std::vector<int>{32794}, checked());
    EXPECT_EQ(2, changes.count());
}

TEST_F(MainFrameTest, PrintSetupOfTheFileMenuOpensThePrintSetUpAndKeepsItsChoice)
{
    struct ForgetChoice {
        ~ForgetChoice() { CPrintSetup::Instance().Reset(); }
    } forget;
    CMainFrame& frame = StartFrame();
    QAction* setup = FindAction(frame, CMainFrame::kCommandPrintSetup);
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(QStringLiteral("P&rint Setup..."), setup->text());
    EXPECT_TRUE(setup->isEnabled());

    // The set-up hook picks Letter, landscape, and accepts. The choice is then read back through
    // ApplyTo on a fresh printer, as the next print would get it.
    Hooks().ExpectPrintSetup([](QPrinter& printer) {
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Landscape);
    });
    setup->trigger();
    QPrinter next;
    CPrintSetup::Instance().ApplyTo(next);
    EXPECT_EQ(QPageSize::Letter, next.pageLayout().pageSize().id());
    EXPECT_EQ(QPageLayout::Landscape, next.pageLayout().orientation());
}

TEST_F(MainFrameTest, PasswordChangeConfirmsStoresAndReportsAFailure)
{
    CMainFrame& frame = StartFrame();
    ASSERT_TRUE(LogInAs(L"root"));
    const std::int32_t rootId = App().GetCurrentUser()->m_id;
    int changeDialogs = 0;
    // A 32-hex-digit password code that the change-password opener writes into the request, as the
    // real dialog would.
    std::wstring newCode = L"0123456789abcdef0123456789abcdef";
    CDialogOpeners::Install(ShellDialog::ChangePassword, [&](const DialogRequest& request) {
        ++changeDialogs;
        *request.passwordCode = newCode;
        return int(QDialog::Accepted);
    });

    // Cancel at the confirmation ends it.
    CDialogOpeners::Install(ShellDialog::ConfirmLogin, [](const DialogRequest&) { return int(QDialog::Rejected); });
    FindAction(frame, 32777)->trigger();
    EXPECT_EQ(0, changeDialogs);
    EXPECT_TRUE(Hooks().Boxes().empty());

    // Success.
    CDialogOpeners::Install(ShellDialog::ConfirmLogin, [&](const DialogRequest& request) {
        EXPECT_EQ(rootId, request.user->m_id);
        return int(QDialog::Accepted);
    });
    Hooks().ExpectBox(QStringLiteral("Password successfully changed"), QMessageBox::Information);
    FindAction(frame, 32777)->trigger();
    EXPECT_EQ(1, changeDialogs);
    int result = -1;
    CDBUserDescr root = *App().GetCurrentUser();
    // The new code is now stored: CheckUserPassword accepts it for root, with result 0.
    ASSERT_TRUE(Db().CheckUserPassword(root, newCode, result));
    EXPECT_EQ(0, result);

    // The user's row deleted while the dialog was open.
    newCode = L"fedcba9876543210fedcba9876543210";
    // The opener deletes root's privilege rows and then the user row while the dialog is open. The
    // store that follows finds no user.
    CDialogOpeners::Install(ShellDialog::ChangePassword, [&](const DialogRequest& request) {
        EXPECT_TRUE(Db().ExecuteSql(L"delete from PRIVILEGIES where USERID = " + std::to_wstring(rootId), true));
        EXPECT_TRUE(Db().ExecuteSql(L"delete from USERS where ID = " + std::to_wstring(rootId), true));
        *request.passwordCode = newCode;
        return int(QDialog::Accepted);
    });
    const std::size_t reportsBefore = FileLog(LoadResourceString(45005));
    Hooks().ExpectBox(QStringLiteral("When changing password for user 'root' error occurred. Password is not changed."),
                      QMessageBox::Critical);
    FindAction(frame, 32777)->trigger();
    EXPECT_EQ(1u, FileLog(FormatResourceString(45060, L"root")));
    EXPECT_EQ(reportsBefore + 1, FileLog(LoadResourceString(45005)));
    // Removes the installed openers so later tests open the usual dialogs.
    CDialogOpeners::Clear();
}

TEST_F(MainFrameTest, ReappliedLanguageKeepsTheStatesAndTellsTheViews)
{
    CMainFrame& frame = StartFrame();
    frame.RefreshStatusBar();
    ASSERT_TRUE(LogInAs(L"root"));
    AddConnectedLogger();
    AddConnectedLogger();
    frame.OnLogLine(L"Something else");
    QCoreApplication::processEvents();
    m_hints.clear();

    // A QPointer to the old File menu. It turns null once the rebuild's deferred deletions have
    // run.
    QPointer<QMenu> oldFileMenu = frame.menuBar()->actions().front()->menu();
    frame.ApplyLanguage();
    // Runs the deferred deletes at once; without this, the replaced menus would still exist and
    // the pointer would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldFileMenu.isNull()) << "the menus a rebuild replaced are gone";
    // After the rebuild the states survive: logged in as root, connected, two loggers and "Ready".
    // The only hint sent is 10002.
    EXPECT_EQ(7, frame.menuBar()->actions().size());
    EXPECT_EQ(QStringLiteral("&File"), frame.menuBar()->actions().front()->text());
    EXPECT_EQ(QStringLiteral("Application Log"), frame.OutputPane().Tabs().tabText(0));
    EXPECT_EQ(QStringLiteral("Labels View"), frame.LabelPane().windowTitle());
    EXPECT_EQ(QStringLiteral("You are logged in as 'root'"), frame.StatusPane(2).text());
    EXPECT_TRUE(frame.StatusPane(3).property("connected").toBool());
    EXPECT_EQ(2, frame.StatusPane(4).property("loggers").toInt());
    EXPECT_EQ(Text(40282), frame.StatusPane(4).toolTip());
    EXPECT_EQ(QStringLiteral("Ready"), frame.StatusPane(0).text());
    EXPECT_EQ(std::vector<std::uint32_t>{10002}, m_hints);
    // Commands survive the rebuild with their numbers.
    EXPECT_NE(nullptr, FindAction(frame, 32775));
    ASSERT_NE(nullptr, FindAction(frame, CMainFrame::kCommandFirstLanguage));
    EXPECT_TRUE(FindAction(frame, CMainFrame::kCommandFirstLanguage)->isChecked());
    ExpectNoMissingTexts(frame);

    // The language menu's entry re-applies it too; an id beyond the list does nothing.
    m_hints.clear();
    // A language id beyond the list does nothing and sends no hint. Triggering the first
    // language's entry re-applies it and sends 10002 again.
    frame.OnLanguage(CMainFrame::kCommandFirstLanguage + 5);
    EXPECT_TRUE(m_hints.empty());
    FindAction(frame, CMainFrame::kCommandFirstLanguage)->trigger();
    EXPECT_EQ(std::vector<std::uint32_t>{10002}, m_hints);
}

TEST_F(MainFrameTest, ChangingCommandsAreRefusedWhileAnExchangeWaits)
{
    using namespace exchange_test;
    using namespace settings_test;
    // The emulated logger answers at address 7 on the emulated line.
    constexpr std::uint8_t kAddress = 7;

    CMainFrame& frame = StartFrame();
    ASSERT_TRUE(LogInAs(L"root"));
    AddRows();
    frame.LoadDatabaseContent();
    frame.RefreshStatusBar();

    EmulatedLine line;
    SettingsImage built = BuildImage(1, 1, 3);
    auto logger = std::make_unique<CEmuSettingsLogger>(kAddress, Identity("EMULOGGER", "1.00", 1), 0, 0x0400, 0x10,
                                                       built.bytes);
    // The restore command answers once the commands have been tried during the wait, within its time-out.
    std::promise<void> answer;
    // The restore command waits up to 4 s on the shared future before answering. The test sets the
    // promise after trying the commands, so the wait normally ends sooner. If the tries never run,
    // the hold ends by itself after 4 s.
    logger->SetCommandHold(CEmuSettingsLogger::kRestoreCommand,
                           [answered = answer.get_future().share()] { answered.wait_for(std::chrono::seconds(4)); });
    line.emulator.AddDevice(std::move(logger));
    auto device = MakeDevice(line.Path(), kAddress);
    device->SetSerialNumber(L"SN-5");
    CDeviceExchangeService service;
    // Reads the emulated logger's settings before the restore that is examined.
    ASSERT_TRUE(service.ReadSettings(*device));

    QAction* database = FindAction(frame, CMainFrame::kCommandDatabase);
    QAction* indicator = FindAction(frame, CMainFrame::kCommandDatabaseIndicator);
    QAction* language = FindAction(frame, CMainFrame::kCommandFirstLanguage);
    ASSERT_TRUE(database && indicator && language);
    struct During {
        bool databaseEnabled = true;
        bool indicatorEnabled = true;
        bool languageEnabled = true;
        std::size_t devices = 0;
    } during;
    m_hints.clear();
    // BusyChanged(true) marks the start of the wait. singleShot(0) runs the tries from the event
    // loop, so they happen while RestoreDefaults is still waiting for its answer.
    QObject::connect(&CBusyState::Instance(), &CBusyState::BusyChanged, &frame, [&](bool busy) {
        if (!busy)
            return;
        QTimer::singleShot(0, &frame, [&] {
            during.databaseEnabled = database->isEnabled();
            during.indicatorEnabled = indicator->isEnabled();
            during.languageEnabled = language->isEnabled();
            // Reached by their handlers all the same: each refuses.
            database->trigger();
            indicator->trigger();
            language->trigger();
            frame.OnDatabaseIndicator();
            frame.OnLanguage(CMainFrame::kCommandFirstLanguage);
            frame.LoadDatabaseContent();
            QTest::mouseDClick(&frame.StatusPane(3), Qt::LeftButton);
            during.devices = Doc().GetDevices().size();
            answer.set_value();
        });
    });
    // The box the finished restore shows; RestoreDefaults returns only after it.
    Hooks().ExpectBox(QStringLiteral("Task 'Restore default settings' completed successfully."),
                      QMessageBox::Information);
    EXPECT_TRUE(service.RestoreDefaults(*device));

    EXPECT_FALSE(during.databaseEnabled);
    EXPECT_FALSE(during.indicatorEnabled);
    EXPECT_FALSE(during.languageEnabled);
    EXPECT_EQ(2u, during.devices);
    EXPECT_TRUE(m_hints.empty()) << "no reload and no language change during the wait";
    EXPECT_EQ(2u, Doc().GetDevices().size());
    // Once the wait ends, the three commands are enabled again. The refusals leave at least three
    // "refused" lines in the log file.
    EXPECT_TRUE(database->isEnabled());
    EXPECT_TRUE(indicator->isEnabled());
    EXPECT_TRUE(language->isEnabled());
    EXPECT_GE(FileLog(L"refused"), 3u);
}

}
