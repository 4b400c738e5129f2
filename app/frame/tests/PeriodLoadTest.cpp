// A period of the current logger's archive and events loaded into the views, on the embedded database.
#include "app/shell/CBusyState.h"
#include "app/views/CDeviceLogView.h"
#include "app/shell/CDialogOpeners.h"
#include "app/views/CGraphicView.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/COutputWnd.h"
#include "app/views/CShellGraphWnd.h"
#include "app/frame/CSwitchPane.h"
#include "app/views/CTableView.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/frame/CToolbarReportView.h"
#include "app/frame/CToolbarView.h"
#include "app/grids/MyDgChannelList.h"
#include "app/shell/DisplayDates.h"
#include "app/shell/ShellLocale.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CDBArchRecord.h"
#include "database/CdbAPIBase.h"
#include "database/CdbLoggers.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CLabel.h"
#include "foundation/ResourceStrings.h"
#include "grid/CDGGrid.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every period the tests load is placed relative to this time. The recorded reads show each load
// widened one second earlier, to kFrom - 1, while the requested end stays the slice end.
constexpr CTime kFrom = 1'772'316'000;

// Loads the resource string with that id as a QString, so expectations compare with the same text
// the program shows.
QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

// A line of the program log file as ASCII text.
std::string LogText(const std::wstring& text)
{
    // Converted through QString so the text can be joined to the narrow "WARNING: " prefix and
    // searched for in the log file with CountLogFile.
    return QString::fromStdWString(text).toStdString();
}

// A main frame that records every slice it reads, with what the window showed at that moment, and can fail reads.
class RecordingFrame : public CMainFrame
{
public:
    // One recorded slice read. id is the parameter id for an archive read and the device id for an
    // event read. range is the progress bar's maximum at that moment, and status is status pane
    // 0's text. Both button flags are false when the frame has no archive toolbar.
    struct Read {
        std::int32_t id;
        CTime from;
        CTime to;
        int range;
        QString status;
        bool loadEnabled;
        bool abortEnabled;
    };

    using CMainFrame::CMainFrame;

    // Appended in call order and never cleared by the frame; tests clear them before a load whose
    // reads they count.
    std::vector<Read> archiveReads;
    std::vector<Read> eventReads;
    // Asked before each read, with the reads so far; true makes the read fail.
    std::function<bool(const std::vector<Read>&)> failArchive;
    // The read being asked about is already the vector's back(), since it is recorded before
    // either callback runs. So reads.size() == 1 means the first read.
    std::function<bool(const std::vector<Read>&)> failEvents;
    // Runs before each archive read.
    std::function<void()> beforeArchiveRead;

protected:
    // The read is recorded first, so failed and aborted reads are counted too. Then the hook runs
    // (it may click, post events or repoint the connection), then the failure check. A failed read
    // returns false without calling the base class or filling records.
    bool ReadArchSlice(std::int32_t paramId, CTime from, CTime to, CDBArchRecordList& records) override
    {
        archiveReads.push_back(Record(paramId, from, to));
        // Runs even for reads that failArchive then fails.
        if (beforeArchiveRead)
            beforeArchiveRead();
        if (failArchive && failArchive(archiveReads))
            return false;
        return CMainFrame::ReadArchSlice(paramId, from, to, records);
    }

    // Same order as the archive read, without a before-read hook. Tests that need to act during an
    // event read do so inside failEvents and return false.
    bool ReadEventSlice(std::int32_t deviceId, CTime from, CTime to,
                        CDBRowList<CDBDeviceEventRecord>& events) override
    {
        eventReads.push_back(Record(deviceId, from, to));
        if (failEvents && failEvents(eventReads))
            return false;
        return CMainFrame::ReadEventSlice(deviceId, from, to, events);
    }

private:
    // Snapshots the window before the base read runs, so the recorded state is what the user saw
    // while that slice was being read.
    Read Record(std::int32_t id, CTime from, CTime to)
    {
        CToolbarView* toolbar = ArchiveToolbar();
        return {id,
                from,
                to,
                ProgressBar().maximum(),
                StatusPane(0).text(),
                toolbar != nullptr && toolbar->LoadButton().isEnabled(),
                toolbar != nullptr && toolbar->AbortButton().isEnabled()};
    }
};

