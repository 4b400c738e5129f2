// The table view, the summary strip and the device log view: columns and rows of the current data logger, the
// values of a period load, printing and export.
#include "app/views/CDeviceLogView.h"
#include "app/document/CKelvaroDoc.h"
#include "app/shell/CPrintSetup.h"
#include "app/frame/CSwitchPane.h"
#include "app/views/CTableView.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/document/CUpdateHint.h"
#include "database/CDBArchRecord.h"
#include "database/CDBDeviceEventRecord.h"
#include "devices/CDevice.h"
#include "grid/CDGCell.h"
#include "grid/CDGPrintJob.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/language/ScopedLanguage.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

namespace {

// Parameter ids of the first logger. kNotArchived has archival 0, so it gets neither a table
// column nor a summary row. kOtherLogger exists only in the "SN-8" logger, so values of these ids
// show whether a view drops parameters that are not its own.
constexpr std::int32_t kT1 = 101;
constexpr std::int32_t kRh = 102;
constexpr std::int32_t kT2 = 103;
constexpr std::int32_t kNotArchived = 104;
constexpr std::int32_t kOtherLogger = 201;
constexpr CTime kStart = 1'710'504'000; // 15.03.2024 14:00:00 in Kyiv

// Builds one archive value with state 0 unless given. The tests show how a state is shown: 11
// reads "off", 12 reads "alarm" and 7 reads "Unknown State!", whatever the data value. Values with
// a non-zero state never count in the summary.
CDBArchRecord Value(std::int32_t param, CTime time, double data, std::int16_t state = 0)
{
    CDBArchRecord record;
    record.m_paramId = param;
    record.m_dateTime = time;
    record.m_data = data;
    record.m_state = state;
    return record;
}

// Builds one logic entry, archival by default. Units 0 and 10 come out as "°C" and "%" in the
// headings the tests expect.
CDeviceLogic Logic(std::int32_t id, const wchar_t* name, std::int32_t unit, std::int32_t archival = 1)
{
    CDeviceLogic logic;
    logic.m_id = id;
    logic.m_showText = name;
    logic.m_measUnitId = unit;
    logic.m_archival = archival;
    return logic;
}

// The C library's locale for the test's length; numbers with a decimal comma under de_DE.
class ScopedCLocale
{
public:
    // The current locale's name is copied into a std::string before the second setlocale call,
    // because that call may overwrite the buffer the first one returned. The destructor needs this
    // copy to restore the old locale.
    explicit ScopedCLocale(const char* name) : m_old(std::setlocale(LC_ALL, nullptr))
    {
        // False when the system has no such locale. Each test asserts IsSet, so it stops rather
        // than pass quietly under the default locale.
        m_set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool IsSet() const { return m_set; }

private:
    std::string m_old;
    bool m_set = false;
};

// Row -1 reads a column heading and column -1 reads the side heading. For example, (0, -1) gives
// "T1 Room, °C" and (-1, 0) gives the first row's date.
QString Text(CDGCtrl& grid, int col, std::int32_t row)
{
    QString text;
    grid.CopyCellText(col, row, &text);
    return text;
}

// The pages of a PDF file, counted by their page objects.
int PdfPageCount(const std::string& path)
{
    // A missing file reads as empty and counts 0 pages.
    std::ifstream in(path, std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int pages = 0;
    // Each "/Type /Page" match is counted unless its first 12 characters are "/Type /Pages", the
    // page-tree node. A file with three page objects and one tree node gives 3.
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    }
    return pages;
}

// The first page's size in points, as pdfinfo gives it ("612 x 792").
std::string PdfPageSize(const std::string& path)
{
    std::string info;
    // pdfinfo runs through the shell with its errors dropped. If popen or pdfinfo fails, `info`
    // stays empty and the returned text names what was read, so a failed comparison shows
    // pdfinfo's output.
    if (FILE* pipe = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            info += buffer;
        pclose(pipe);
    }
    // Takes "595 x 420" out of a line such as "Page size:      595 x 420 pts (A5)".
    const std::regex size("Page size: +([0-9.]+ x [0-9.]+) pts");
    std::smatch match;
    return std::regex_search(info, match, size) ? match[1].str() : "(no page size in \"" + info + "\")";
}

class ArchiveViewsTest : public CApplicationFixture
{
protected:
    ArchiveViewsTest()
    {
        // Three archival parameters (°C, %, °C) and one that is not archived; the logic counts as loaded.
        m_logger = AddLogger(L"SN-7", {Logic(kT1, L"T1 Room", 0), Logic(kRh, L"RH Room", 10),
                                       Logic(kNotArchived, L"Battery", 0, 0), Logic(kT2, L"T2 Fridge", 0)});
        m_other = AddLogger(L"SN-8", {Logic(kOtherLogger, L"T Store", 0)});
        m_bare = AddLogger(L"SN-9", {});
    }

