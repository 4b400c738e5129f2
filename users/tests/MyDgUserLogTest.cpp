// The user event log grid on a real widget: sorting by heading clicks, sorted insertion, export, record dialog.
#include "users/CDialogUserLogRecord.h"
#include "users/MyDgUserLog.h"

#include "grid/CDGGrid.h"
#include "grid/CDGTopHdg.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/pty/ProcessResources.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The inputs for one record. Make copies each text into the record's own strings at once, so the
// pointers need only live until that call; this is why the large-sort test may pass c_str() of
// strings that later move inside their vector.
struct Row {
    CTime time;
    const char* user;
    const char* host;
    const char* action;
    const char* text;
};

// Every test gets a shown host widget with the grid filling it. The grid receives only raw record
// pointers, while m_records owns each record the test makes for as long as the fixture lives.
class MyDgUserLogTest : public CApplicationFixture
{
protected:
    MyDgUserLogTest()
    {
        // The host is sized and shown before any test runs, so heading clicks and double clicks
        // land on visible widgets at real coordinates. The grid's rectangle matches the host's 900
        // by 300 pixels.
        m_host.resize(900, 300);
        m_grid.CreateGrid({0, 0, 900, 300}, &m_host, 1036);
        m_host.show();
    }

    // Records made by the test, handed to the grid in this order (the load order).
    void Load(const std::vector<Row>& rows)
    {
        std::vector<MyDgUserLogRecord*> records;
        for (const Row& row : rows)
            records.push_back(Make(row));
        m_grid.SetRecords(records);
    }

    MyDgUserLogRecord* Make(const Row& row)
    {
        // Only the time comes from the row. The user, computer, action and description texts are
        // set straight on the record, and those are what the grid shows and exports.
        auto record = std::make_unique<MyDgUserLogRecord>(CDBEventRecord(row.time, 1, 1, 1));
        record->m_userText = QString::fromUtf8(row.user);
        record->m_hostText = QString::fromUtf8(row.host);
        record->m_actionText = QString::fromUtf8(row.action);
        record->m_descriptionText = QString::fromUtf8(row.text);
        // The record is stored in m_records before its address is returned; the unique_ptr keeps
        // that address fixed even when the vector grows.
        m_records.push_back(std::move(record));
        return m_records.back().get();
    }

    QString Text(int col, std::int32_t row)
    {
        QString text;
        // Row -1 reads a heading and column -1 reads the row-number column, as the first test
        // shows: Text(0, -1) gives the Date and Time heading with its mark, and Text(-1, -1) gives
        // the empty corner.
        m_grid.CopyCellText(col, row, &text);
        return text;
    }

    // The column's texts from the top row down.
    QStringList Column(int col)
    {
        QStringList texts;
        // Reads only as many rows as the grid reports, so after an insertion the count must be set
        // again for the new row to appear here.
        for (std::int32_t row = 0; row < m_grid.GetRowCount(); ++row)
            texts << Text(col, row);
        return texts;
    }

