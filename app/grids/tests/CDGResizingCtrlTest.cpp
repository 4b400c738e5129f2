// The grid base: export to a delimited file through the shell's hooks, and columns that follow the width.
#include "app/grids/CDGResizingCtrl.h"
#include "app/grids/MyDgTableView.h"

#include "grid/CDGCell.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Virtual rows: each row's side heading and then its columns; the headings stored in the cell store.
class CTestGrid : public CDGResizingCtrl
{
public:
    void OnSetup() override
    {
        CDGResizingCtrl::OnSetup();
        EnableMenu(true);
    }
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override
    {
        if (!PrepareVirtualRow(col, row, rows.size(), cell))
            return;
        const QStringList& fields = rows[static_cast<std::size_t>(row)];
        // Field 0 of each row is its side heading, so column col reads field col + 1; a column
        // past the row's fields shows UnknownColumnText.
        cell->SetText(col + 1 < fields.size() ? fields[col + 1] : UnknownColumnText());
    }
    bool OnMenuStart(int, std::int32_t, int) override { return StartExportMenu(); }
    void OnMenuCommand(int, std::int32_t, int, unsigned id) override { RunExportCommand(id); }
    using CDGResizingCtrl::SetSideHeadingNumbersRows;

    // The corner and column headings, then the rows.
    void Fill(const QStringList& headings, std::vector<QStringList> data)
    {
        // The first heading is the corner, so { "", "A", "B" } gives two columns.
        SetColumnCount(static_cast<int>(headings.size()) - 1);
        for (int col = -1; col + 1 < headings.size(); ++col)
            SetCellText(col, -1, headings[col + 1]);
        rows = std::move(data);
        // The row count is set only after rows holds the new data, so any cell the grid asks for
        // reads that data.
        SetRowCount(static_cast<std::int32_t>(rows.size()));
    }

    std::vector<QStringList> rows;
};

const QString kCreated = QStringLiteral("File was created successfully.");

class GridExportTest : public CApplicationFixture
{
protected:
    GridExportTest()
    {
        m_host.resize(400, 300);
        m_grid.CreateGrid({0, 0, 400, 300}, &m_host, 77);
    }