    CDevice* AddLogger(const wchar_t* serial, std::vector<CDeviceLogic> logic)
    {
        CDBDeviceDescr row;
        // Ids run 1, 2 and 3 in order of addition, because each call adds one device.
        row.m_id = static_cast<std::int32_t>(m_document.GetDevices().size()) + 1;
        row.m_serialNo = serial;
        auto device = std::make_unique<CDevice>(row);
        device->m_logic.assign(logic.begin(), logic.end());
        device->m_logicLoaded = true;
        return m_document.AddDevice(std::move(device), false);
    }

    void Select(CDevice* device)
    {
        // The current-data-reset hint is what makes the views drop their rows and rebuild columns
        // for `device`. Setting the current device alone would leave the old columns in place.
        m_document.SetCurrentDevice(device);
        m_document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    }

    // A pane with the program's strip and views, no toolbars, graph or report.
    std::unique_ptr<CSwitchPane> MakePane()
    {
        // The default makers with the graph and report makers taken out. The pane then makes
        // neither of those views, and the tests need none of their data.
        CPaneMakers makers = CPaneMakers::Defaults();
        makers.graphView = nullptr;
        makers.reportView = nullptr;
        auto pane = std::make_unique<CSwitchPane>(&m_document, nullptr, makers);
        // The 1280 × 800 size is the one the strip-geometry test computes its rectangles from.
        pane->resize(1280, 800);
        pane->CreateViews();
        pane->ShowTable();
        return pane;
    }

    // A period of three channels fed as the period load feeds the views: T1 every minute, RH once, T2 off and alarm.
    static void FeedPeriod(CSwitchPane& pane, int minutes)
    {
        // The pane hands out base-class views, and the tests know their concrete types.
        auto& table = static_cast<CTableView&>(*pane.TableView());
        auto& strip = static_cast<CToolbarMinmaxView&>(*pane.SummaryStrip());
        // Values are only accepted between BeginPeriod and EndPeriod; EndPeriod is where the table
        // and strip show them.
        pane.BeginPeriod(kStart, kStart + 60 * minutes);
        const auto feed = [&](const CDBArchRecord& value) {
            table.AddRecord(value);
            strip.AddValue(value);
        };
        for (int i = 0; i < minutes; ++i)
            feed(Value(kT1, kStart + 60 * i, 20.0 + 0.25 * i));
        feed(Value(kRh, kStart, 47.3));
        for (int i = 0; i < minutes; ++i)
            feed(Value(kT2, kStart + 60 * i, 0, i % 3 == 2 ? 12 : 11));
        pane.EndPeriod();
    }

    // Every file a test writes goes into the program folder.
    std::string PathOf(const std::string& name) const { return (ProgramFolder() / name).string(); }

