// A language switch with a period loaded: the views, the summary strip and the report keep the loaded data and show
// it in the new language, on the main frame over the embedded database.
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CSwitchPane.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/frame/CToolbarReportView.h"
#include "app/grids/MyDgChannelList.h"
#include "app/shell/ShellText.h"
#include "app/views/CDeviceLogView.h"
#include "app/views/CGraphicView.h"
#include "app/views/CShellGraphWnd.h"
#include "app/views/CTableView.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CDBArchRecord.h"
#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "devices/MeasurementVocabulary.h"
#include "foundation/ResourceStrings.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportBandItemBase.h"
#include "reports/CReportView.h"
#include "reports/RegisterReportOpeners.h"
#include "reports/tests/ReportTestSupport.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/language/ScopedLanguage.h"

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// 1 June 2026 00:00:00 in Kyiv; two days of values every five minutes.
constexpr CTime kFrom = 1'780'261'200;
// The loop in AddLoggerWithData stops before kTo, so the values fall at 2 × 86400 / 300 = 576
// instants from kFrom on; that is the table row count the test asserts.
constexpr CTime kTo = kFrom + 2 * 86400;
constexpr CTime kStep = 300;

// What a language switch must leave as it was: every text that is neither a date nor a word of the language.
struct Loaded {
    // The table's value cells, row by row, ";"-joined, the state word "off" as "<off>" (the side heading holds
    // dates).
    std::vector<std::string> tableValues;
    // Per summary row: its name, minimum, maximum and average.
    std::vector<std::string> summary;
    std::vector<std::wstring> events;
    int graphChannels = 0;
    CTime graphFrom = 0;
    CTime graphTo = 0;
    // The rows the report holds and the pages the report view counts; the page count is also
    // compared with the pages of each print preview file.
    std::size_t reportRows = 0;
    int reportPages = 0;
    // Per row of the report toolbar's channel grid, whether that channel is ticked, so a switch
    // that reset the report's channel choice would show.
    std::vector<bool> ticked;
};

// Each field is checked by an assertion of its own, so a failure names the field that changed and
// the other fields are still compared.
void ExpectSame(const Loaded& expected, const Loaded& actual)
{
    EXPECT_EQ(expected.tableValues, actual.tableValues);
    EXPECT_EQ(expected.summary, actual.summary);
    EXPECT_EQ(expected.events, actual.events);
    EXPECT_EQ(expected.graphChannels, actual.graphChannels);
    EXPECT_EQ(expected.graphFrom, actual.graphFrom);
    EXPECT_EQ(expected.graphTo, actual.graphTo);
    EXPECT_EQ(expected.reportRows, actual.reportRows);
    EXPECT_EQ(expected.reportPages, actual.reportPages);
    EXPECT_EQ(expected.ticked, actual.ticked);
}

// Column or row -1 reaches the grids' headings, as Bracketed and the heading checks of the test
// use.
QString CellText(CDGCtrl& grid, int col, std::int32_t row)
{
    QString text;
    grid.CopyCellText(col, row, &text);
    return text;
}

