/*
 * Tests how a CLoggable subclass sets itself up from its section in debug.ini in the program
 * folder. Without the file, nothing is opened or created. A commented-out section is left alone, a
 * missing section is appended once in commented form, and an active section opens its log file
 * relative to that folder. The fixture points the program folder at a fresh temporary folder, so
 * configuration sees only the files a test writes. The last test checks which of the own and
 * shared loggers each call reaches.
 */
#include "foundation/CLoggable.h"
#include "foundation/ModulePath.h"

#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CoUART : public CLoggable
{
public:
    CoUART() { ConfigureLog(L"CoUART"); }
};

class LoggableTest : public ::testing::Test
{
protected:
    // The program folder must point at the temporary folder before any CoUART exists. Resetting it
    // to an empty path afterwards keeps later tests from reading this folder.
    LoggableTest() { SetProgramFolder(m_temp.Wide()); }
    ~LoggableTest() override { SetProgramFolder(L""); }

    // Walks the temporary folder recursively, so a stray log file or a created Log folder would
    // show up in the sorted list.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.Path()))
            names.push_back(std::filesystem::relative(entry.path(), m_temp.Path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_temp;
};

TEST_F(LoggableTest, NoDebugIniMeansNoLogAndNoFile)
{
    {
        CoUART uart;
        uart.Log(3, L"nowhere");
        EXPECT_FALSE(uart.GetLogger().IsOpen());
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(LoggableTest, CommentedSectionLogsNothingAndLeavesDebugIniAlone)
{
    // The expected file is byte-identical afterwards, so a commented section counts as present and
    // its LF endings are not rewritten.
    const std::string ini = "# switch logs on here\n;[CoUART]\n;loglevel=0\n";
    m_temp.Write("debug.ini", ini);
    {
        CoUART uart;
        uart.Log(3, L"nowhere");
    }
    EXPECT_EQ(m_temp.Read("debug.ini"), ini);
    EXPECT_EQ(Files(), std::vector<std::string>{"debug.ini"});
}

TEST_F(LoggableTest, MissingSectionIsAddedCommentedOutOnce)
{
    m_temp.Write("debug.ini", "[CoQBus]\nloglevel=2\n; trailing note\n");
    {
        CoUART uart;
        uart.Log(3, L"nowhere");
        EXPECT_FALSE(uart.GetLogger().IsOpen());
    }
    // The rewritten file uses CR LF throughout and ends with the commented section CoUART. A
    // second CoUART must leave it unchanged, so the section is added only once.
    const std::string expected = "[CoQBus]\r\nloglevel=2\r\n; trailing note\r\n;[CoUART]\r\n;loglevel=0\r\n;logfile=CoUART.log\r\n";
    EXPECT_EQ(m_temp.Read("debug.ini"), expected);
    {
        CoUART again;
    }
    EXPECT_EQ(m_temp.Read("debug.ini"), expected);
    EXPECT_EQ(Files(), std::vector<std::string>{"debug.ini"});
}

TEST_F(LoggableTest, ActiveSectionOpensRelativeLogInNewFolder)
{
    // The Log folder does not exist yet, and the logger must create it. With this section, level 0
    // texts and pieces are dropped while levels 1 and 2 pass.
    m_temp.Write("debug.ini", "[CoUART]\nlogfile=Log/uart.log\n;loglevel=1\n");
    {
        CoUART uart;
        ASSERT_TRUE(uart.GetLogger().IsOpen());
        uart.Log(0, L"below the level");
        uart.Log(2, L"kept");
        uart.BeginLine(1);
        uart.Continue(0, L"dropped piece");
        uart.Continue(1, L"piece");
        uart.EndLine(1);
    }
    const std::string log = m_temp.Read("Log/uart.log");
    // A row of 60 asterisks and a start notice come before the logged texts, and a stop notice
    // follows at destruction. The piece starts with a blank added by Continue.
    const std::vector<std::string> texts = {
        std::string(60, '*'),
        "Logger with the settings form the section [CoUART] has been started",
        "kept",
        " piece",
        "Logger with the settings form the section [CoUART] has been stopped",
    };
    std::vector<std::string> lines;
    // Splits on CR LF and fails if the last line is not terminated.
    for (std::size_t start = 0; start < log.size();) {
        const auto end = log.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), texts.size()) << log;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // "[dd.mm.yyyy-hh:mm:ss.mmm] " and no level word.
        EXPECT_EQ(lines[i].size(), 26 + texts[i].size()) << lines[i];
        EXPECT_EQ(lines[i].substr(26), texts[i]);
    }
}

TEST_F(LoggableTest, DefaultLogFileIsNamedAfterTheSection)
{
    m_temp.Write("debug.ini", "[CoUART]\n");
    {
        CoUART uart;
        uart.Log(0, L"debug line");
    }
    // An empty active section writes to CoUART.log in the program folder, and a level 0 text is
    // kept.
    EXPECT_NE(m_temp.Read("CoUART.log").find("] debug line\r\n"), std::string::npos);
}

TEST_F(LoggableTest, LogSharedAndBothChooseTheirLoggers)
{
    std::vector<std::wstring> order;
    CLogger shared;
    // Each callback records a prefix and everything after the last blank of the text. Texts end in
    // LF, so the recorded word keeps it.
    shared.SetCallback([&](std::wstring text) { order.push_back(L"shared:" + text.substr(text.rfind(L' ') + 1)); });
    CoUART uart;
    uart.GetLogger().SetCallback([&](std::wstring text) { order.push_back(L"own:" + text.substr(text.rfind(L' ') + 1)); });

    // Without a shared logger, LogShared reaches neither logger.
    uart.LogShared(1, L"a");
    EXPECT_FALSE(uart.HasSharedLogger());
    uart.SetSharedLogger(&shared);
    EXPECT_TRUE(uart.HasSharedLogger());
    EXPECT_EQ(uart.GetSharedLogger(), &shared);
    uart.Log(1, L"b");
    uart.LogShared(1, L"c");
    // LogBoth writes to the shared logger first, then to the object's own logger. After the shared
    // logger is cleared, it reaches only the own logger.
    uart.LogBoth(1, L"d");
    uart.SetSharedLogger(nullptr);
    EXPECT_EQ(uart.GetSharedLogger(), nullptr);
    uart.LogBoth(1, L"e");
    EXPECT_EQ(order, (std::vector<std::wstring>{L"own:b\n", L"shared:c\n", L"shared:d\n", L"own:d\n", L"own:e\n"}));
}

}