    CKelvaroDoc m_document;
    CDevice* m_logger;
    CDevice* m_other;
    CDevice* m_bare;
};

TEST_F(ArchiveViewsTest, TableRowsJoinValuesByTimeAndShowStatesAsTexts)
{
    // Under a locale with a decimal comma, the table still shows "21.50". Its number texts do not
    // follow the C library's locale.
    ScopedCLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.IsSet());
    Select(m_logger);
    CTableView view(&m_document);
    view.resize(600, 300);
    view.InitialUpdate();
    CTableGrid& grid = view.Grid();
    // Only three columns: the non-archived parameter has none, and ColumnOf reports -1 for it.
    ASSERT_EQ(3, grid.GetColumnCount());
    EXPECT_EQ("T1 Room, °C", Text(grid, 0, -1));
    EXPECT_EQ("RH Room, %", Text(grid, 1, -1));
    EXPECT_EQ("T2 Fridge, °C", Text(grid, 2, -1));
    EXPECT_EQ(-1, view.ColumnOf(kNotArchived));
    // Each column is wide enough for its heading.
    CDGCell heading;
    grid.GetHeadingDefault(&heading);
    ASSERT_NE(nullptr, heading.GetFont());
    for (int col = 0; col < 3; ++col)
        EXPECT_GT(grid.GetColumnWidth(col), QFontMetrics(*heading.GetFont()).horizontalAdvance(Text(grid, col, -1)))
            << "column " << col;

    // Values with equal times join into one row. The kNotArchived value and the unknown parameter
    // 999 are dropped. Because 999 is the only value at kStart + 120, no third row appears.
    view.BeginPeriod(kStart, kStart + 120);
    for (const CDBArchRecord& value :
         {Value(kT1, kStart, 21.5), Value(kRh, kStart, 47.0), Value(kT2, kStart, 3.0, 11), Value(kT1, kStart + 60, 1, 12),
          Value(kRh, kStart + 60, 5, 7), Value(kT2, kStart + 60, -4, 11), Value(kNotArchived, kStart + 60, 9.0),
          Value(999, kStart + 120, 9.0)})
        view.AddRecord(value);
    view.EndPeriod();

    ASSERT_EQ(2, grid.GetRowCount());
    // The first entry of each row is the side heading. Numbers show two decimals (21.5 becomes
    // "21.50"). A state text replaces the value, so T2's 3.0 with state 11 reads "off".
    const QString expected[2][4] = {{"15.03.2024 14:00:00", "21.50", "47.00", "off"},
                                    {"15.03.2024 14:01:00", "alarm", "Unknown State!", "off"}};
    for (int row = 0; row < 2; ++row)
        for (int col = -1; col < 3; ++col)
            EXPECT_EQ(expected[row][col + 1], Text(grid, col, row)) << "row " << row << " col " << col;

    // The next period's start empties the rows, and a period without values leaves them empty.
    view.BeginPeriod(kStart, kStart + 60);
    EXPECT_EQ(0, grid.GetRowCount());
    view.EndPeriod();
    EXPECT_EQ(0, grid.GetRowCount());
}

TEST_F(ArchiveViewsTest, SummaryTakesOnlyValidValuesOfItsOwnRows)
{
    ScopedCLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.IsSet());
    Select(m_logger);
    CToolbarMinmaxView strip(&m_document);
    strip.resize(600, 120);
    strip.InitialUpdate();
    MyDgArchSummaryInfo& grid = strip.Grid();
    // One row for each archival parameter of the current logger; the non-archived one gets none.
    ASSERT_EQ(3, grid.GetRowCount());

    // Columns 1 to 3 hold the lowest, highest and mean value. A single valid value, 21.5, fills
    // all three. RH has no values and T2 has only values with non-zero states, so both show "---".
    // The values of parameters 104 and 999 match no row and change nothing.
    strip.BeginPeriod(kStart, kStart + 600);
    strip.AddValue(Value(kT1, kStart, 21.5));
    strip.AddValue(Value(kT2, kStart, 5.0, 11));
    strip.AddValue(Value(kT2, kStart + 60, 6.0, 12));
    strip.AddValue(Value(kNotArchived, kStart, 1000.0));
    strip.AddValue(Value(999, kStart, -1000.0));
    strip.EndPeriod();
    const QString first[3][5] = {{"T1 Room", "°C", "21.5", "21.5", "21.5"},
                                 {"RH Room", "%", "---", "---", "---"},
                                 {"T2 Fridge", "°C", "---", "---", "---"}};
    for (int row = 0; row < 3; ++row)
        for (int col = -1; col < 4; ++col)
            EXPECT_EQ(first[row][col + 1], Text(grid, col, row)) << "row " << row << " col " << col;