    // A click on the column's heading, as the mouse does it.
    void ClickHeading(int col)
    {
        // The point lies 4 pixels into the wanted column's heading. For column 2, with columns 0
        // and 1 at 150 and 100 pixels wide, x is 4 + 150 + 100 = 254. y stays at 5 pixels below
        // the heading's top.
        int x = 4;
        for (int c = 0; c < col; ++c)
            x += m_grid.GetColumnWidth(c);
        QWidget* heading = m_grid.GetTopHeading();
        // A press and a release at one point make up the click the heading reacts to.
        QTest::mousePress(heading, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
        QTest::mouseRelease(heading, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
    }

    // Declared before m_grid, so by language rules it is built before the grid and destroyed after
    // it; CreateGrid makes it the grid's parent.
    QWidget m_host;
    MyDgUserLog m_grid;
    std::vector<std::unique_ptr<MyDgUserLogRecord>> m_records;
};

constexpr CTime kNoon = 1'781'352'000; // 13.06.2026 12:00:00 UTC, 15:00:00 in Kyiv

TEST_F(MyDgUserLogTest, HeadingClicksSortStablyByCodeUnitsAndMoveTheMark)
{
    // Four records: two at kNoon and two a minute later, loaded out of time order. Two users are
    // "Zoe" with a capital and two names are lower-case, so both ties and code-unit order matter.
    Load({{kNoon + 60, "bob", "pc", "Login", "first"},
          {kNoon, "Zoe", "pc", "Logout", "second"},
          {kNoon + 60, "anna", "pc", "Login", "third"},
          {kNoon, "Zoe", "pc", "Login", "fourth"}});
    // Loaded: by time ascending, the two records of one second in load order.
    EXPECT_EQ((QStringList{"second", "fourth", "first", "third"}), Column(4));
    // Two spaces and "^" after the heading mark the ascending sort column; "v" marks descending,
    // as the steps below show.
    EXPECT_EQ("Date and Time  ^", Text(0, -1));
    EXPECT_EQ("", Text(-1, -1));
    // Row numbers run from 1 down the shown rows.
    EXPECT_EQ((QStringList{"1", "2", "3", "4"}), Column(-1));

    // A step holds the column clicked, the heading text expected in headingColumn afterwards, and
    // the descriptions from top to bottom.
    struct Step {
        int click;
        QString heading;
        int headingColumn;
        QStringList descriptions;
    };
    // Trace of the first step: the rows before it are second, fourth, first, third, with users
    // Zoe, Zoe, bob and anna. "Z" is code unit 90 and "a" is 97, so the user order is Zoe, Zoe,
    // anna, bob, which gives second, fourth, third, first, and the two Zoe rows keep their earlier
    // order. A second click on the same heading turns it descending. A click on a new heading
    // starts ascending, and in both directions equal keys keep the order the rows had before the
    // click.
    const Step steps[] = {
        // Capitals before small letters; equal users keep their order.
        {1, "User  ^", 1, {"second", "fourth", "third", "first"}},
        {1, "User  v", 1, {"first", "third", "second", "fourth"}},
        {3, "Action  ^", 3, {"first", "third", "fourth", "second"}},
        {0, "Date and Time  ^", 0, {"fourth", "second", "first", "third"}},
        // Same time reversed: equal keys still keep their order.
        {0, "Date and Time  v", 0, {"first", "third", "fourth", "second"}},
    };
    // The steps run one after another on the same grid, so each expected order starts from the
    // result of the step before.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.heading.toStdString());
        ClickHeading(step.click);
        EXPECT_EQ(step.heading, Text(step.headingColumn, -1));
        EXPECT_EQ(step.descriptions, Column(4));
    }
    // After the last step only the Date and Time heading keeps a mark; the User and Action
    // headings are back to their bare text.
    EXPECT_EQ("User", Text(1, -1));
    EXPECT_EQ("Action", Text(3, -1));
}

TEST_F(MyDgUserLogTest, InsertedAndMergedRecordsGoBeforeEqualKeysAscendingAndAfterThemDescending)
{
    // Two records share kNoon and a third is 10 seconds later; the grid starts ascending by time.
    Load({{kNoon, "a", "pc", "Login", "old 1"}, {kNoon, "a", "pc", "Login", "old 2"},
          {kNoon + 10, "a", "pc", "Login", "later"}});
    m_grid.InsertRecord(Make({kNoon, "a", "pc", "Login", "new"}));
    // The shown row count is set from Rows() after each insertion, so Column reads the new row
    // too.
    m_grid.SetRowCount(static_cast<std::int32_t>(m_grid.Rows().size()));
    // "new" has the same time as "old 1" and "old 2", and while ascending it lands before them.
    EXPECT_EQ((QStringList{"new", "old 1", "old 2", "later"}), Column(4));
    m_grid.InsertRecord(Make({kNoon + 99, "a", "pc", "Login", "last"}));
    m_grid.SetRowCount(static_cast<std::int32_t>(m_grid.Rows().size()));
    EXPECT_EQ("last", Column(4).back());

    // A click on the time column, already sorted, turns it descending. "last" at +99 and "later"
    // at +10 come first, and the three kNoon rows keep their order: new, old 1, old 2.
    ClickHeading(0);
    EXPECT_EQ((QStringList{"last", "later", "new", "old 1", "old 2"}), Column(4));
    // While descending, a record whose time equals existing rows goes after them, so "newest" ends
    // the list.
    m_grid.InsertRecord(Make({kNoon, "a", "pc", "Login", "newest"}));
    m_grid.SetRowCount(static_cast<std::int32_t>(m_grid.Rows().size()));
    EXPECT_EQ((QStringList{"last", "later", "new", "old 1", "old 2", "newest"}), Column(4));

    // A batch merged in one pass lands where one insertion after another would put it, in both directions.
    for (bool descending : {true, false}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        MyDgUserLog& grid = m_grid;
        // The first pass runs with the grid already descending. The second pass clicks the time
        // heading once more to get back to ascending.
        if (!descending)
            ClickHeading(0);
        std::vector<MyDgUserLogRecord*> batch = {Make({kNoon + 10, "b", "pc", "Login", "m1"}),
                                                 Make({kNoon, "b", "pc", "Login", "m2"}),
                                                 Make({kNoon + 10, "b", "pc", "Login", "m3"})};
        std::vector<MyDgUserLogRecord*> oneByOne = grid.Rows();
        // A second grid built from the same rows gives the order that one insertion after another
        // produces, to compare with a single merge.
        MyDgUserLog reference;
        reference.CreateGrid({0, 0, 100, 100}, &m_host, 2);
        reference.SetRecords(oneByOne);
        // A new grid starts in its own sort state. When that state differs from the tested grid's,
        // one click on its time heading turns it the other way.
        if (grid.GetSortColumn() != reference.GetSortColumn() || grid.IsAscending() != reference.IsAscending()) {
            reference.OnTopHeadingClicked(0, -1, false, nullptr, nullptr, 0);
        }
        ASSERT_EQ(grid.IsAscending(), reference.IsAscending());
        // Reloaded from the tested grid's current row order, so ties start in the same order in
        // both grids before anything is added.
        reference.RemoveAllRecords();
        reference.SetRecords(oneByOne);
        // By the rule fixed above, ascending: m2 goes before the kNoon rows, m1 goes before
        // "later", then m3 goes before m1. Descending: each record goes after its equal keys, so
        // m1 precedes m3.
        for (MyDgUserLogRecord* record : batch)
            reference.InsertRecord(record);
        grid.MergeRecords(batch);
        // Compares record pointers, so the same objects must be in the same order; equal texts
        // alone would not pass.
        EXPECT_EQ(reference.Rows(), grid.Rows());
        // The batch is taken out again so the next pass starts from the same rows; the records
        // themselves stay owned by m_records.
        for (MyDgUserLogRecord* record : batch)
            grid.RemoveRecord(record);
    }

    // Removing drops only the pointer; one that is not shown changes nothing but the count.
    const std::size_t before = m_grid.Rows().size();
    // The first row is removed twice; the second call has nothing left to drop.
    MyDgUserLogRecord* first = m_grid.Rows().front();
    m_grid.RemoveRecord(first);
    m_grid.RemoveRecord(first);
    EXPECT_EQ(before - 1, m_grid.Rows().size());
    EXPECT_EQ(static_cast<std::int32_t>(before - 1), m_grid.GetRowCount());
    // The row just past the last one reads as an empty string.
    EXPECT_EQ("", Text(0, m_grid.GetRowCount()));
}

// The headings as the user reads them, without the sort mark either way it points, and without the row numbers the
// grid hides. The file dialog opens in the documents folder, then in the folder of the last export.
TEST_F(MyDgUserLogTest, ExportWritesTheHeadingsAsReadWithoutSortMarkOrRowNumbers)
{
    // Both records share a computer text with brackets. Sorted by user ascending, "anna" comes
    // before "root".
    Load({{kNoon, "anna", "pc [10.0.0.1]", "Login", "x"}, {kNoon + 1, "root", "pc [10.0.0.1]", "Logout", "y"}});
    // The folder is created so the export path exists before the file dialog hook names it.
    const std::filesystem::path exports = DocumentsFolder() / "exports";
    std::filesystem::create_directories(exports);
    // Each case holds the User heading expected after one more click, the file to write, the
    // folder the file dialog should open in, and the data lines expected after the header line.
    const struct {
        const char* heading;
        std::filesystem::path path;
        std::filesystem::path dialogFolder;
        const char* rows;
    } cases[] = {
        {"User  ^", exports / "up.csv", DocumentsFolder(),
         "13.06.2026 15:00:00;anna;pc [10.0.0.1];Login;x\r\n13.06.2026 15:00:01;root;pc [10.0.0.1];Logout;y\r\n"},
        {"User  v", exports / "down.csv", exports,
         "13.06.2026 15:00:01;root;pc [10.0.0.1];Logout;y\r\n13.06.2026 15:00:00;anna;pc [10.0.0.1];Login;x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        // The first click sorts User ascending and the second descending, matching the order of
        // the case rows.
        ClickHeading(1);
        ASSERT_EQ(c.heading, Text(1, -1)) << "the grid itself shows the mark";
        // The hooks answer the popup menu with the export entry, the file dialog with the case's
        // path, and the success box. Each must be used before VerifyAllUsed.
        Hooks().ExpectMenu(static_cast<int>(CDGResizingCtrl::kIdExportMenu));
        Hooks().ExpectFileName(QString::fromStdString(c.path.string()));
        Hooks().ExpectBox(QStringLiteral("File was created successfully."), QMessageBox::Information);
        // Opening the popup over cell (0, 0) of the cell area starts the export chain that the
        // hooks answer.
        m_grid.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
        Hooks().VerifyAllUsed();
        // The folder handed to the latest file dialog: the documents folder for the first export,
        // and the exports folder afterwards.
        EXPECT_EQ(QString::fromStdString(c.dialogFolder.string()), Hooks().FileRequests().back().folder);
        // A binary read keeps the "\r\n" endings intact for the byte comparison.
        std::ifstream in(c.path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Fields are joined with ";" and every line, the header included, ends with "\r\n". The
        // row-number column is not written.
        EXPECT_EQ(std::string("Date and Time;User;Computer;Action;Description\r\n") + c.rows, bytes);
    }
}

TEST_F(MyDgUserLogTest, DoubleClickOpensTheRecordWithTheTextsAsShown)
{
    // The multi-line description checks that line breaks reach the record dialog; the second
    // record only makes the grid hold more than one row.
    Load({{kNoon, "root", "pc [10.0.0.1]", "Login", "line one\nline two"}, {kNoon + 5, "x", "y", "z", "w"}});
    // The callback runs while the dialog opened by the double click is up. It checks every field
    // and then closes the dialog itself.
    Hooks().ExpectDialog(CDialogUserLogRecord::kDialogId, [](QDialog& dialog) {
        EXPECT_EQ("Overview of event", dialog.windowTitle());
        auto text = [&dialog](int number) { return FindByNumber<QLineEdit>(dialog, number)->text(); };
        EXPECT_EQ("13.06.2026 15:00:00", text(CDialogUserLogRecord::kDateTime));
        EXPECT_EQ("root", text(CDialogUserLogRecord::kUser));
        EXPECT_EQ("pc [10.0.0.1]", text(CDialogUserLogRecord::kHost));
        EXPECT_EQ("Login", text(CDialogUserLogRecord::kAction));
        auto* description = FindByNumber<QPlainTextEdit>(dialog, CDialogUserLogRecord::kDescription);
        EXPECT_EQ("line one\nline two", description->toPlainText());
        EXPECT_TRUE(description->isReadOnly());
        auto* close = FindByNumber<QPushButton>(dialog, CDialogUserLogRecord::kClose);
        EXPECT_EQ("Close", close->text());
        // Close gets focus only once the dialog is shown, so the check waits up to 30 seconds for
        // it.
        EXPECT_TRUE(QTest::qWaitFor([close] { return close->hasFocus(); }, 30000));
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, "users/user-event-record");
        EXPECT_TRUE(TextsFit(dialog));
        close->click();
    });
    DGRect cell;
    // Column 2, row 0: the first row in time order is the kNoon record, so its dialog opens. The
    // double click goes to the cell's centre.
    m_grid.GetCellRect(2, 0, &cell);
    QTest::mouseDClick(m_grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier,
                       QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    // Exactly one dialog opened for the double click.
    EXPECT_EQ(1, Hooks().DialogCount());
}

}

// Enough rows to be sorted on a worker thread: the same stable order as a sort of the rows in place. Without a thread
// to start, the sort runs on the user-interface thread instead of throwing out of the heading click.
TEST_F(MyDgUserLogTest, ManyRowsSortOnAWorkerOrWithoutOneToTheOrderOfAStableSort)
{
    // 30000 rows with times spread over 1000 seconds: row i gets (i*7919) % 1000, so row 1 is +919
    // and row 2 is +838. Since 7919 shares no factor with 1000, exactly 30 rows share each second.
    // Users follow (i*31) % 5, which equals i % 5, so row 1 is "Zoe" and row 2 is "anna".
    constexpr int kRows = 30000;
    const char* users[] = {"bob", "Zoe", "anna", "Oleh", "bob2"};
    // The strings are only the source of each description; Make copies them at once.
    std::vector<std::string> descriptions;
    std::vector<MyDgUserLogRecord*> records;
    for (int i = 0; i < kRows; ++i) {
        descriptions.push_back("row " + std::to_string(i));
        records.push_back(Make({kNoon + (i * 7919) % 1000, users[(i * 31) % 5], "pc", "Login",
                                descriptions.back().c_str()}));
    }
    // Loaded in index order. The grid sorts these by time on load, and the first click starts from
    // that order.
    m_grid.SetRecords(records);
    // What a stable sort of the rows as they stand before the click gives.
    const auto sorted = [this](auto before) {
        // A copy of the rows as they stand before the click, sorted stably with the given
        // comparison.
        std::vector<MyDgUserLogRecord*> rows = m_grid.Rows();
        std::stable_sort(rows.begin(), rows.end(), before);
        return rows;
    };
    // QString's < compares UTF-16 code units, the same order the first test sees in the grid.
    const auto byUser = [](const MyDgUserLogRecord* a, const MyDgUserLogRecord* b) {
        return a->m_userText < b->m_userText;
    };
    for (const bool threadsStart : {true, false}) {
        SCOPED_TRACE(threadsStart ? "with a worker thread" : "no thread can start");
        // The guard exists only in the second pass and lasts for all of it, so all three clicks
        // there run with thread starts failing.
        std::optional<CThreadStartsFail> noThreads;
        if (!threadsStart)
            noThreads.emplace();
        // Each expected order is computed just before its click, from the rows that click will
        // sort.
        std::vector<MyDgUserLogRecord*> expected = sorted(byUser);
        ClickHeading(1);
        EXPECT_EQ(expected, m_grid.Rows());
        // Descending is a stable sort by the reversed comparison, so ties keep the order they had
        // before the click rather than being reversed.
        expected = sorted([&byUser](const MyDgUserLogRecord* a, const MyDgUserLogRecord* b) { return byUser(b, a); });
        ClickHeading(1);
        EXPECT_EQ(expected, m_grid.Rows());
        expected = sorted(
            [](const MyDgUserLogRecord* a, const MyDgUserLogRecord* b) { return a->m_dateTime < b->m_dateTime; });
        // Time ascending. In the second pass the first User click starts ascending again, because
        // the time column was the last one sorted.
        ClickHeading(0);
        EXPECT_EQ(expected, m_grid.Rows());
    }
}