    // Exports go to the program folder, where the cancel and failure tests count its entries.
    std::string PathOf(const std::string& name) const { return (ProgramFolder() / name).string(); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Chooses the export from the grid's menu, answering the file dialog with `path` and `filter`.
    static void ExportThroughMenu(CScriptedShellHooks& hooks, CDGCtrl& grid, const std::string& path, int filter = -1)
    {
        // The scripted hooks answer the next menu with the export id and the next file dialog with
        // path and filter.
        hooks.ExpectMenu(static_cast<int>(CDGResizingCtrl::kIdExportMenu));
        hooks.ExpectFileName(QString::fromStdString(path), filter);
        // The export has run by the time this returns, so callers read the file right after.
        grid.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
    }

    // Builds the expected box text from the path, the errno value and the system's message for it.
    static QString ErrorBox(const std::string& path, int error, const char* text)
    {
        return QStringLiteral("Can not open file for writing.\nFile name: %1\nError code: %2 (%3).")
            .arg(QString::fromStdString(path))
            .arg(error)
            .arg(QString::fromUtf8(text));
    }

    QWidget m_host;
    CTestGrid m_grid;
};

TEST_F(GridExportTest, WritesEveryRowAsTheGridShowsIt)
{
    // Appended to the success text only when characters were replaced; here exactly one was.
    const QString replacedNote =
        QStringLiteral("\n1 characters that code page 1251 cannot hold were written as \"?\". To keep them, export "
                       "again as \"Text Files With Delimiters, UTF-8\".");
    struct Case {
        const char* name;
        std::function<void(CTestGrid&)> fill;
        int filter;
        std::string bytes;
        QString box;
    };
    // Filter 0 writes code page 1251, 1 writes UTF-8 with a byte order mark, and 2, all files,
    // also writes code page 1251.
    const Case cases[] = {
        {"no rows", [](CTestGrid& g) { g.Fill({"", "A", "B"}, {}); }, 0, ";A;B\r\n", kCreated},
        {"hidden side heading",
         [](CTestGrid& g) {
             g.Fill({"#", "Text"}, {{"1", "x"}, {"2", "y"}});
             // A side heading hidden by zero width is still exported.
             g.SetSideHeadingWidth(0);
         },
         0, "#;Text\r\n1;x\r\n2;y\r\n", kCreated},
        {"side heading of row numbers",
         [](CTestGrid& g) {
             g.Fill({"#", "Text"}, {{"1", "x"}, {"2", "y"}});
             // When the side heading only numbers the rows, both it and the corner are left out of
             // the file.
             g.SetSideHeadingNumbersRows(true);
         },
         0, "Text\r\nx\r\ny\r\n", kCreated},
        {"texts that need quotes",
         [](CTestGrid& g) { g.Fill({"", "A", "B", "C"}, {{"1", "a;b", "line\nfeed", "say \"hi\""}}); }, 0,
         ";A;B;C\r\n1;\"a;b\";\"line\nfeed\";\"say \"\"hi\"\"\"\r\n", kCreated},
        {"a column the grid does not know", [](CTestGrid& g) { g.Fill({"", "A", "B"}, {{"1", "x"}}); }, 0,
         ";A;B\r\n1;x;!!! ERROR !!!\r\n", kCreated},
        {"Cyrillic in code page 1251", [](CTestGrid& g) { g.Fill({"", "Склад"}, {}); }, 0,
         ";\xD1\xEA\xEB\xE0\xE4\r\n", kCreated},
        {"Cyrillic in UTF-8", [](CTestGrid& g) { g.Fill({"", "Склад"}, {}); }, 1, "\xEF\xBB\xBF;Склад\r\n", kCreated},
        {"all files means code page 1251", [](CTestGrid& g) { g.Fill({"", "Склад"}, {}); }, 2,
         ";\xD1\xEA\xEB\xE0\xE4\r\n", kCreated},
        {"a character code page 1251 lacks", [](CTestGrid& g) { g.Fill({"", "中"}, {}); }, 0, ";?\r\n",
         kCreated + replacedNote},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGrid grid;
        grid.CreateGrid({0, 0, 400, 300}, &m_host, 78);
        c.fill(grid);
        // Each case writes its own file, so an earlier case's output cannot pass for a later one.
        const std::string path = PathOf("export" + std::to_string(n++) + ".csv");
        Hooks().ExpectBox(c.box, QMessageBox::Information);
        ExportThroughMenu(Hooks(), grid, path, c.filter);
        EXPECT_EQ(Read(path), c.bytes);
    }
}

TEST_F(GridExportTest, TheSaveDialogProposesTheFileNameAndTheTwoFileTypes)
{
    m_grid.Fill({"", "A"}, {});
    Hooks().ExpectBox(kCreated, QMessageBox::Information);
    ExportThroughMenu(Hooks(), m_grid, PathOf("x.csv"));
    ASSERT_EQ(Hooks().FileRequests().size(), 1u);
    const CShellHooks::FileRequest& request = Hooks().FileRequests()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.fileName, "ExportedData.csv");
    EXPECT_EQ(request.defaultSuffix, "csv");
    // The proposed filter is index 0, the code page 1251 type.
    EXPECT_EQ(request.filterIndex, 0);
    EXPECT_EQ(request.filters, (QStringList{"Text Files With Delimiters (*.csv)",
                                            "Text Files With Delimiters, UTF-8 (*.csv)", "All Files (*.*)"}));
    EXPECT_EQ(Hooks().Menus().back().texts, QStringList{"Export Data to CSV File"});
}