    strip.AddValue(Value(kT1, kStart + 60, 18.25));
    strip.AddValue(Value(kT1, kStart + 120, 25.0));
    // ShowValues refreshes the texts during a period. Mean: (21.5 + 18.25 + 25) / 3 = 21.58333…,
    // shown as "21.5833". Whole numbers lose their decimals ("25").
    strip.ShowValues();
    EXPECT_EQ("18.25", Text(grid, 1, 0));
    EXPECT_EQ("25", Text(grid, 2, 0));
    EXPECT_EQ("21.5833", Text(grid, 3, 0));

    // A new period starts from nothing again.
    strip.BeginPeriod(kStart, kStart + 600);
    strip.AddValue(Value(kT1, kStart, -3.0));
    strip.EndPeriod();
    EXPECT_EQ("-3", Text(grid, 1, 0));
    EXPECT_EQ("-3", Text(grid, 3, 0));
}

TEST_F(ArchiveViewsTest, StripHeightFollowsTheRowsAndThePaneLaysOutAgain)
{
    Select(m_logger);
    std::unique_ptr<CSwitchPane> pane = MakePane();
    auto& strip = static_cast<CToolbarMinmaxView&>(*pane->SummaryStrip());
    MyDgArchSummaryInfo& grid = strip.Grid();
    const int heading = grid.GetTopHeadingHeight();
    const int row = grid.GetRowHeight(0);
    ASSERT_GT(heading, 0);
    ASSERT_GT(row, 0);
    // Height is the top heading plus one row height for each of the three rows, plus 8 pixels.
    EXPECT_EQ(heading + 3 * row + 8, strip.StripHeight());
    // The pane lays out its children only once posted events run. Without this step the geometry
    // below would still be the old one.
    QCoreApplication::processEvents();
    // The strip sits at the pane's bottom edge across its full 1280-pixel width.
    EXPECT_EQ(QRect(0, 800 - strip.StripHeight(), 1280, strip.StripHeight()), strip.geometry());

    Select(m_bare);
    // A logger without logic leaves no rows, so the height shrinks to the heading plus 8.
    EXPECT_EQ(heading + 8, strip.StripHeight());
    EXPECT_EQ(0, grid.GetRowCount());
    QCoreApplication::processEvents();
    EXPECT_EQ(QRect(0, 800 - heading - 8, 1280, heading + 8), strip.geometry());
    // The table fills the space from y = 90 down to the strip's top, so it grows when the strip
    // shrinks.
    EXPECT_EQ(QRect(0, 90, 1280, 800 - heading - 8 - 90), pane->TableView()->geometry());
}