class LanguageSwitchTest : public CApplicationFixture
{
protected:
    // The language files must be in the program folder, and the report maker installed, before the
    // application starts and makes its document.
    void SetUp() override
    {
        for (const char* file : kShippedLanguageFiles)
            std::filesystem::copy_file(std::filesystem::path(KELVARO_LANGUAGE_DIR) / file, ProgramFolder() / file);
        RegisterReportOpeners();
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        // The frame is shown and exposed so its views have real sizes for layout, pagination and
        // screenshots.
        m_frame = std::make_unique<CMainFrame>(App());
        m_frame->resize(1280, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    // The frame goes first, then the maker that RegisterReportOpeners installed is removed, so
    // later tests start without it.
    void TearDown() override
    {
        m_frame.reset();
        CDocumentReport::InstallMaker({});
    }

    // These accessors dereference without checks; each qobject_cast gives null if the pane holds a
    // widget of another type.
    CdbLoggers& Db() { return *App().GetDatabase(); }
    CKelvaroDoc& Document() { return *App().GetCurrentDocument(); }
    CSwitchPane& Pane() { return m_frame->SwitchPane(); }
    CTableView& Table() { return *qobject_cast<CTableView*>(Pane().TableView()); }
    CToolbarMinmaxView& Summary() { return *qobject_cast<CToolbarMinmaxView*>(Pane().SummaryStrip()); }
    CToolbarReportView& ReportToolbar() { return *qobject_cast<CToolbarReportView*>(Pane().ReportToolbar()); }
    CReportView& ReportView() { return *qobject_cast<CReportView*>(Pane().ReportView()); }

    // A logger with two archival parameters (°C and %) and one that is not, its values and three events over the
    // period, made current.
    void AddLoggerWithData()
    {
        CDBDeviceDescr row(0, 1, L"SN-105", 0, 1);
        row.m_id = Db().AddDevice(row);
        ASSERT_NE(0, row.m_id);
        const std::int32_t temperature = Db().AddDevLogic(CDBDevLogicDescr(0, row.m_id, 0, 0, L"T Room", 1, 0), true);
        const std::int32_t humidity = Db().AddDevLogic(CDBDevLogicDescr(0, row.m_id, 0, 0, L"RH Room", 1, 10), true);
        ASSERT_NE(0, Db().AddDevLogic(CDBDevLogicDescr(0, row.m_id, 0, 0, L"Battery", 0, 0), true));
        CDBArchPeriodDescr period;
        period.m_deviceId = row.m_id;
        period.m_dateTime = kFrom - 86400;
        period.m_period = 2 * static_cast<std::int32_t>(kStep);
        ASSERT_TRUE(Db().AddArchPeriod(period));
        for (CTime time = kFrom; time < kTo; time += kStep) {
            // n is the index of the instant, 0 to 575.
            const auto n = static_cast<double>((time - kFrom) / kStep);
            // Temperature repeats every 70 steps from 18.0 to 24.9 in tenths, humidity every 30
            // steps from 40 to 69; at n = 75 they are 18.5 and 55.
            for (const auto& [id, data] : {std::pair{temperature, 18.0 + std::fmod(n, 70.0) * 0.1},
                                           std::pair{humidity, 40.0 + std::fmod(n, 30.0)}}) {
                CDBArchRecord record;
                record.m_paramId = id;
                record.m_dateTime = time;
                record.m_data = data;
                // Now and then a state that the table and the report name in words.
                record.m_state = static_cast<std::int16_t>(static_cast<int>(n) % 97 == 5 ? 11 : 0);
                ASSERT_TRUE(Db().AddArchRecord(record));
            }
        }
        // Three events an hour apart, at kFrom plus one, two and three hours, with the texts the
        // test expects in that order.
        for (int e = 0; e < 3; ++e) {
            CDBDeviceEventRecord event;
            event.m_deviceId = row.m_id;
            event.m_dateTime = kFrom + 3600 * (e + 1);
            event.m_number = e + 1;
            event.m_text = L"Event " + std::to_wstring(e + 1);
            ASSERT_TRUE(Db().AddDeviceEvent(event));
        }
        // The rows are committed before the document reads them back for the load.
        ASSERT_TRUE(Db().GetConnection().Commit());
        CDevice* device = Document().AddDevice(std::make_unique<CDevice>(row), false);
        ASSERT_TRUE(Document().SetCurrentDevice(device));
        // The hint tells every view that the current logger changed, before any period is loaded.
        Document().UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    }

    // The period is loaded through the frame's handler, which passes it to the views and the
    // report.
    void Load()
    {
        auto param = std::make_unique<MsgParamLoadArchData>();
        param->m_from = kFrom;
        param->m_to = kTo;
        ASSERT_TRUE(m_frame->OnLoadArchData(std::move(param)));
    }

    // The word for the "off" state changes with the language, so it is stored as "<off>"; every
    // other cell text must stay as it was.
    Loaded Snapshot()
    {
        Loaded loaded;
        CTableGrid& table = Table().Grid();
        // Read at each snapshot, so the word is recognised in whichever language is current.
        const QString off = ShellText(41001);
        for (std::int32_t row = 0; row < table.GetRowCount(); ++row) {
            QStringList values;
            for (int col = 0; col < table.GetColumnCount(); ++col) {
                const QString text = CellText(table, col, row);
                values << (text == off ? QStringLiteral("<off>") : text);
            }
            loaded.tableValues.push_back(values.join(u';').toStdString());
        }
        MyDgArchSummaryInfo& summary = Summary().Grid();
        for (std::int32_t row = 0; row < summary.GetRowCount(); ++row) {
            // Column 0 is skipped: it holds the unit symbol, which the test checks separately in
            // each language.
            const QStringList texts{CellText(summary, -1, row), CellText(summary, 1, row), CellText(summary, 2, row),
                                    CellText(summary, 3, row)};
            loaded.summary.push_back(texts.join(u';').toStdString());
        }
        auto* log = qobject_cast<CDeviceLogView*>(Pane().DeviceLogView());
        for (const CDBDeviceEventRecord& event : log->Grid().m_events)
            loaded.events.push_back(event.m_text);
        CShellGraphWnd& graph = Pane().GraphView()->Graph();
        loaded.graphChannels = graph.getChannelsCount();
        loaded.graphFrom = graph.getStartDataTime();
        loaded.graphTo = graph.getEndDataTime();
        // Report() is dereferenced, so the document must have a report.
        loaded.reportRows = ReportView().Report()->GetRows().GetCount();
        loaded.reportPages = ReportView().PageCount();
        MyDgChannelList& channels = ReportToolbar().ChannelGrid();
        for (std::int32_t row = 0; row < channels.GetRowCount(); ++row)
            loaded.ticked.push_back(channels.IsChannelTicked(row));
        return loaded;
    }

    // The texts of the table and the summary strip, headings included, that hold a "[".
    QStringList Bracketed()
    {
        QStringList found;
        // Rows and columns from -1 include the headings of both grids.
        for (CDGCtrl* grid : std::initializer_list<CDGCtrl*>{&Table().Grid(), &Summary().Grid()}) {
            for (std::int32_t row = -1; row < grid->GetRowCount(); ++row) {
                for (int col = -1; col < grid->GetColumnCount(); ++col) {
                    const QString text = CellText(*grid, col, row);
                    if (text.contains(u'['))
                        found << text;
                }
            }
        }
        return found;
    }

    // The report's print preview: its page count, and the lines of its text that hold a "[".
    std::pair<int, QStringList> Preview(const QString& name)
    {
        // One file per name in the program folder, so each language's preview is kept apart.
        const QString pdf = QString::fromStdString((ProgramFolder() / (name.toStdString() + ".pdf")).string());
        // The fixture's hooks must expect the preview file before PrintPreview runs.
        Hooks().ExpectPreview(pdf);
        ReportView().PrintPreview();
        QStringList bracketed;
        // pdftotext writes the text to standard output with errors discarded; the output is split
        // into lines.
        const QString text = QString::fromStdString(RunCommand("pdftotext '" + pdf.toStdString() + "' - 2>/dev/null"));
        for (const QString& line : text.split(u'\n')) {
            if (line.contains(u'['))
                bracketed << line;
        }
        return {PdfPageCount(pdf), bracketed};
    }

    // The graph view's axes by name, in the order made.
    QStringList AxisNames()
    {
        CShellGraphWnd& graph = Pane().GraphView()->Graph();
        // The vector is sized to the axis count before getAllAxesId fills it.
        std::vector<unsigned int> ids(static_cast<std::size_t>(graph.getAxesCount()));
        graph.getAllAxesId(ids);
        QStringList names;
        for (unsigned int id : ids)
            names << graph.getAxisName(static_cast<int>(id));
        return names;
    }

    // The caption of the report header's item `name`.
    std::wstring HeaderCaption(const std::wstring& name)
    {
        for (const auto& item : ReportView().Report()->GetBand(CReport::kReportHeader).GetItems()) {
            if (item->m_name == name)
                return item->m_caption;
        }
        // A text no caption matches, so a missing item fails the comparison with its name shown.
        return L"(no " + name + L")";
    }

    // The command of a language in the frame's language menu.
    int CommandOf(std::uint16_t language)
    {
        // The command is kCommandFirstLanguage plus the language's index among those offered; a
        // language that is not offered is a failure and yields 0.
        const std::vector<std::uint16_t>& languages = App().GetLanguageManager().Languages();
        for (std::size_t i = 0; i < languages.size(); ++i) {
            if (languages[i] == language)
                return CMainFrame::kCommandFirstLanguage + static_cast<int>(i);
        }
        ADD_FAILURE() << "language " << language << " is not offered";
        return 0;
    }

    std::unique_ptr<CMainFrame> m_frame;
};

}

TEST_F(LanguageSwitchTest, ALoadedPeriodStaysInEveryViewAndTheReportInEachLanguage)
{
    AddLoggerWithData();
    Load();
    const Loaded before = Snapshot();
    // 576 rows are the 2 × 86400 / 300 instants; the summary has one row per archival parameter.
    ASSERT_EQ(576u, before.tableValues.size());
    ASSERT_EQ(2u, before.summary.size());
    EXPECT_EQ("<off>;<off>", before.tableValues[5]);
    EXPECT_EQ((std::vector<std::wstring>{L"Event 1", L"Event 2", L"Event 3"}), before.events);
    // More than three pages, so the page-count comparison covers a report that spans pages.
    ASSERT_GT(before.reportPages, 3);
    // The preview before any switch sets the baseline: its page count equals the view's and no
    // line holds a "[".
    const auto [pagesBefore, bracketedBefore] = Preview(QStringLiteral("before"));
    ASSERT_EQ(before.reportPages, pagesBefore);
    ASSERT_TRUE(bracketedBefore.isEmpty()) << bracketedBefore.join(u'\n').toStdString();

    const struct {
        const char* name;
        std::uint16_t language;
    } languages[] = {{"Ukrainian", 0x0422}, {"Russian", 0x0419}, {"English", 0x0409}};
    // Three switches in turn, ending in English; each is compared with the one snapshot taken
    // before the first.
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        m_frame->OnLanguage(CommandOf(language.language));
        ASSERT_EQ(language.language, App().GetLanguageManager().CurrentLanguage());
        // Queued events run before the views are read.
        QCoreApplication::processEvents();

        ExpectSame(before, Snapshot());
        EXPECT_TRUE(Bracketed().isEmpty()) << Bracketed().join(u'\n').toStdString();
        const auto [pages, bracketed] = Preview(QString::fromLatin1(language.name));
        EXPECT_EQ(before.reportPages, pages);
        EXPECT_TRUE(bracketed.isEmpty()) << bracketed.join(u'\n').toStdString();

        // The words are the new language's.
        EXPECT_EQ(ShellText(40114), CellText(Table().Grid(), -1, -1));
        // Row 5 carries the state set at n = 5, so its word must be the new language's.
        EXPECT_EQ(ShellText(41001), CellText(Table().Grid(), 0, 5));
        EXPECT_EQ(ShellText(40080), CellText(Summary().Grid(), -1, -1));
        // The summary's second row shows the symbol of unit 10.
        EXPECT_EQ(QString::fromStdWString(GetMeasureUnitSymbol(10)), CellText(Summary().Grid(), 0, 1));
        EXPECT_EQ((QStringList{QString::fromStdWString(GetMeasureUnitText(0)),
                               QString::fromStdWString(GetMeasureUnitText(10))}),
                  AxisNames());
        EXPECT_EQ(ShellText(46549), ReportToolbar().TableBox().text());
        EXPECT_EQ(LoadResourceString(40089), HeaderCaption(L"Memo_ReportTitle"));
        EXPECT_EQ(LoadResourceString(40080), HeaderCaption(L"Memo_ChannelTitle"));
        ExpectNoMissingTexts(*m_frame);
        // Screenshots are taken for one language only, the table view first and then the report
        // view, each shown through its menu action.
        if (language.language == 0x0422) {
            FindAction(*m_frame, CMainFrame::kCommandViewTable)->trigger();
            Screenshot(*m_frame, QStringLiteral("reports/language-switch-table"));
            FindAction(*m_frame, CMainFrame::kCommandViewReport)->trigger();
            Screenshot(*m_frame, QStringLiteral("reports/language-switch-report"));
        }
    }
}