TEST_F(GridExportTest, TheArchiveTableBeforeAnyDataWritesItsCornerText)
{
    MyDgTableView table;
    table.CreateGrid({0, 0, 400, 300}, &m_host, 79);
    const std::string path = PathOf("table.csv");
    Hooks().ExpectBox(kCreated, QMessageBox::Information);
    ExportThroughMenu(Hooks(), table, path);
    // Before any data the table has no columns or rows, so the corner text alone makes up the
    // file.
    EXPECT_EQ(Read(path), "Date and Time\r\n");
}

TEST_F(GridExportTest, CancelWritesNothingAndShowsNothing)
{
    m_grid.Fill({"", "A"}, {{"1", "x"}});
    // Entries are counted before and after, so any file left by a cancel would show.
    const auto entriesBefore = std::distance(fs::directory_iterator(ProgramFolder()), fs::directory_iterator());
    // An empty path answers the dialog as a cancel.
    ExportThroughMenu(Hooks(), m_grid, "");
    EXPECT_EQ(Hooks().FileRequests().size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(ProgramFolder()), fs::directory_iterator()), entriesBefore);
    EXPECT_TRUE(Hooks().Boxes().empty());
}

TEST_F(GridExportTest, AFolderThatCannotBeWrittenGivesTheErrorBox)
{
    m_grid.Fill({"", "A"}, {{"1", "x"}});
    const std::string path = PathOf("removed-folder/out.csv");
    Hooks().ExpectBox(ErrorBox(path, ENOENT, "No such file or directory"), QMessageBox::Critical);
    ExportThroughMenu(Hooks(), m_grid, path);
    // The export does not create the missing folder.
    EXPECT_FALSE(fs::exists(PathOf("removed-folder")));
}