TEST_F(ArchiveViewsTest, ChangeOfLoggerDropsTheOldColumnsRowsAndEvents)
{
    Select(m_logger);
    std::unique_ptr<CSwitchPane> pane = MakePane();
    auto& table = static_cast<CTableView&>(*pane->TableView());
    auto& log = static_cast<CDeviceLogView&>(*pane->DeviceLogView());
    auto& strip = static_cast<CToolbarMinmaxView&>(*pane->SummaryStrip());
    FeedPeriod(*pane, 5);
    pane->AddEvent(CDBDeviceEventRecord(1, kStart, 1, 0, 1, L"Logging started"));
    ASSERT_EQ(5, table.Grid().GetRowCount());
    ASSERT_EQ(1, log.Grid().GetRowCount());

    // A load of the old logger under way when another one is selected.
    pane->BeginPeriod(kStart, kStart + 600);
    table.AddRecord(Value(kT1, kStart, 1.0));
    // The reset hint empties the rows, the log rows and its event list, and builds the new
    // logger's single column. The later T1 value then finds no column and is dropped. Only the
    // SN-8 value at 14:02:00 fills a row: "7.00" in the table and "7" in the strip.
    Select(m_other);
    EXPECT_EQ(0, table.Grid().GetRowCount());
    EXPECT_EQ(0, log.Grid().GetRowCount());
    EXPECT_TRUE(log.Grid().m_events.empty());
    ASSERT_EQ(1, table.Grid().GetColumnCount());
    EXPECT_EQ("T Store, °C", Text(table.Grid(), 0, -1));
    EXPECT_EQ(-1, table.ColumnOf(kT1));
    for (const CDBArchRecord& value : {Value(kT1, kStart + 60, 2.0), Value(kOtherLogger, kStart + 120, 7.0)}) {
        table.AddRecord(value);
        strip.AddValue(value);
    }
    pane->EndPeriod();
    ASSERT_EQ(1, table.Grid().GetRowCount());
    EXPECT_EQ("15.03.2024 14:02:00", Text(table.Grid(), -1, 0));
    EXPECT_EQ("7.00", Text(table.Grid(), 0, 0));
    ASSERT_EQ(1, strip.Grid().GetRowCount());
    EXPECT_EQ("7", Text(strip.Grid(), 1, 0));

    // No logger: no columns and no rows at all.
    Select(nullptr);
    EXPECT_EQ(0, table.Grid().GetColumnCount());
    EXPECT_EQ(0, strip.Grid().GetRowCount());
}

TEST_F(ArchiveViewsTest, DeviceLogShowsTheEventsHandedOverDuringAPeriod)
{
    Select(m_logger);
    std::unique_ptr<CSwitchPane> pane = MakePane();
    auto& log = static_cast<CDeviceLogView&>(*pane->DeviceLogView());
    // An event handed over before the period begins is gone once BeginPeriod runs.
    pane->AddEvent(CDBDeviceEventRecord(1, kStart - 600, 9, 0, 1, L"From before"));
    pane->BeginPeriod(kStart, kStart + 3600);
    EXPECT_EQ(0, log.Grid().GetRowCount());
    pane->AddEvent(CDBDeviceEventRecord(1, kStart + 60, 1, 0, 1, L"Logging started"));
    pane->AddEvent(CDBDeviceEventRecord(1, kStart + 120, 2, 3, 1, L"Battery low"));
    // Events are shown at once, without waiting for EndPeriod.
    EXPECT_EQ(2, log.Grid().GetRowCount());
    pane->EndPeriod();
    ASSERT_EQ(2, log.Grid().GetRowCount());
    EXPECT_EQ("15.03.2024 14:01:00", Text(log.Grid(), -1, 0));
    EXPECT_EQ("Logging started", Text(log.Grid(), 0, 0));
    EXPECT_EQ("Battery low", Text(log.Grid(), 0, 1));

    const std::string pdf = PathOf("events.pdf");
    // The fixture's print hook writes the next print into this file. The log's two rows fit on one
    // page.
    Hooks().ExpectPrint(QString::fromStdString(pdf));
    log.Print();
    EXPECT_EQ(1, PdfPageCount(pdf));
}