// Each test gets a started application and a RecordingFrame that is shown and exposed before the
// test's own code runs.
class PeriodLoadTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        StartApplication();
        m_frame = std::make_unique<RecordingFrame>(App());
        m_frame->resize(1280, 800);
        m_frame->show();
        // The frame must be on screen before tests click its widgets or take screenshots.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // The frame is destroyed here, before the fixture's own teardown.
    void TearDown() override { m_frame.reset(); }

    CdbLoggers& Db() { return *App().GetDatabase(); }
    CKelvaroDoc& Document() { return *App().GetCurrentDocument(); }
    RecordingFrame& Frame() { return *m_frame; }
    CToolbarView& Toolbar() { return *Frame().ArchiveToolbar(); }
    CTableView& Table() { return *qobject_cast<CTableView*>(Frame().SwitchPane().TableView()); }
    CToolbarMinmaxView& Summary() { return *qobject_cast<CToolbarMinmaxView*>(Frame().SwitchPane().SummaryStrip()); }
    CDeviceLogView& DeviceLog() { return *qobject_cast<CDeviceLogView*>(Frame().SwitchPane().DeviceLogView()); }

    // A logger with that many archival parameters (and one that is not archival), logging every 10 s, made
    // current; the archival parameters' ids in m_params.
    CDevice* AddLogger(const std::wstring& serialNo, int archival)
    {
        // EXPECT rather than ASSERT throughout this helper, because gtest's fatal assertions only
        // compile in functions returning void.
        CDBDeviceDescr row(0, 1, serialNo, 0, 1);
        row.m_id = Db().AddDevice(row);
        EXPECT_NE(0, row.m_id);
        // Holds only the current logger's parameters, so m_params[0] is T1, m_params[1] is T2, and
        // so on.
        m_params.clear();
        for (int i = 0; i < archival; ++i) {
            const std::int32_t id =
                Db().AddDevLogic(CDBDevLogicDescr(0, row.m_id, 0, 0, L"T" + std::to_wstring(i + 1), 1, 0), true);
            EXPECT_NE(0, id);
            m_params.push_back(id);
        }
        // Its id is not kept. The report test's three-row channel grid for three archival
        // parameters shows it is not listed there.
        EXPECT_NE(0, Db().AddDevLogic(CDBDevLogicDescr(0, row.m_id, 0, 0, L"Battery", 0, 0), true));
        CDBArchPeriodDescr period;
        period.m_deviceId = row.m_id;
        period.m_dateTime = kFrom - 86400;
        // The record starts a day before kFrom, so it is in force across every period loaded
        // unless a test adds a later one.
        period.m_period = 20;
        EXPECT_TRUE(Db().AddArchPeriod(period));
        CDevice* device = Document().AddDevice(std::make_unique<CDevice>(row), false);
        EXPECT_TRUE(Document().SetCurrentDevice(device));
        // The reset hint refreshes the views, which is how the toolbar's serial number and the
        // report channel grid pick up the new logger.
        Document().UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
        return device;
    }

    // A state other than the default 0 marks an invalid value, as used with state 12 below.
    void AddValue(std::int32_t paramId, CTime time, double data, std::int16_t state = 0)
    {
        CDBArchRecord record;
        record.m_paramId = paramId;
        record.m_dateTime = time;
        record.m_state = state;
        record.m_data = data;
        ASSERT_TRUE(Db().AddArchRecord(record));
    }

    static CDBDeviceEventRecord Event(std::int32_t deviceId, CTime time, std::int32_t number, const std::wstring& text)
    {
        CDBDeviceEventRecord event;
        event.m_deviceId = deviceId;
        event.m_dateTime = time;
        event.m_number = number;
        event.m_text = text;
        return event;
    }

    // Stored rows must be committed before loading, because the archive reader has attachments of
    // its own and would not see them otherwise.
    void Commit() { ASSERT_TRUE(Db().GetConnection().Commit()); }

    // Returns OnLoadArchData's result: false for a null request, and true even for periods it
    // refuses with a box.
    bool Load(CTime from, CTime to)
    {
        auto param = std::make_unique<MsgParamLoadArchData>();
        param->m_from = from;
        param->m_to = to;
        return Frame().OnLoadArchData(std::move(param));
    }

    // The events the device log grid holds, in its order.
    std::vector<std::wstring> EventTexts()
    {
        std::vector<std::wstring> texts;
        for (const CDBDeviceEventRecord& event : DeviceLog().Grid().m_events)
            texts.push_back(event.m_text);
        return texts;
    }

    std::vector<std::int32_t> m_params;

private:
    std::unique_ptr<RecordingFrame> m_frame;
};

}

TEST_F(PeriodLoadTest, SlicesProgressAndStatusFollowThePeriod)
{
    struct Case {
        const char* name;
        int archival;
        CTime length;
        int expectedRange;
        // The length of each archive slice read, parameter after parameter.
        std::vector<CTime> slices;
    };
    // Slices are at most 7200 s, and the read period runs from from - 1 to to. For 7199 s that is
    // 7200 s, one slice. For 7200 s it is 7201 s, a full slice plus 1 s. range counts the slices
    // of all parameters together: two parameters give 2 + 2 = 4.
    const Case cases[] = {
        {"one parameter, 7199 s", 1, 7199, 1, {7200}},
        {"one parameter, 7200 s", 1, 7200, 2, {7200, 1}},
        {"two parameters, 7200 s", 2, 7200, 4, {7200, 1, 7200, 1}},
        {"no archival parameter", 0, 7200, 0, {}},
    };
    int logger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds a new logger, so each gets its own serial number.
        const std::wstring serialNo = L"SN-" + std::to_wstring(++logger);
        AddLogger(serialNo, c.archival);
        Frame().archiveReads.clear();
        Frame().eventReads.clear();
        ASSERT_TRUE(Load(kFrom, kFrom + c.length));

        std::vector<CTime> slices;
        for (const RecordingFrame::Read& read : Frame().archiveReads) {
            // Slice lengths in read order, compared with the case's list as a whole.
            slices.push_back(read.to - read.from);
            EXPECT_EQ(c.expectedRange, read.range);
        }
        EXPECT_EQ(c.slices, slices);
        if (!Frame().archiveReads.empty()) {
            EXPECT_EQ(kFrom - 1, Frame().archiveReads.front().from);
            EXPECT_EQ(kFrom + c.length, Frame().archiveReads.back().to);
            // While the first slice is read, the status is resource 40351 filled with the serial
            // number and the widened period's display times.
            const QString loading = QString::fromStdWString(FormatResourceString(
                40351, serialNo, FormatDisplayDateTime(kFrom - 1).toStdWString(),
                FormatDisplayDateTime(kFrom + c.length).toStdWString()));
            EXPECT_EQ(loading, Frame().archiveReads.front().status);
        }
        // The events are read in every case, in one twelve-hour slice here.
        ASSERT_EQ(1u, Frame().eventReads.size());
        // The event phase resets the progress range to its own slice count, here 1, whatever the
        // archive's range was.
        EXPECT_EQ(kFrom - 1, Frame().eventReads[0].from);
        EXPECT_EQ(1, Frame().eventReads[0].range);
        // Once the load ends, the status shows this text and the progress bar is disabled.
        EXPECT_EQ(Text(57345), Frame().StatusPane(0).text());
        EXPECT_FALSE(Frame().ProgressBar().isEnabled());
    }
}