TEST_F(GridExportTest, AWriteFailingHalfWayGivesTheErrorBoxAndLeavesNoFile)
{
    // 20000 rows of 32 bytes each, about 640 KB, are far beyond the 100 KiB limit set below.
    m_grid.Fill({"", "A", "B"}, std::vector<QStringList>(20000, QStringList{"12.03.2025 10:00:00", "21.5", "48.25"}));
    const std::string path = PathOf("big.csv");
    const auto entriesBefore = std::distance(fs::directory_iterator(ProgramFolder()), fs::directory_iterator());
    Hooks().ExpectBox(ErrorBox(path, EFBIG, "File too large"), QMessageBox::Critical);
    {
        // The limit makes write fail with EFBIG instead of raising the signal.
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 100 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ExportThroughMenu(Hooks(), m_grid, path);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_FALSE(fs::exists(path));
    // The temporary file is gone too: the folder holds as many entries as before.
    EXPECT_EQ(std::distance(fs::directory_iterator(ProgramFolder()), fs::directory_iterator()), entriesBefore);
}

class GridResizeTest : public CApplicationFixture
{
protected:
    // Resize events reach only a shown grid.
    GridResizeTest()
    {
        m_host.resize(1200, 400);
        m_host.show();
    }

    static std::vector<int> Widths(CDGCtrl& grid)
    {
        std::vector<int> widths;
        for (int col = 0; col < grid.GetColumnCount(); ++col)
            widths.push_back(grid.GetColumnWidth(col));
        return widths;
    }
    static int Sum(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

    QWidget m_host;
};

TEST_F(GridResizeTest, ColumnsFollowTheWidthOnlyBeyondTheThreshold)
{
    CTestGrid grid;
    grid.CreateGrid({0, 0, 400, 300}, &m_host, 80);
    grid.Fill({"", "A", "B", "C"}, {});
    for (int col = 0; col < 3; ++col)
        grid.SetColumnWidth(col, std::vector<int>{30, 30, 40}[static_cast<std::size_t>(col)]);
    grid.FitColumns();
    const int area = grid.GetColumnAreaWidth();
    ASSERT_GT(area, 100);
    // FitColumns makes the widths add up to exactly the column area.
    EXPECT_EQ(Sum(Widths(grid)), area);
    const std::vector<int> fitted = Widths(grid);

    grid.resize(grid.width() + 2, grid.height());
    // A growth of 2 pixels is below the threshold and refits nothing.
    EXPECT_EQ(Widths(grid), fitted);
    // The column area, too, is unchanged after the 2 pixels; after the next 200 it counts both,
    // 202 in all.
    EXPECT_EQ(grid.GetColumnAreaWidth(), area);

    grid.resize(grid.width() + 200, grid.height());
    EXPECT_EQ(grid.GetColumnAreaWidth(), area + 202);
    EXPECT_LE(Sum(Widths(grid)), area + 202);
    // Up to 3 pixels may be lost to rounding across the three columns.
    EXPECT_GE(Sum(Widths(grid)), area + 202 - 3);

    const std::vector<int> wide = Widths(grid);
    // Shrinking by even 1 pixel refits: the narrowest column gets narrower and the sum stays
    // within the area.
    grid.resize(grid.width() - 1, grid.height());
    const std::vector<int> narrowed = Widths(grid);
    EXPECT_LT(*std::min_element(narrowed.begin(), narrowed.end()), *std::min_element(wide.begin(), wide.end()));
    EXPECT_LE(Sum(narrowed), grid.GetColumnAreaWidth());
}

TEST_F(GridResizeTest, AColumnOfWidthZeroKeepsEveryWidth)
{
    CTestGrid grid;
    grid.CreateGrid({0, 0, 400, 300}, &m_host, 81);
    grid.Fill({"", "A", "B"}, {});
    grid.FitColumns();
    // A column of zero width stops the fitting, so the resizes that follow leave every width
    // alone.
    grid.SetColumnWidth(1, 0);
    const std::vector<int> before = Widths(grid);
    for (int width : {300, 600, 100})
        grid.resize(width, 300);
    EXPECT_EQ(Widths(grid), before);
}

// A view fills its grid while it is hidden and has never been laid out (the device log during a load in graph
// mode): the fit waits for the grid's first size instead of leaving its columns without width for good.
TEST_F(GridResizeTest, AFitBeforeTheFirstLayoutIsMadeAtTheFirstSize)
{
    QWidget hidden;
    CTestGrid grid;
    // Created with an empty rectangle inside a hidden parent, so no layout has happened yet.
    grid.CreateGrid({}, &hidden, 83);
    grid.Fill({"", "A", "B"}, {});
    grid.SetColumnWidth(0, 30);
    grid.SetColumnWidth(1, 60);
    grid.FitColumns();
    // The fit is deferred, and the widths set above stay until the grid first gets a size.
    EXPECT_EQ(Widths(grid), (std::vector<int>{30, 60}));

    hidden.resize(700, 300);
    hidden.show();
    grid.setGeometry(0, 0, 700, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    const int area = grid.GetColumnAreaWidth();
    ASSERT_GT(area, 300);
    EXPECT_EQ(Sum(Widths(grid)), area);
    // The 30-to-60 ratio survives the deferred fit to within 0.05.
    EXPECT_NEAR(2.0, static_cast<double>(grid.GetColumnWidth(1)) / grid.GetColumnWidth(0), 0.05);
}

TEST_F(GridResizeTest, TheArchiveTableKeepsItsWidths)
{
    MyDgTableView table;
    table.CreateGrid({0, 0, 400, 300}, &m_host, 82);
    // The table turns resizing off in its own set-up.
    EXPECT_FALSE(table.IsResizing());
    table.SetColumnCount(3);
    for (int col = 0; col < 3; ++col)
        table.SetColumnWidth(col, 50 + 10 * col);
    const std::vector<int> before = Widths(table);
    // Widths on both sides of the original 400, including 401 and 399, change no column.
    for (int width : {800, 401, 399, 120, 1000})
        table.resize(width, 300);
    EXPECT_EQ(Widths(table), before);
}

}