TEST_F(ArchiveViewsTest, TableExportWritesTheTextsShown)
{
    Select(m_logger);
    std::unique_ptr<CSwitchPane> pane = MakePane();
    FeedPeriod(*pane, 4);
    CTableGrid& grid = static_cast<CTableView&>(*pane->TableView()).Grid();

    // The expected file is built from the texts on screen. It starts with the three bytes the
    // export writes first, then rows from the heading row (-1) down. Each row starts at the side
    // heading (column -1), cells are joined by ';' and each row ends with CR LF.
    std::string shown = "\xEF\xBB\xBF";
    for (std::int32_t row = -1; row < grid.GetRowCount(); ++row) {
        for (int col = -1; col < grid.GetColumnCount(); ++col)
            shown += Text(grid, col, row).toStdString() + (col + 1 < grid.GetColumnCount() ? ";" : "\r\n");
    }
    // RH has no value at 14:02:00, so its cell is empty, and T2's state 12 shows as "alarm".
    EXPECT_NE(std::string::npos, shown.find("15.03.2024 14:02:00;20.50;;alarm\r\n")) << shown;

    const std::string path = PathOf("table.csv");
    // The script answers the context menu with the export command and the file dialog with `path`,
    // then expects the success box. All of these must be queued before the menu opens.
    Hooks().ExpectMenu(static_cast<int>(CDGResizingCtrl::kIdExportMenu));
    Hooks().ExpectFileName(QString::fromStdString(path), 1);
    Hooks().ExpectBox(QStringLiteral("File was created successfully."), QMessageBox::Information);
    // The scripted menu runs synchronously, so the file is complete when ShowPopupMenu returns.
    grid.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
    std::ifstream in(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(shown, written);
    // The headings as the user reads them, the side heading's own first.
    EXPECT_EQ(0u, written.find("\xEF\xBB\xBF"
                               "Date and Time;T1 Room, °C;RH Room, %;T2 Fridge, °C\r\n"))
        << written;
    // The file dialog was opened in the documents folder.
    EXPECT_EQ(QString::fromStdString(DocumentsFolder().string()), Hooks().FileRequests().back().folder);
}

// The file keeps what is stored, not what the language shows: its date and number cells are the same before and
// after a language switch, under a process locale with a decimal comma too.
TEST_F(ArchiveViewsTest, TableExportKeepsItsDateAndNumberCellsAcrossALanguageSwitch)
{
    ScopedCLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.IsSet());
    Select(m_logger);
    std::unique_ptr<CSwitchPane> pane = MakePane();
    FeedPeriod(*pane, 4);
    CTableGrid& grid = static_cast<CTableView&>(*pane->TableView()).Grid();
    // The rows of the file, each with its date and number cells and the other cells emptied.
    const auto exportRows = [&](const std::string& name) {
        const std::string path = PathOf(name);
        Hooks().ExpectMenu(static_cast<int>(CDGResizingCtrl::kIdExportMenu));
        Hooks().ExpectFileName(QString::fromStdString(path), 1);
        // The success text is read through the resources, so the same expectation holds after the
        // language switch.
        Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(41923)), QMessageBox::Information);
        grid.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
        // Fails the test if any queued answer went unused, for example when the export never asked
        // for a file name.
        Hooks().VerifyAllUsed();
        std::ifstream in(path, std::ios::binary);
        const QString file = QString::fromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
        // A cell survives only if it is a whole date "dd.mm.yyyy hh:mm:ss" or a plain number with
        // a point. Headings and state texts such as "off" are emptied, so the two files are
        // compared on their stored values alone.
        const QRegularExpression dateOrNumber(
            QStringLiteral("^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d|-?\\d+(\\.\\d+)?)$"));
        QStringList rows = file.split(QStringLiteral("\r\n"));
        // Drops the heading row, which differs between languages.
        rows.removeFirst();
        for (QString& row : rows) {
            QStringList cells = row.split(u';');
            for (QString& cell : cells) {
                if (!dateOrNumber.match(cell).hasMatch())
                    cell.clear();
            }
            row = cells.join(u';');
        }
        return rows;
    };
    const QStringList english = exportRows("english.csv");
    QStringList ukrainian;
    {
        const ScopedLanguage language("KelvaroUKR.lng");
        ASSERT_TRUE(language.Loaded());
        // The language hint makes the views take their texts from the newly loaded language before
        // the second export.
        m_document.UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintLanguageChanged));
        ukrainian = exportRows("ukrainian.csv");
    }
    EXPECT_TRUE(english.contains(QStringLiteral("15.03.2024 14:02:00;20.50;;"))) << english.join(u'|').toStdString();
    EXPECT_EQ(english, ukrainian);
}