TEST_F(PeriodLoadTest, ValueAtTheStartReachesTableSummaryAndGraph)
{
    AddLogger(L"SN-7", 2);
    // Lies in the first slice's extra second, yet is expected to stay out of every view.
    AddValue(m_params[0], kFrom - 1, 99.0);
    AddValue(m_params[0], kFrom, 20.5);
    AddValue(m_params[0], kFrom + 10, 21.5);
    // Invalid by its state: it is counted in the table's four rows but not in the summary's count,
    // minimum or maximum.
    AddValue(m_params[0], kFrom + 20, -5.0, 12);
    AddValue(m_params[1], kFrom + 7200, 50.0);
    // One second past the end; the value at kFrom + 7200 is in, so the end is inclusive.
    AddValue(m_params[1], kFrom + 7201, 60.0);
    Commit();

    ASSERT_TRUE(Load(kFrom, kFrom + 7200));

    // The value before the start and the one after the end stay out; the invalid one reaches only the table.
    EXPECT_EQ(4, Table().Grid().GetRowCount());
    ASSERT_EQ(2u, Summary().Rows().size());
    EXPECT_EQ(2, Summary().Rows()[0]->m_count);
    EXPECT_DOUBLE_EQ(20.5, Summary().Rows()[0]->m_minimum);
    EXPECT_DOUBLE_EQ(21.5, Summary().Rows()[0]->m_maximum);
    EXPECT_EQ(1, Summary().Rows()[1]->m_count);
    EXPECT_DOUBLE_EQ(50.0, Summary().Rows()[1]->m_maximum);
    CShellGraphWnd& graph = Frame().SwitchPane().GraphView()->Graph();
    // The graph's data range is the requested period, not the widened read period.
    EXPECT_EQ(kFrom, graph.getStartDataTime());
    EXPECT_EQ(kFrom + 7200, graph.getEndDataTime());
}

// Reproduces a load whose logging period could not be read: it went on with a period of 0, and the graph drew the
// values logged every 10 s with a step of 1 s, as if values were missing. The read's box ends the load before any
// archive or event read, and the views, which showed the load before, stay empty. A period that is read gives the
// graph the step in force at the period's start.
TEST_F(PeriodLoadTest, ALoggingPeriodThatCannotBeReadEndsTheLoadWithNothingDrawn)
{
    CDevice* logger = AddLogger(L"SN-20", 1);
    CDBArchPeriodDescr later;
    later.m_deviceId = logger->m_id;
    later.m_dateTime = kFrom + 3600;
    later.m_period = 60;
    ASSERT_TRUE(Db().AddArchPeriod(later));
    for (CTime t = kFrom + 5; t < kFrom + 7200; t += 10)
        AddValue(m_params[0], t, 20.0 + static_cast<double>(t % 60) / 10.0);
    Commit();
    CShellGraphWnd& graph = Frame().SwitchPane().GraphView()->Graph();
    const int channel = Frame().SwitchPane().GraphView()->ChannelOf(m_params[0]);
    // The first hour is loaded under the 20 s record in force since the day before. The second
    // hour starts where the 60 s record begins. Each gives the step expected for it.
    for (const auto& [from, step] : {std::pair{kFrom, 10.0f}, std::pair{kFrom + 3600, 30.0f}}) {
        ASSERT_TRUE(Load(from, from + 3600));
        EXPECT_FLOAT_EQ(step, graph.getChannelStepTimeInterval(channel));
        EXPECT_EQ(360, Table().Grid().GetRowCount());
    }

    {
        // The program's own account may not change the schema: the administrator does, on a connection of its own.
        CdbAPIBase admin("", Db().GetDatabase());
        ASSERT_TRUE(admin.Connect());
        // The read names a column the table no longer has (its key, which names the column, goes first).
        ASSERT_TRUE(admin.ExecuteSql(L"alter table ARCHPERIOD drop constraint PK_ARCHPERIOD", true));
        ASSERT_TRUE(admin.ExecuteSql(L"alter table ARCHPERIOD alter column DATETIME to REFUSED_BY_THE_TEST", true));
    }
    Frame().archiveReads.clear();
    Frame().eventReads.clear();
    // A critical box naming the logger is the only box allowed. It comes before any slice is read,
    // as the empty read lists check.
    Hooks().ExpectBox(QString::fromStdWString(FormatResourceString(41304, L"SN-20")), QMessageBox::Critical);
    ASSERT_TRUE(Load(kFrom, kFrom + 3600));
    EXPECT_TRUE(Frame().archiveReads.empty());
    EXPECT_TRUE(Frame().eventReads.empty());
    // The views, filled by the loads above, are emptied: no stored interval, no rows, a zero
    // count. The status shows 40341, and the toolbar's Load button is usable again.
    EXPECT_EQ(0, graph.getStoredTimeInterval());
    EXPECT_EQ(0, Table().Grid().GetRowCount());
    EXPECT_EQ(0, Summary().Rows()[0]->m_count);
    EXPECT_EQ(Text(40341), Frame().StatusPane(0).text());
    EXPECT_FALSE(Frame().ProgressBar().isEnabled());
    EXPECT_TRUE(Toolbar().LoadButton().isEnabled());
}

