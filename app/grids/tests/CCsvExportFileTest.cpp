/*
 * Tests a CSV writer that separates fields with ";" and ends records with CR LF. It quotes fields
 * holding ";", CR, LF or double quotes, and puts an apostrophe before text a spreadsheet would
 * treat as a formula. Output is code page 1251, with a count of the characters that page lacks, or
 * UTF-8 with a byte order mark. The order is Open, WriteLine for each record, then Commit. Until
 * Commit the target keeps its old contents, and an abandoned or failed export leaves no extra
 * file. After a failure, Error holds the errno value and later WriteLine and Commit calls fail.
 */
#include "app/grids/CCsvExportFile.h"

#include "foundation/CharacterSetConvertTool.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class CsvExportFileTest : public ::testing::Test
{
protected:
    CsvExportFileTest()
    {
        // The folder name carries the process id and the test name, so separate tests and
        // concurrent runs do not share files.
        m_folder = fs::temp_directory_path() / ("csv-export-" + std::to_string(::getpid()) + "-"
                                                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removed first in case an earlier run left it behind.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    ~CsvExportFileTest() override { fs::remove_all(m_folder); }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Stops at the first line that fails and returns false, so a caller can tell when an export is
    // only partly written.
    static bool WriteAll(CCsvExportFile& file, const std::vector<QStringList>& lines)
    {
        for (const QStringList& line : lines)
            if (!file.WriteLine(std::span<const QString>(line.begin(), line.end())))
                return false;
        return true;
    }

    fs::path m_folder;
};

TEST_F(CsvExportFileTest, FieldsNeedingItAreQuotedAndOthersWrittenAsTheyStand)
{
    struct Case {
        QString field;
        QString written;
    };
    // Only ";", CR, LF and double quotes call for quoting; a comma does not, and each inner quote
    // is doubled, so say "hi" is written as "say ""hi""".
    const Case cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"12.5", "12.5"},
        {"a;b", "\"a;b\""},
        {"first\nsecond", "\"first\nsecond\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"'single' quotes, commas", "'single' quotes, commas"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCsvExportFile::FieldAsWritten(c.field), c.written) << c.field.toStdString();
}

// A reader as a spreadsheet's import has it: ";" between fields, CR LF between records, a field in double quotes
// may hold ";", CR and LF, and a doubled quote inside stands for one.
std::vector<QStringList> ReadCsv(const QString& text)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // Inside a quoted field a doubled quote yields one quote, and the index skips the
            // quote's second half.
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (ch == u';') {
            record << std::exchange(field, QString());
        } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << std::exchange(field, QString());
            records.push_back(std::exchange(record, QStringList()));
            ++i;
        } else {
            field += ch;
        }
    }
    EXPECT_FALSE(quoted) << "a quoted field runs to the end of the file";
    EXPECT_TRUE(field.isEmpty() && record.isEmpty()) << "the last record has no line end";
    return records;
}

TEST_F(CsvExportFileTest, TextThatASpreadsheetWouldRunGetsAnApostropheAndNumbersStayAsTheyAre)
{
    struct Case {
        QString cell;
        QString read;
    };
    // Text starting with =, +, -, @, tab or CR gets an apostrophe unless the whole field is a
    // signed number such as -5, +3, -.5 or -1.5e-3; a lone sign, +5-3 and -1e are not numbers.
    const Case cases[] = {
        {"=1+1", "'=1+1"},
        {"=HYPERLINK(\"http://x\";\"y\")", "'=HYPERLINK(\"http://x\";\"y\")"},
        {"+x", "'+x"},
        {"-x", "'-x"},
        {"@x", "'@x"},
        {"\tx", "'\tx"},
        {"\r=1+1", "'\r=1+1"},
        {"-", "'-"},
        {"+5-3", "'+5-3"},
        {"-1e", "'-1e"},
        {"-5", "-5"},
        {"-12.50", "-12.50"},
        {"+3", "+3"},
        {"-.5", "-.5"},
        {"-1.5e-3", "-1.5e-3"},
        {"ordinary text", "ordinary text"},
        {"a=b", "a=b"},
        {"", ""},
    };
    QStringList cells;
    QStringList expected;
    for (const Case& c : cases) {
        cells << c.cell;
        expected << c.read;
    }
    const std::string path = PathOf("out.csv");
    CCsvExportFile file(path, CCsvExportFile::Encoding::CodePage1251);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(WriteAll(file, {{"Label", "Value"}, cells}));
    ASSERT_TRUE(file.Commit()) << file.Error();

    const std::vector<QStringList> records =
        ReadCsv(QString::fromStdWString(CharacterSetConvertTool::ToWide(Read(path))));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (QStringList{"Label", "Value"}));
    ASSERT_EQ(records[1].size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(records[1][i], expected[i]) << "cell " << cells[i].toStdString();
}