TEST_F(ArchiveViewsTest, MenusOfferThePrintCommandsOfEachView)
{
    Select(m_logger);
    std::unique_ptr<CSwitchPane> pane = MakePane();
    FeedPeriod(*pane, 3);
    CTableGrid& table = static_cast<CTableView&>(*pane->TableView()).Grid();
    MyDgDeviceLog& log = static_cast<CDeviceLogView&>(*pane->DeviceLogView()).Grid();

    const QString preview = QString::fromStdString(PathOf("preview.pdf"));
    // The table's menu is answered with Print Preview, and the preview hook writes the preview
    // into `preview`. A non-empty file afterwards shows the preview ran.
    Hooks().ExpectMenu(static_cast<int>(MyDgTableView::kIdPrintPreviewMenu));
    Hooks().ExpectPreview(preview);
    table.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
    // The log's menu is answered with -1, so only its entries are recorded. Its only entry is the
    // CSV export.
    Hooks().ExpectMenu(-1);
    log.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);

    ASSERT_EQ(2u, Hooks().Menus().size());
    EXPECT_EQ((QStringList{"Export Data to CSV File", "Print", "Print Preview"}), Hooks().Menus()[0].texts);
    EXPECT_EQ(QStringList{"Export Data to CSV File"}, Hooks().Menus()[1].texts);
    EXPECT_GT(QFileInfo(preview).size(), 0);
}

// The first row and column of `image` that hold a pixel that is not white; -1 when blank.
QPoint FirstInk(const QImage& image)
{
    // `top` is the first row holding ink, and `left` is the smallest x over all ink pixels. A
    // blank image keeps top at -1, and -1 is returned for x as well.
    int top = -1;
    int left = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (top < 0)
                    top = y;
                left = std::min(left, x);
            }
    return {top < 0 ? -1 : left, top};
}

TEST_F(ArchiveViewsTest, PrintingRepeatsTheHeadingsOnEveryPageInsideTheMargins)
{
    Select(m_logger);
    CTableView view(&m_document);
    view.resize(600, 400);
    view.InitialUpdate();
    // 500 minutes of three parameters make 500 rows; each value is i * 0.5 plus the parameter id.
    view.BeginPeriod(kStart, kStart + 500 * 60);
    for (int i = 0; i < 500; ++i)
        for (std::int32_t param : {kT1, kRh, kT2})
            view.AddRecord(Value(param, kStart + 60 * i, i * 0.5 + param));
    view.EndPeriod();
    ASSERT_EQ(500, view.Grid().GetRowCount());

    const std::string pdf = PathOf("table.pdf");
    Hooks().ExpectPrint(QString::fromStdString(pdf));
    view.Print();
    // The print job's page list and the PDF's page objects must agree. More than five pages
    // ensures the heading repeats at least five times.
    const std::size_t pages = view.Grid().GetPrintJob()->Pages().size();
    EXPECT_GT(pages, 5u);
    EXPECT_EQ(static_cast<int>(pages), PdfPageCount(pdf));

    // The same pages drawn into images of a 96 dpi A4 sheet.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(PathOf("metrics.pdf")));
    printer.setResolution(96);
    ASSERT_EQ(static_cast<int>(pages), view.Grid().PrintInit(&printer, 0, 0, 2, 499));
    QImage page[2];
    for (int i = 0; i < 2; ++i) {
        // Each image has the printer's page size in device pixels, filled white so FirstInk sees
        // only what the grid draws.
        page[i] = QImage(printer.width(), printer.height(), QImage::Format_RGB32);
        page[i].fill(Qt::white);
        QPainter painter(&page[i]);
        ASSERT_EQ(0, view.Grid().PrintPage(&painter, i + 1));
    }
    // A 10 mm margin at 96 dpi is 10 × 96 / 25.4 ≈ 37.8 pixels. The first ink must lie within 3
    // pixels of that, from the left and from the top, on both pages.
    const double pixelsPerMm = 96 / 25.4;
    for (const QImage& image : page) {
        const QPoint ink = FirstInk(image);
        EXPECT_NEAR(10 * pixelsPerMm, ink.x(), 3);
        EXPECT_NEAR(10 * pixelsPerMm, ink.y(), 3);
    }
    // The heading row (the corner and the column headings) is the same at the top of both pages, the side heading
    // goes on with later times.
    const QPoint ink = FirstInk(page[1]);
    // A 12-pixel band at the first ink, spanning the printed width, must match on both pages. The
    // same band 60 pixels lower holds data rows and must differ, since page two goes on with later
    // times.
    const QRect headingBand(ink.x(), ink.y(), page[1].width() - 2 * ink.x(), 12);
    EXPECT_EQ(page[0].copy(headingBand), page[1].copy(headingBand));
    EXPECT_NE(page[0].copy(headingBand.translated(0, 60)), page[1].copy(headingBand.translated(0, 60)));
    page[1].save(QString::fromStdString(PathOf("page2.png")));
}

