/*
 * Tests CLogger's line format and filtering with a fixed clock and a callback that records each
 * text it is handed. In the file, a line is a bracketed stamp, an optional level word, the text
 * and CR LF, while the callback gets the same text ending in a bare LF. Further tests cover the
 * minimum level and the calls it filters, a logger whose file failed to open, and how Open trims
 * and resolves paths.
 */
#include "foundation/CLogger.h"
#include "foundation/ModulePath.h"

#include "foundation/tests/LogTestSupport.h"
#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LoggerTest : public ::testing::Test
{
protected:
    LoggerTest()
    {
        m_logger.SetClock([this] { return m_now; });
        m_logger.SetCallback([this](std::wstring text) { m_seen.push_back(std::move(text)); });
    }

    // The name is appended directly to Wide(), which therefore ends with a separator. A failed
    // ASSERT returns only from this helper, not from the test.
    void OpenLog(const std::string& name = "test.log")
    {
        m_logger.Open(m_temp.Wide() + std::wstring(name.begin(), name.end()));
        ASSERT_TRUE(m_logger.IsOpen());
    }

    UtcZone m_zone;
    TempFolder m_temp;
    std::chrono::system_clock::time_point m_now = UtcTime(2024, 3, 5, 14, 22, 1, 123);
    std::vector<std::wstring> m_seen;
    CLogger m_logger;
};

TEST_F(LoggerTest, LineIsStampLevelWordTextCrLfInCodePage1251)
{
    OpenLog();
    m_logger.Log(1, L"Hello");
    m_logger.SetLevelWords(false);
    // Characters outside the file's code page are written as '?'.
    m_logger.Log(1, L"\u041F\u0440\u0438\u0432\u0435\u0442 \u20AC \u4E2D");
    // With false, no line end is written, so the file ends right after the text.
    m_logger.Log(1, L"no end", false);
    EXPECT_EQ(m_temp.Read("test.log"),
              "[05.03.2024-14:22:01.123]    INFO: Hello\r\n"
              "[05.03.2024-14:22:01.123] \xCF\xF0\xE8\xE2\xE5\xF2 \x88 ?\r\n"
              "[05.03.2024-14:22:01.123] no end");
    // The callback gets all three texts, the first with LF where the file has CR LF.
    ASSERT_EQ(m_seen.size(), 3u);
    EXPECT_EQ(m_seen[0], L"[05.03.2024-14:22:01.123]    INFO: Hello\n");
}

TEST_F(LoggerTest, LevelWords)
{
    const struct
    {
        int level;
        const wchar_t* word;
    } cases[] = {{0, L"  DEBUG: "}, {1, L"   INFO: "}, {2, L"WARNING: "}, {3, L"  ERROR: "},
                 {4, L"  FATAL: "}, {5, L"--?~-: "},  {7, L"--?~-: "},   {-1, L"--?~-: "}};
    // A minimum of -5 lets level -1 through. Levels 0 to 4 have words padded to one width, and
    // every other level shares one word.
    m_logger.SetMinLevel(-5);
    for (const auto& c : cases) {
        m_seen.clear();
        m_logger.Log(c.level, L"x");
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0], std::wstring(L"[05.03.2024-14:22:01.123] ") + c.word + L"x\n") << c.level;
    }
}

TEST_F(LoggerTest, LinesBelowTheMinimumReachNeitherFileNorCallback)
{
    OpenLog();
    // At minimum level 2, the level 1 calls and the debug-line calls produce nothing in the file
    // or the callback.
    m_logger.SetMinLevel(2);
    m_logger.Log(1, L"dropped");
    m_logger.LogDebugLine(L"dropped");
    m_logger.BeginLine(1);
    m_logger.EndLine(1);
    m_logger.ContinueDebugLine(L"dropped");
    EXPECT_TRUE(m_seen.empty());
    EXPECT_EQ(m_temp.Read("test.log"), "");

    // Continue is not filtered; the pieces build one line.
    m_logger.BeginLine(2);
    m_logger.Continue(L"a");
    m_logger.Continue(L"b");
    m_logger.EndLine(2);
    // Passing true ends the piece with CR LF. Only BeginLine writes a stamp and level word, and
    // each piece is preceded by a blank, hence the double blank after the level word.
    m_logger.Continue(L"loose", true);
    EXPECT_EQ(m_temp.Read("test.log"), "[05.03.2024-14:22:01.123] WARNING:  a b\r\n loose\r\n");

    m_logger.SetMinLevel(0);
    m_logger.ContinueDebugLine(L"debug");
    // The bytes are written unchanged, with the debug level word.
    m_logger.LogMultiByte("\xCF\xE8");
    EXPECT_EQ(m_temp.Read("test.log"),
              "[05.03.2024-14:22:01.123] WARNING:  a b\r\n loose\r\n debug\r\n"
              "[05.03.2024-14:22:01.123]   DEBUG: \xCF\xE8\r\n");
    // The count is seven, one text for each call from BeginLine(2) on.
    EXPECT_EQ(m_seen.size(), 7u);
}

TEST_F(LoggerTest, ClosedLoggerStillFeedsTheCallback)
{
    m_logger.Log(1, L"one");
    // Opening in a missing folder fails without creating the folder, and the callback still gets
    // texts before and after.
    m_logger.Open(m_temp.Wide() + L"missing/x.log");
    EXPECT_FALSE(m_logger.IsOpen());
    m_logger.Log(1, L"two");
    EXPECT_EQ(m_seen.size(), 2u);
    EXPECT_FALSE(m_temp.Exists("missing"));

    // A null callback stops delivery.
    m_logger.SetCallback(nullptr);
    m_logger.Log(1, L"three");
    EXPECT_EQ(m_seen.size(), 2u);
}

TEST_F(LoggerTest, OpenTrimsQuotesAppendsAndResolvesRelativePaths)
{
    m_temp.Write("a b.log", "old\r\n");
    m_logger.SetLevelWords(false);
    // Surrounding blanks, tabs and quotes are stripped, GetPath returns the stripped path, and the
    // existing content is appended to.
    m_logger.Open(L" \t\"" + m_temp.Wide() + L"a b.log\" ");
    ASSERT_TRUE(m_logger.IsOpen());
    EXPECT_EQ(m_logger.GetPath(), m_temp.Wide() + L"a b.log");
    m_logger.Log(0, L"new");
    EXPECT_EQ(m_temp.Read("a b.log"), "old\r\n[05.03.2024-14:22:01.123] new\r\n");

    // A relative name is resolved against the program folder at the time of Open. Resetting the
    // folder afterwards does not move the opened file.
    SetProgramFolder(m_temp.Wide());
    m_logger.Open(L"rel.log");
    SetProgramFolder(L"");
    ASSERT_TRUE(m_logger.IsOpen());
    m_logger.Log(0, L"here");
    EXPECT_EQ(m_temp.Read("rel.log"), "[05.03.2024-14:22:01.123] here\r\n");
}

}