TEST_F(CsvExportFileTest, CodePage1251LinesEndInCrLfAndCountWhatTheCodePageLacks)
{
    const std::string path = PathOf("out.csv");
    CCsvExportFile file(path, CCsvExportFile::Encoding::CodePage1251);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(WriteAll(file, {{"", "Склад", "?"}, {"1", "中", "€", "°C"}, {"x"}}));
    ASSERT_TRUE(file.Commit()) << file.Error();
    // An empty first field still takes its delimiter, and a missing character becomes "?".
    EXPECT_EQ(Read(path), std::string(";\xD1\xEA\xEB\xE0\xE4;?\r\n1;?;\x88;\xB0" "C\r\nx\r\n"));
    // Only the one character the code page lacks is counted; the literal "?" in the first record
    // is not.
    EXPECT_EQ(file.ReplacedCount(), 1u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.csv"});
}

TEST_F(CsvExportFileTest, Utf8FilesStartWithAByteOrderMark)
{
    const std::string path = PathOf("out.csv");
    CCsvExportFile file(path, CCsvExportFile::Encoding::Utf8WithBom);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(WriteAll(file, {{"Склад", "中"}}));
    ASSERT_TRUE(file.Commit());
    // The three byte-order-mark bytes come first, then UTF-8 text with nothing replaced.
    EXPECT_EQ(Read(path), "\xEF\xBB\xBF" "Склад;中\r\n");
    EXPECT_EQ(file.ReplacedCount(), 0u);
}

TEST_F(CsvExportFileTest, AnExistingFileStaysAsItWasUntilTheRename)
{
    const std::string path = PathOf("out.csv");
    std::ofstream(path) << "old contents";
    CCsvExportFile file(path, CCsvExportFile::Encoding::CodePage1251);
    ASSERT_TRUE(file.Open());
    // 20000 records of 7 bytes each ("a;b;c" plus CR LF) are written, and the old contents must
    // still be there before Commit.
    ASSERT_TRUE(WriteAll(file, std::vector<QStringList>(20000, QStringList{"a", "b", "c"})));
    EXPECT_EQ(Read(path), "old contents");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(path).size(), 20000u * 7u);
}

TEST_F(CsvExportFileTest, AFileNotCommittedLeavesNothingBehind)
{
    const std::string path = PathOf("out.csv");
    {
        CCsvExportFile file(path, CCsvExportFile::Encoding::Utf8WithBom);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(WriteAll(file, {{"a"}}));
    }
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(CsvExportFileTest, AFolderThatCannotHoldTheFileGivesItsErrorNumber)
{
    std::ofstream(PathOf("plain-file")) << "x";
    struct Case {
        std::string path;
        int error;
    };
    // An empty path fails like a missing folder, with ENOENT.
    const Case cases[] = {
        {PathOf("removed-folder/out.csv"), ENOENT},
        {PathOf("plain-file/out.csv"), ENOTDIR},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        CCsvExportFile file(c.path, CCsvExportFile::Encoding::CodePage1251);
        EXPECT_FALSE(file.Open()) << c.path;
        EXPECT_EQ(file.Error(), c.error) << c.path;
        // After a failed Open, both writing and committing fail.
        EXPECT_FALSE(file.WriteLine({}));
        EXPECT_FALSE(file.Commit());
    }
}

// A file-size limit makes a write fail half-way (EFBIG instead of the signal).
class FileSizeLimit
{
public:
    // Ignores SIGXFSZ and lowers only the soft limit, keeping the hard one; the destructor
    // restores both the limit and the handler.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(CsvExportFileTest, AWriteFailingHalfWayKeepsTheOldFileAndLeavesNoOther)
{
    const std::string path = PathOf("out.csv");
    std::ofstream(path) << "old contents";
    CCsvExportFile file(path, CCsvExportFile::Encoding::CodePage1251);
    {
        // 100 KiB is far below 50000 records of 16 bytes each, about 800 KB, so a write fails
        // part-way.
        const FileSizeLimit limit(100 * 1024);
        ASSERT_TRUE(file.Open());
        const bool written = WriteAll(file, std::vector<QStringList>(50000, QStringList{"12.5", "13.5", "14.5"}));
        // The failure may appear in WriteLine or only in Commit; either is accepted.
        EXPECT_FALSE(written && file.Commit());
    }
    // The error number is kept after the limit is lifted, and a second Commit still fails.
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Read(path), "old contents");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.csv"});
}

}