TEST_F(PeriodLoadTest, RefusedPeriodsLeaveTheViewsAlone)
{
    AddLogger(L"SN-8", 1);
    AddValue(m_params[0], kFrom + 10, 20.0);
    Commit();
    ASSERT_TRUE(Load(kFrom, kFrom + 3600));
    ASSERT_EQ(1, Table().Grid().GetRowCount());
    Frame().archiveReads.clear();
    Frame().eventReads.clear();

    // A period whose end equals its start is refused with this box. So is one whose end comes
    // before its start, below. Both still return true.
    Hooks().ExpectBox(Text(40350), QMessageBox::NoIcon);
    EXPECT_TRUE(Load(kFrom + 3600, kFrom + 3600));
    Hooks().ExpectBox(Text(40350), QMessageBox::NoIcon);
    EXPECT_TRUE(Load(kFrom + 3600, kFrom));
    EXPECT_TRUE(Frame().archiveReads.empty());
    // The refused periods leave the earlier load's row and count in place.
    EXPECT_EQ(1, Table().Grid().GetRowCount());
    EXPECT_EQ(1, Summary().Rows()[0]->m_count);

    ASSERT_TRUE(Document().SetCurrentDevice(nullptr));
    // With no current logger, the load is refused with another box before any read.
    Hooks().ExpectBox(Text(40046), QMessageBox::NoIcon);
    EXPECT_TRUE(Load(kFrom, kFrom + 3600));
    EXPECT_TRUE(Frame().archiveReads.empty());
    EXPECT_TRUE(Frame().eventReads.empty());

    // A missing request is the only case that returns false.
    EXPECT_FALSE(Frame().OnLoadArchData(nullptr));
}

TEST_F(PeriodLoadTest, UnmappedParameterReachesTableAndSummaryButNotTheGraph)
{
    AddLogger(L"SN-9", 1);
    AddValue(m_params[0], kFrom + 10, 20.0);
    AddValue(m_params[0], kFrom + 20, 22.0);
    Commit();
    CGraphicView& graph = *Frame().SwitchPane().GraphView();
    // The graph keeps no channel for the parameter.
    graph.BuildChannels(nullptr);
    ASSERT_EQ(-1, graph.ChannelOf(m_params[0]));

    ASSERT_TRUE(Load(kFrom, kFrom + 3600));
    EXPECT_EQ(2, Table().Grid().GetRowCount());
    EXPECT_EQ(2, Summary().Rows()[0]->m_count);
    // The graph received none of the loaded values, so its data range does not end at the last
    // value.
    EXPECT_NE(kFrom + 20, graph.Graph().getEndDataTime());
}

