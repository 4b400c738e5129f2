// Rotation of log files by size and by day, failed renames, and two processes sharing one log.
#include "foundation/CLogger.h"

#include "foundation/tests/LogTestSupport.h"
#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::system_clock;

std::wstring Wide(const std::filesystem::path& path)
{
    return path.wstring();
}

void SetModificationTime(const std::filesystem::path& path, Clock::time_point time)
{
    const timespec stamp{Clock::to_time_t(time), 0};
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The names of the files in `folder`, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class LogFileTest : public ::testing::Test
{
protected:
    LogFileTest()
    {
        m_logger.SetClock([this] { return m_now; });
        m_logger.SetLevelWords(false);
    }

    std::string Line(const std::string& text) const { return "[05.03.2024-14:22:01.000] " + text + "\r\n"; }

    UtcZone m_zone;
    TempFolder m_temp;
    Clock::time_point m_now = UtcTime(2024, 3, 5, 14, 22, 1);
    CLogger m_logger;
};

// The counter goes before the extension of the file name; a dot in a folder name is not an extension.
TEST_F(LogFileTest, SizeRotationNumbersThePartsBeforeTheFileExtension)
{
    struct Case {
        const char* name;
        const char* folder;
        const char* file;
        const char* partPattern;    // printf pattern of part n
    };
    const Case cases[] = {
        {"plain name", "", "test.log", "test_%.5d.log"},
        {"two dots", "", "x.y.log", "x.y_%.5d.log"},
        {"folder with a dot, file without extension", "a.b", "log", "log_%.5d"},
        {"folder with a dot, file with extension", "a.b", "k.log", "k_%.5d.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::filesystem::path folder = temp.Path() / c.folder;
        std::filesystem::create_directories(folder);
        const auto part = [&](int number) {
            char name[64];
            std::snprintf(name, sizeof name, c.partPattern, number);
            return std::string(name);
        };
        // Number 1 is taken already and must be skipped, not overwritten.
        { std::ofstream(folder / part(1), std::ios::binary) << "taken"; }

        CLogger logger;
        logger.SetClock([this] { return m_now; });
        logger.SetLevelWords(false);
        logger.SetRotation(LogRotation::BySize, 0);
        logger.Open(Wide(folder / c.file));
        ASSERT_TRUE(logger.IsOpen());
        for (const char* text : {"one", "two", "three"})
            logger.Log(1, std::wstring(text, text + std::strlen(text)));

        const auto read = [&](const std::string& name) {
            std::ifstream in(folder / name, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        EXPECT_EQ(read(part(0)), Line("one"));
        EXPECT_EQ(read(part(1)), "taken");
        EXPECT_EQ(read(part(2)), Line("two"));
        EXPECT_EQ(read(c.file), Line("three"));
        std::vector<std::string> expected{part(0), part(1), part(2), c.file};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FileNames(folder), expected);
    }
}

TEST_F(LogFileTest, SizeRotationChecksTheLengthBeforeEachText)
{
    // Each line is 33 bytes: the second text still goes in, the third starts a new file.
    m_logger.SetRotation(LogRotation::BySize, 40);
    m_logger.Open(Wide(m_temp.Path("test.log")));
    for (const wchar_t* text : {L"first", L"secnd", L"third"})
        m_logger.Log(1, text);
    EXPECT_EQ(m_temp.Read("test_00000.log"), Line("first") + Line("secnd"));
    EXPECT_EQ(m_temp.Read("test.log"), Line("third"));
}

TEST_F(LogFileTest, SizeRotationWithEveryNumberTakenKeepsGrowingTheFile)
{
    m_temp.Write("test_00000.log", "taken");
    m_temp.Write("test_00001.log", "taken");
    m_logger.SetRotation(LogRotation::BySize, 0);
    m_logger.SetRotationNumberLimit(2);
    m_logger.Open(Wide(m_temp.Path("test.log")));
    m_logger.Log(1, L"one");
    m_logger.Log(1, L"two");
    EXPECT_TRUE(m_logger.IsOpen());
    EXPECT_EQ(m_temp.Read("test.log"), Line("one") + Line("two"));
    EXPECT_EQ(m_temp.Read("test_00000.log"), "taken");
    EXPECT_EQ(m_temp.Read("test_00001.log"), "taken");
}

// The day of an existing file is the day it was last written, and the whole date counts: the same
// day of the month in another month or year is a new day.
TEST_F(LogFileTest, DailyRotationComparesTheWholeDateStartingFromTheFilesTime)
{
    m_temp.Write("test.log", "yesterday\r\n");
    SetModificationTime(m_temp.Path("test.log"), UtcTime(2024, 3, 4, 23, 59, 59));
    m_logger.SetRotation(LogRotation::Daily);
    m_logger.Open(Wide(m_temp.Path("test.log")));
    m_logger.Log(1, L"march");
    m_logger.Log(1, L"march again");
    EXPECT_EQ(m_temp.Read("test_04.03.24.log"), "yesterday\r\n");
    EXPECT_EQ(m_temp.Read("test.log"), Line("march") + Line("march again"));

    // A name already taken gets a number after the date.
    m_temp.Write("test_05.03.24.log", "taken");
    m_now = UtcTime(2024, 4, 5, 14, 22, 1);
    m_logger.Log(1, L"april");
    m_now = UtcTime(2025, 4, 5, 14, 22, 1);
    m_logger.Log(1, L"next year");

    EXPECT_EQ(m_temp.Read("test_05.03.24.log"), "taken");
    EXPECT_EQ(m_temp.Read("test_05.03.24_001.log"), Line("march") + Line("march again"));
    EXPECT_EQ(m_temp.Read("test_05.04.24.log"), "[05.04.2024-14:22:01.000] april\r\n");
    EXPECT_EQ(m_temp.Read("test.log"), "[05.04.2025-14:22:01.000] next year\r\n");
    EXPECT_EQ(FileNames(m_temp.Path()).size(), 5u);
}

// Regression: the day of the last rotation must not start at the epoch, which rotated every log at
// the first line of a run.
TEST_F(LogFileTest, DailyRotationLeavesAFileOfTodayAndAnEmptyFile)
{
    m_temp.Write("today.log", "earlier\r\n");
    SetModificationTime(m_temp.Path("today.log"), UtcTime(2024, 3, 5, 0, 0, 1));
    m_logger.SetRotation(LogRotation::Daily);
    m_logger.Open(Wide(m_temp.Path("today.log")));
    m_logger.Log(1, L"later");
    EXPECT_EQ(m_temp.Read("today.log"), "earlier\r\n" + Line("later"));

    m_logger.Open(Wide(m_temp.Path("empty.log")));
    m_logger.Log(1, L"first");
    EXPECT_EQ(m_temp.Read("empty.log"), Line("first"));
    EXPECT_EQ(FileNames(m_temp.Path()), (std::vector<std::string>{"empty.log", "today.log"}));
}

// A 254-byte file name leaves no room for the counter or the date: the rename fails with a name too
// long even for root, and the log goes on in the file it has.
TEST_F(LogFileTest, FailedRenameKeepsLoggingToTheOriginalFile)
{
    const std::string name = std::string(250, 'l') + ".log";
    struct Case {
        const char* name;
        LogRotation mode;
    };
    for (const Case& c : {Case{"by size", LogRotation::BySize}, Case{"daily", LogRotation::Daily}}) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        temp.Write(name, "old\r\n");
        SetModificationTime(temp.Path(name), UtcTime(2024, 3, 4, 12, 0, 0));
        CLogger logger;
        logger.SetClock([this] { return m_now; });
        logger.SetLevelWords(false);
        logger.SetRotation(c.mode, 0);
        logger.Open(Wide(temp.Path(name)));
        ASSERT_TRUE(logger.IsOpen());
        logger.Log(1, L"one");
        logger.Log(1, L"two");
        EXPECT_TRUE(logger.IsOpen());
        EXPECT_EQ(temp.Read(name), "old\r\n" + Line("one") + Line("two"));
        EXPECT_EQ(FileNames(temp.Path()), std::vector<std::string>{name});
    }
}

// A text that cannot get the file's lock within the lock time-out is dropped, and the next one is written.
TEST_F(LogFileTest, TextThatCannotGetTheLockInTimeIsDropped)
{
    const std::filesystem::path path = m_temp.Path("held.log");
    m_logger.SetLockTimeout(std::chrono::milliseconds(1));
    m_logger.Open(Wide(path));
    ASSERT_TRUE(m_logger.IsOpen());
    {
        // Another open file description, as another process has, holds the lock.
        const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        m_logger.Log(1, L"dropped");
        ::close(holder);
    }
    m_logger.Log(1, L"written");
    EXPECT_EQ(m_temp.Read("held.log"), Line("written"));
}

struct SharedLogCase {
    const char* name;
    LogRotation mode;
    std::int64_t maxSizeBytes;
};

void PrintTo(const SharedLogCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogFileSharedTest : public LogFileTest, public ::testing::WithParamInterface<SharedLogCase>
{
};

constexpr int kWriters = 2;
constexpr int kLinesPerWriter = 3000;

// Runs in a forked child: its own logger on the shared path, then _exit without the parent's handlers.
[[noreturn]] void WriteLines(const std::filesystem::path& path, int writer, const SharedLogCase& c)
{
    {
        CLogger logger;
        logger.SetLevelWords(false);
        logger.SetRotation(c.mode, c.maxSizeBytes);
        // Every text waits for the other writer as long as it takes: on a loaded machine a writer may keep the lock
        // past the usual time-out while it is not scheduled, and a dropped text is not what this test is about.
        logger.SetLockTimeout(std::chrono::minutes(10));
        logger.Open(path.wstring());
        if (!logger.IsOpen())
            ::_exit(2);
        for (int i = 0; i < kLinesPerWriter; ++i) {
            wchar_t text[64];
            std::swprintf(text, std::size(text), L"writer %d line %05d %ls", writer, i, std::wstring(40, L'x').c_str());
            logger.Log(1, text);
        }
    }
    ::_exit(0);
}

// Every line of both writers arrives whole and once, and each writer's lines stay in their order
// across the parts when the file rotates under both of them.
TEST_P(LogFileSharedTest, TwoProcessesWriteWholeLinesIntoOneLog)
{
    const SharedLogCase& c = GetParam();
    const std::filesystem::path path = m_temp.Path("shared.log");
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            WriteLines(path, writer, c);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // Parts in their numbered order, then the current file.
    std::vector<std::string> files = FileNames(m_temp.Path());
    const auto current = std::find(files.begin(), files.end(), "shared.log");
    ASSERT_NE(current, files.end());
    files.erase(current);
    files.push_back("shared.log");
    if (c.mode == LogRotation::None)
        EXPECT_EQ(files.size(), 1u);
    else
        EXPECT_GT(files.size(), 2u);
    std::string all;
    for (const std::string& file : files)
        all += m_temp.Read(file);

    std::map<int, int> nextLine;
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "unterminated text at byte " << start;
        const std::string line = all.substr(start, end - start);
        start = end + 2;
        int writer = -1;
        int number = -1;
        char tail[64] = {};
        const int fields = std::sscanf(line.c_str(), "[%*[^]]] writer %d line %d %63s", &writer, &number, tail);
        ASSERT_EQ(fields, 3) << line;
        ASSERT_EQ(std::string(tail), std::string(40, 'x')) << line;
        ASSERT_EQ(number, nextLine[writer]) << "writer " << writer << ": " << line;
        ++nextLine[writer];
        ++lines;
    }
    EXPECT_EQ(lines, std::size_t{kWriters} * kLinesPerWriter);
    for (int writer = 0; writer < kWriters; ++writer)
        EXPECT_EQ(nextLine[writer], kLinesPerWriter) << "writer " << writer;
}

INSTANTIATE_TEST_SUITE_P(Rotation, LogFileSharedTest,
                         ::testing::Values(SharedLogCase{"None", LogRotation::None, 0},
                                           SharedLogCase{"BySize", LogRotation::BySize, 8 * 1024}),
                         [](const ::testing::TestParamInfo<SharedLogCase>& info) { return info.param.name; });

}