// File > "Print Setup...": the paper and orientation chosen there are those of the next print and preview, and a
// cancelled set-up keeps the earlier choice.
TEST_F(ArchiveViewsTest, ThePrintSetUpsChoiceIsUsedByTheNextPrintAndPreview)
{
    // Resets the print set-up singleton when the test ends, even after a failed assertion, so the
    // A5 choice does not reach other tests.
    struct ForgetChoice {
        ~ForgetChoice() { CPrintSetup::Instance().Reset(); }
    } forget;
    Select(m_logger);
    CTableView view(&m_document);
    view.resize(600, 400);
    view.InitialUpdate();
    view.BeginPeriod(kStart, kStart + 600);
    for (int i = 0; i < 10; ++i)
        view.AddRecord(Value(kT1, kStart + 60 * i, 20 + i));
    view.EndPeriod();

    const std::string before = PathOf("before.pdf");
    Hooks().ExpectPrint(QString::fromStdString(before));
    view.Print();
    // A5 landscape is 595 × 420 points. This check shows the default paper differs, so the later
    // equal sizes can only come from the set-up.
    ASSERT_NE("595 x 420", PdfPageSize(before)) << "the default paper is not the one chosen below";

    Hooks().ExpectPrintSetup([](QPrinter& printer) {
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
    });
    EXPECT_TRUE(CPrintSetup::Instance().Run(&view));
    // The second set-up first checks that it opens on the stored A5 landscape. It then picks
    // Letter but is cancelled (false), so Run returns false and A5 stays the choice.
    Hooks().ExpectPrintSetup(
        [](QPrinter& printer) {
            EXPECT_EQ(QPageSize::A5, printer.pageLayout().pageSize().id()) << "the set-up starts from the choice";
            EXPECT_EQ(QPageLayout::Landscape, printer.pageLayout().orientation());
            printer.setPageSize(QPageSize(QPageSize::Letter));
        },
        false);
    EXPECT_FALSE(CPrintSetup::Instance().Run(&view));

    const std::string printed = PathOf("a5.pdf");
    const std::string previewed = PathOf("a5-preview.pdf");
    Hooks().ExpectPrint(QString::fromStdString(printed));
    view.Print();
    Hooks().ExpectPreview(QString::fromStdString(previewed));
    view.PrintPreview();
    EXPECT_EQ("595 x 420", PdfPageSize(printed));
    EXPECT_EQ("595 x 420", PdfPageSize(previewed));
}

TEST_F(ArchiveViewsTest, TableModeOnScreen)
{
    Select(m_logger);
    std::unique_ptr<CSwitchPane> pane = MakePane();
    // Forty minutes give more rows than the view shows. The pane is then shown and exposed, and
    // events are processed before the checks and the screenshot.
    FeedPeriod(*pane, 40);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->TableView()->isVisible());
    EXPECT_TRUE(pane->SummaryStrip()->isVisible());
    ExpectNoMissingTexts(*pane);
    Screenshot(*pane, QStringLiteral("app/table-mode"));
}

}