TEST_F(PeriodLoadTest, DownloadedEventsAreTakenOnceForTheirLoggerAndPeriod)
{
    CDevice* device = AddLogger(L"SN-10", 1);
    // The database holds the download's events and an older one of the same period.
    for (const CDBDeviceEventRecord& event : {Event(device->m_id, kFrom + 5, 1, L"stored before"),
                                              Event(device->m_id, kFrom + 100, 1, L"downloaded 1"),
                                              Event(device->m_id, kFrom + 200, 1, L"downloaded 2")})
        ASSERT_TRUE(Db().AddDeviceEvent(event));
    Commit();
    auto connected = std::make_unique<CDetectedDevice>();
    connected->SetSerialNumber(L"SN-10");
    CDetectedDevice* detected = Document().AddConnected(std::move(connected), false);
    Document().LinkDetectedDevice(detected, device);
    // Refills the detected device's events before each case, because a case that takes them leaves
    // the list empty.
    auto tag = [&](CTime from, CTime to) {
        detected->m_eventRecords = {Event(device->m_id, kFrom + 100, 1, L"downloaded 1"),
                                    Event(device->m_id, kFrom + 200, 1, L"downloaded 2")};
        detected->m_eventRecordsFrom = from;
        detected->m_eventRecordsTo = to;
    };
    const std::vector<std::wstring> fromDatabase = {L"stored before", L"downloaded 1", L"downloaded 2"};

    struct Case {
        const char* name;
        CTime tagFrom;
        CTime tagTo;
        bool taken;
    };
    // The downloaded events are taken only when their tag equals the loaded period, kFrom to kFrom
    // + 3600, exactly. A different start, a different end, or the zero tag of no download makes
    // the load read the database instead.
    const Case cases[] = {
        {"same logger and period", kFrom, kFrom + 3600, true},
        {"another start", kFrom - 3600, kFrom + 3600, false},
        {"another end", kFrom, kFrom + 7200, false},
        {"not read by a download", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag(c.tagFrom, c.tagTo);
        Frame().eventReads.clear();
        ASSERT_TRUE(Load(kFrom, kFrom + 3600));
        // Taking the events replaces the event read. The log shows only the two downloaded events,
        // and the detected device's list is emptied, so the same period loaded again goes to the
        // database.
        if (c.taken) {
            EXPECT_TRUE(Frame().eventReads.empty());
            EXPECT_EQ((std::vector<std::wstring>{L"downloaded 1", L"downloaded 2"}), EventTexts());
            EXPECT_TRUE(detected->m_eventRecords.empty());
            // A second load of the same period reads the database.
            ASSERT_TRUE(Load(kFrom, kFrom + 3600));
            EXPECT_EQ(1u, Frame().eventReads.size());
        } else {
            EXPECT_EQ(1u, Frame().eventReads.size());
            EXPECT_EQ(2u, detected->m_eventRecords.size());
        }
        // After each case the log shows the database's three events: directly when the download
        // was not taken, and from the second load when it was.
        EXPECT_EQ(fromDatabase, EventTexts());
    }
}

TEST_F(PeriodLoadTest, AbortStopsTheArchiveAfterItsSliceAndTheEventsStillLoad)
{
    AddLogger(L"SN-11", 2);
    AddValue(m_params[0], kFrom + 10, 20.0);
    AddValue(m_params[1], kFrom + 10, 30.0);
    Commit();
    QAction* database = FindAction(Frame(), CMainFrame::kCommandDatabase);
    ASSERT_NE(nullptr, database);
    QMenu* languages = FindByNumber<QMenu>(Frame(), CMainFrame::kCommandLanguageMenu);
    ASSERT_NE(nullptr, languages);
    ASSERT_FALSE(languages->actions().isEmpty());
    std::vector<bool> commandsEnabled;
    // Pushes one entry per archive read: whether either command was enabled at that moment. Then
    // it tries the database pane, the database command and the first language, and on the second
    // read clicks Abort.
    Frame().beforeArchiveRead = [&] {
        commandsEnabled.push_back(database->isEnabled() || languages->actions().front()->isEnabled());
        // The database pane and the commands do nothing meanwhile: no dialog or box is asked for.
        QTest::mouseDClick(&Frame().StatusPane(3), Qt::LeftButton);
        database->trigger();
        languages->actions().front()->trigger();
        if (Frame().archiveReads.size() == 2)
            QTest::mouseClick(&Toolbar().AbortButton(), Qt::LeftButton);
    };

    // Twelve hours: seven slices per parameter, the start being a second earlier.
    ASSERT_TRUE(Load(kFrom, kFrom + 43200));
    // Twelve hours read as 43201 s need seven 7200 s slices. Aborting during T1's second slice
    // ends the archive there, so T2 is never read.
    EXPECT_EQ(2u, Frame().archiveReads.size());
    for (const RecordingFrame::Read& read : Frame().archiveReads) {
        EXPECT_FALSE(read.loadEnabled);
        EXPECT_TRUE(read.abortEnabled);
    }
    EXPECT_EQ((std::vector<bool>{false, false}), commandsEnabled);
    // 43201 s of events in twelve-hour slices need two, and both are read after the abort.
    ASSERT_EQ(2u, Frame().eventReads.size());
    for (const RecordingFrame::Read& read : Frame().eventReads) {
        EXPECT_FALSE(read.loadEnabled);
        EXPECT_TRUE(read.abortEnabled);
    }
    // The status and toolbar return to their idle state, and the busy state is released.
    EXPECT_EQ(Text(40340), Frame().StatusPane(0).text());
    EXPECT_TRUE(Toolbar().LoadButton().isEnabled());
    EXPECT_FALSE(Toolbar().AbortButton().isEnabled());
    EXPECT_TRUE(database->isEnabled());
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}

TEST_F(PeriodLoadTest, AbandonedReadsAreLoggedNamedInOneBoxAndLeaveTheStatusIncomplete)
{
    AddLogger(L"SN-12", 2);
    AddValue(m_params[0], kFrom + 10, 20.0);
    AddValue(m_params[1], kFrom + 100, 30.0);
    AddValue(m_params[1], kFrom + 7300, 40.0);
    Commit();
    // Every read of the second parameter's second slice fails, and the events' second slice.
    const std::int32_t failing = m_params[1];
    Frame().failArchive = [&](const std::vector<RecordingFrame::Read>& reads) {
        // Every T2 read except its first slice, which starts at kFrom - 1, fails.
        return reads.back().id == failing && reads.back().from != kFrom - 1;
    };
    Frame().failEvents = [](const std::vector<RecordingFrame::Read>& reads) { return reads.size() > 1; };
    // The box lists T2 and, since the event log broke off too, appends resource 46558. The test
    // whose events load whole expects the list without it.
    Hooks().ExpectBox(Text(46557).replace(QStringLiteral("%1"), QStringLiteral("\nT2\n") + Text(46558)),
                      QMessageBox::Warning);

    ASSERT_TRUE(Load(kFrom, kFrom + 86400));
    // T1 whole (13 slices: the start is a second earlier), T2's first slice and five tries of its second.
    EXPECT_EQ(13u + 1u + 5u, Frame().archiveReads.size());
    EXPECT_EQ(1u + 5u, Frame().eventReads.size());
    // The warning gives the abandoned slice's local start: the widened start kFrom - 1 plus one
    // 7200 s slice.
    const std::wstring sliceStart = FormatLocalDateTime(kFrom - 1 + 7200).toStdWString();
    EXPECT_EQ(1u, CountLogFile("WARNING: " + LogText(FormatResourceString(46555, L"T2", failing, L"SN-12", sliceStart,
                                                                           LoadResourceString(46560)))));
    // Events go in twelve-hour slices, so the failing second one starts at kFrom - 1 + 43200.
    const std::wstring eventStart = FormatLocalDateTime(kFrom - 1 + 43200).toStdWString();
    EXPECT_EQ(1u, CountLogFile("WARNING: " + LogText(FormatResourceString(46556, L"SN-12", eventStart,
                                                                           LoadResourceString(46560)))));
    EXPECT_EQ(Text(46559), Frame().StatusPane(0).text());
    // What was read stays in the views.
    EXPECT_EQ(2, Table().Grid().GetRowCount());
}

// Reproduces "Ready" under the box of a load whose event log could not begin: the database went after the archive
// was read whole. The status says the load was incomplete before its box comes.
TEST_F(PeriodLoadTest, ALoadWhoseEventLogCouldNotBeginSaysItIsIncompleteBeforeItsBox)
{
    AddLogger(L"SN-13", 1);
    AddValue(m_params[0], kFrom + 10, 20.0);
    Commit();
    // The archive's reader has attachments of its own; the program's connection now leads to a file that is not there.
    Frame().beforeArchiveRead = [&] {
        // Runs before the only archive slice. That read still succeeds, while the event phase then
        // finds no database and no event read happens.
        Db().GetConnection().Init("", (DatabasePath().parent_path() / "gone" / "Kelvaro.fdb").string(), "SYSDBA",
                                  "pondlarix");
    };
    // The box lists no parameter, only the event log's text. The lambda checks the status while
    // the box is shown.
    Hooks().ExpectBoxAndLook(Text(46557).replace(QStringLiteral("%1"), QStringLiteral("\n") + Text(46558)),
                             QMessageBox::Warning, [&] { EXPECT_EQ(Text(46559), Frame().StatusPane(0).text()); });

    ASSERT_TRUE(Load(kFrom, kFrom + 3600));
    // Fails if the expected box never appeared.
    Hooks().VerifyAllUsed();
    EXPECT_EQ(1u, Frame().archiveReads.size());
    EXPECT_EQ(0u, Frame().eventReads.size());
    EXPECT_EQ(1, Table().Grid().GetRowCount());
    EXPECT_EQ(Text(46559), Frame().StatusPane(0).text());
}

TEST_F(PeriodLoadTest, AbortAfterTheLastArchiveSliceLeavesACompleteLoad)
{
    AddLogger(L"SN-14", 1);
    AddValue(m_params[0], kFrom + 10, 20.0);
    Commit();
    // One slice; the abort is posted while it is read and so arrives once it has been read.
    Frame().beforeArchiveRead = [&] {
        // Queued, so the click is handled by the event loop once the read has returned. The load
        // is then complete, and the event slice is still read.
        QMetaObject::invokeMethod(
            &Toolbar(), [&] { QTest::mouseClick(&Toolbar().AbortButton(), Qt::LeftButton); }, Qt::QueuedConnection);
    };

    ASSERT_TRUE(Load(kFrom, kFrom + 3600));
    EXPECT_EQ(1u, Frame().archiveReads.size());
    EXPECT_EQ(1u, Frame().eventReads.size());
    EXPECT_EQ(1, Table().Grid().GetRowCount());
    EXPECT_EQ(Text(57345), Frame().StatusPane(0).text());
}

TEST_F(PeriodLoadTest, AbortDuringTheEventPhaseSaysTheEventLogWasAborted)
{
    CDevice* device = AddLogger(L"SN-15", 1);
    AddValue(m_params[0], kFrom + 10, 20.0);
    for (const CDBDeviceEventRecord& event : {Event(device->m_id, kFrom + 5, 1, L"first half day"),
                                              Event(device->m_id, kFrom + 50000, 2, L"second half day")})
        ASSERT_TRUE(Db().AddDeviceEvent(event));
    Commit();
    // Clicked while the first of the day's two event slices is read.
    QString shownOnAbort;
    Frame().failEvents = [&](const std::vector<RecordingFrame::Read>& reads) {
        // The first event read is the first of two twelve-hour slices. The event at kFrom + 50000
        // lies in the second, which starts at kFrom + 43199. The status is captured right after
        // the click, before the read returns.
        if (reads.size() == 1) {
            QTest::mouseClick(&Toolbar().AbortButton(), Qt::LeftButton);
            shownOnAbort = Frame().StatusPane(0).text();
        }
        // Returning false lets this read succeed; only the abort is being tested.
        return false;
    };

    ASSERT_TRUE(Load(kFrom, kFrom + 86400));
    EXPECT_EQ(1u, Frame().eventReads.size());
    EXPECT_EQ((std::vector<std::wstring>{L"first half day"}), EventTexts());
    EXPECT_EQ(Text(46562), shownOnAbort);
    EXPECT_EQ(Text(46562), Frame().StatusPane(0).text());
    EXPECT_TRUE(Toolbar().LoadButton().isEnabled());
}

TEST_F(PeriodLoadTest, GivenUpSliceLeavesTheEventPhaseItsStatusAndTheErrorLineToTheOutputPane)
{
    AddLogger(L"SN-16", 1);
    AddValue(m_params[0], kFrom + 10, 20.0);
    Commit();
    // Every archive read fails. The load still reads the events, with status 40352 while it does
    // so.
    Frame().failArchive = [](const std::vector<RecordingFrame::Read>&) { return true; };
    // Only T1 is listed; no event log text is appended, because the events loaded.
    Hooks().ExpectBox(Text(46557).replace(QStringLiteral("%1"), QStringLiteral("\nT1")), QMessageBox::Warning);

    ASSERT_TRUE(Load(kFrom, kFrom + 3600));
    ASSERT_EQ(1u, Frame().eventReads.size());
    const QString loadingEvents = QString::fromStdWString(
        FormatResourceString(40352, L"SN-16", FormatDisplayDateTime(kFrom - 1).toStdWString(),
                             FormatDisplayDateTime(kFrom + 3600).toStdWString()));
    EXPECT_EQ(loadingEvents, Frame().eventReads[0].status);
    // The log lines written during the load are shown once the event loop runs again.
    QTest::qWait(10);
    EXPECT_EQ(Text(46559), Frame().StatusPane(0).text());
    const QString error = Text(45005);
    const COutputList& output = Frame().OutputPane().List();
    bool errorListed = false;
    for (int row = 0; row < output.count(); ++row)
        errorListed = errorListed || output.item(row)->text().contains(error);
    EXPECT_TRUE(errorListed);
}

TEST_F(PeriodLoadTest, LoadAskedDuringALoadWaitsForItsEnd)
{
    AddLogger(L"SN-13", 1);
    AddValue(m_params[0], kFrom + 10, 20.0);
    AddValue(m_params[0], kFrom + 86400 + 10, 25.0);
    Commit();
    bool posted = false;
    Frame().beforeArchiveRead = [&] {
        // The flag makes the hook post only once; the posted load's own read would otherwise post
        // again.
        if (posted)
            return;
        posted = true;
        // As the toolbar's "Load" posts it: reached from the event loop between the slices.
        QMetaObject::invokeMethod(
            &Frame(), [this] { Load(kFrom + 86400, kFrom + 86400 + 3600); }, Qt::QueuedConnection);
    };

    ASSERT_TRUE(Load(kFrom, kFrom + 14400));
    // The first load, 14401 s, needs three slices, starting at kFrom - 1, kFrom + 7199 and kFrom +
    // 14399. The queued load then runs after it and reads its one slice from kFrom + 86399.
    ASSERT_EQ(4u, Frame().archiveReads.size());
    EXPECT_EQ(kFrom - 1, Frame().archiveReads[0].from);
    EXPECT_EQ(kFrom + 14399, Frame().archiveReads[2].from);
    EXPECT_EQ(kFrom + 86399, Frame().archiveReads[3].from);
    // The last load's values alone, and its period in the toolbar.
    EXPECT_EQ(1, Table().Grid().GetRowCount());
    EXPECT_DOUBLE_EQ(25.0, Summary().Rows()[0]->m_maximum);
    EXPECT_EQ(kFrom + 86400, Toolbar().PeriodFrom());
    EXPECT_EQ(kFrom + 86400 + 3600, Toolbar().PeriodTo());
}

TEST_F(PeriodLoadTest, ArchiveToolbarShowsTheLoggerAndThePeriod)
{
    CToolbarView& toolbar = Toolbar();
    // Today 00:00:00 to now, in local time.
    const std::time_t now = std::time(nullptr);
    std::tm midnight{};
    localtime_r(&now, &midnight);
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    // -1 lets mktime decide whether daylight saving applies at midnight.
    midnight.tm_isdst = -1;
    EXPECT_EQ(static_cast<CTime>(std::mktime(&midnight)), toolbar.PeriodFrom());
    // The end is "now" when the toolbar was built, allowed to lag the test's clock by up to five
    // seconds.
    EXPECT_LE(std::abs(toolbar.PeriodTo() - static_cast<CTime>(now)), 5);
    EXPECT_TRUE(toolbar.LoadButton().isEnabled());
    EXPECT_FALSE(toolbar.AbortButton().isEnabled());

    // No logger, a logger without a label, one with a label.
    EXPECT_EQ(Text(40041), toolbar.SerialNoEdit().text());
    EXPECT_EQ(QString(), toolbar.LabelEdit().text());
    EXPECT_TRUE(toolbar.SerialNoEdit().isReadOnly());
    EXPECT_TRUE(toolbar.LabelEdit().font().bold());
    CDevice* device = AddLogger(L"SN-20", 2);
    EXPECT_EQ(QStringLiteral("SN-20"), toolbar.SerialNoEdit().text());
    EXPECT_EQ(Text(40050), toolbar.LabelEdit().text());
    CDBLabelDescr row;
    row.m_id = 77;
    row.m_label = L"Fridge 3 'м'ясо'";
    device->m_labelLink = Document().AddLabel(std::make_unique<CLabel>(row), false);
    Document().UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    // The label text, quotes and Cyrillic included, is shown unchanged.
    EXPECT_EQ(QString::fromStdWString(row.m_label), toolbar.LabelEdit().text());
    device->m_labelLink = nullptr;

    // A period loaded by another road (the download) shows in the four pickers.
    const CTime from = kFrom - 2 * 86400;
    const CTime to = kFrom;
    // Both ends are included, so each parameter gets 2 × 86400 / 60 + 1 = 2881 values. The table
    // below has that many rows, though two parameters hold a value at each minute.
    for (CTime t = from; t <= to; t += 60) {
        const double hours = static_cast<double>(t - from) / 3600.0;
        AddValue(m_params[0], t, 20.0 + 5.0 * std::sin(hours / 4.0));
        AddValue(m_params[1], t, 60.0 + 10.0 * std::cos(hours / 7.0));
    }
    Commit();
    ASSERT_TRUE(Load(from, to));
    EXPECT_EQ(from, toolbar.PeriodFrom());
    EXPECT_EQ(to, toolbar.PeriodTo());
    std::tm local{};
    const std::time_t fromSeconds = static_cast<std::time_t>(from);
    localtime_r(&fromSeconds, &local);
    // The pickers show the loaded start in local time.
    EXPECT_EQ(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
              FindByNumber<QDateEdit>(toolbar, CToolbarView::kFromDateId)->date());
    EXPECT_EQ(QTime(local.tm_hour, local.tm_min, local.tm_sec),
              FindByNumber<QTimeEdit>(toolbar, CToolbarView::kFromTimeId)->time());
    EXPECT_EQ(2 * 86400 / 60 + 1, Table().Grid().GetRowCount());
    // Lets pending paints run before the text check and the screenshot.
    QTest::qWait(50);
    ExpectNoMissingTexts(Frame());
    Screenshot(Frame(), QStringLiteral("app/main-frame-two-days-loaded"));

    // "Load" posts the pickers' period to the main window.
    Frame().archiveReads.clear();
    toolbar.SetPeriod(kFrom, kFrom + 3600);
    QTest::mouseClick(&toolbar.LoadButton(), Qt::LeftButton);
    // The click only posts the load; nothing is read until the event loop runs.
    EXPECT_TRUE(Frame().archiveReads.empty());
    // A 3600 s period is read as 3601 s, so one parameter's two slices mark the posted load's end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().archiveReads.size() == 2; }, 30000));
    EXPECT_EQ(kFrom - 1, Frame().archiveReads[0].from);
    EXPECT_EQ(kFrom + 3600, Frame().archiveReads[0].to);
}

namespace {

// A report that records what the report toolbar asks of it.
class RecordingReport : public CDocumentReport
{
public:
    // Indexed by the section's integer value; the initial switches drive the toolbar's boxes
    // checked at the test's start.
    bool IsSectionOn(Section section) const override { return m_included[static_cast<int>(section)]; }
    void SetSectionOn(Section section, bool included) override { m_included[static_cast<int>(section)] = included; }
    void RemoveAllChannels() override { m_channels.clear(); }
    // Records each channel's m_showText, so tests compare the names in the order they were added.
    void AddChannel(const CDeviceLogic& parameter) override { m_channels.push_back(parameter.m_showText); }
    void AddArchRecord(const CDBArchRecord&) override {}

    bool m_included[3] = {true, false, true};
    std::vector<std::wstring> m_channels;
};

// The report place: counts the rebuilds and page set-ups the pane forwards.
class RecordingReportView : public QWidget, public CPaneChild
{
public:
    using QWidget::QWidget;
    void PageSetup() override { ++m_pageSetups; }
    // Returns the running count, so each rebuild the pane forwards is counted once.
    std::int32_t RebuildReport() override { return ++m_rebuilds; }

    int m_pageSetups = 0;
    int m_rebuilds = 0;
};

class ReportToolbarTest : public PeriodLoadTest
{
protected:
    void SetUp() override
    {
        // Both makers are installed before the base SetUp creates the frame, so its report and
        // report view are the recording ones.
        CDocumentReport::InstallMaker([] { return std::make_unique<RecordingReport>(); });
        CDialogOpeners::InstallReportView([this](QWidget* parent, CKelvaroDoc*) {
            // Kept so the test can read its counters.
            m_view = new RecordingReportView(parent);
            return m_view;
        });
        PeriodLoadTest::SetUp();
    }

    // Uninstalling after the frame is destroyed leaves later tests with the program's own makers.
    void TearDown() override
    {
        PeriodLoadTest::TearDown();
        CDialogOpeners::InstallReportView({});
        CDocumentReport::InstallMaker({});
    }

    // The static_cast holds only while this fixture's report maker is installed.
    RecordingReport& Report() { return *static_cast<RecordingReport*>(Document().GetReport()); }

    static void ClickRow(MyDgChannelList& grid, std::int32_t row)
    {
        DGRect cell;
        grid.GetCellRect(0, row, &cell);
        // Eight pixels into the row's first cell, at its vertical middle.
        const QPoint at(cell.left + 8, (cell.top + cell.bottom) / 2);
        QTest::mousePress(grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier, at);
    }

    RecordingReportView* m_view = nullptr;
};

}

TEST_F(ReportToolbarTest, BoxesAndChannelRowsChangeTheReportAndAskForARebuild)
{
    auto* toolbar = qobject_cast<CToolbarReportView*>(Frame().SwitchPane().ReportToolbar());
    ASSERT_NE(nullptr, toolbar);
    ASSERT_NE(nullptr, m_view);
    Frame().OnViewMode(CMainFrame::ModeReport);
    ASSERT_TRUE(toolbar->isVisible());
    // The boxes show the report's switches.
    EXPECT_TRUE(toolbar->TableBox().isChecked());
    EXPECT_FALSE(toolbar->EventLogBox().isChecked());
    EXPECT_TRUE(toolbar->GraphBox().isChecked());

    AddLogger(L"SN-30", 3);
    MyDgChannelList& grid = toolbar->ChannelGrid();
    ASSERT_EQ(3, grid.GetRowCount());
    for (std::int32_t row = 0; row < 3; ++row)
        EXPECT_TRUE(grid.IsChannelTicked(row));
    Screenshot(Frame(), QStringLiteral("app/main-frame-report-toolbar"));

    // Clicking a ticked row unticks it. The report's channels are rebuilt from the ticked rows,
    // and the view is asked for one rebuild.
    ClickRow(grid, 1);
    EXPECT_EQ((std::vector<std::wstring>{L"T1", L"T3"}), Report().m_channels);
    EXPECT_EQ(1, m_view->m_rebuilds);
    ClickRow(grid, 1);
    EXPECT_EQ((std::vector<std::wstring>{L"T1", L"T2", L"T3"}), Report().m_channels);

    // On the indicator: a box wider than its text takes no click beyond the text.
    for (QCheckBox* box : {&toolbar->TableBox(), &toolbar->EventLogBox()})
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    EXPECT_FALSE(Report().IsSectionOn(CDocumentReport::Section::kTable));
    EXPECT_TRUE(Report().IsSectionOn(CDocumentReport::Section::kEventLog));
    EXPECT_TRUE(Report().IsSectionOn(CDocumentReport::Section::kGraph));
    // Four rebuilds: two row clicks and two box clicks. The graph switch was not touched and stays
    // on.
    EXPECT_EQ(4, m_view->m_rebuilds);

    QTest::mouseClick(&toolbar->PageSetupButton(), Qt::LeftButton);
    EXPECT_EQ(1, m_view->m_pageSetups);

    // Another logger lists its own parameters; none without a logger.
    AddLogger(L"SN-31", 1);
    EXPECT_EQ(1, grid.GetRowCount());
    ASSERT_TRUE(Document().SetCurrentDevice(nullptr));
    Document().UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, static_cast<CDevice*>(nullptr)));
    EXPECT_EQ(0, grid.GetRowCount());
}

// Without ReportToolbarTest's makers the toolbar has no report. Changing a channel returns
// kHostAborted, and the table box shows unchecked.
TEST_F(PeriodLoadTest, ReportToolbarWithoutAReportOnlyListsChannels)
{
    auto* toolbar = qobject_cast<CToolbarReportView*>(Frame().SwitchPane().ReportToolbar());
    ASSERT_NE(nullptr, toolbar);
    AddLogger(L"SN-32", 2);
    ASSERT_EQ(2, toolbar->ChannelGrid().GetRowCount());
    EXPECT_EQ(CDGResizingCtrl::kHostAborted, toolbar->OnChannelChanged());
    EXPECT_FALSE(toolbar->TableBox().isChecked());
}
