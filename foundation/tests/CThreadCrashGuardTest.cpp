/*
 * Tests the crash record in Log/cr.log under the program folder. CCrashReport appends a separator
 * line and the process and thread ids, each with a local-time stamp, and writes nothing when the
 * Log folder is missing. The death tests run each kind of crash on a new thread inside a gtest
 * child process. With a CThreadCrashGuard on that thread, the child must end with status 255 and
 * leave a record naming the crashed process and thread. Unguarded threads must keep their usual
 * ending, whether another thread holds a guard or a guard has already gone.
 */
#include "foundation/CCrashReport.h"
#include "foundation/CThreadCrashGuard.h"
#include "foundation/ModulePath.h"
#include "testing/timezone/ScopedTimeZone.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The crash log lines: a time stamp, one blank and the text, each ended by CR LF.
const std::string Stamp = R"(\[\d\d\.\d\d\.\d{4}-\d\d:\d\d:\d\d\.\d{3}\] )";
// regex_match needs the whole text to match: three stamped lines (59 dashes, the process id, the
// thread id), with the ids captured as groups 1 and 2.
const std::regex CrashRecord(Stamp + "-{59}\r\n" + Stamp + R"(Process id: (\d+)\r\n)" + Stamp + R"(Thread id: (\d+)\r\n)");

// "[dd.mm.yyyy-hh:mm" of the local clock now.
std::string LocalMinuteStamp()
{
    // Used to check a record's first stamp against local time. The check only holds if the minute
    // did not change during the write.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "[%d.%m.%Y-%H:%M", &local);
    return text;
}

// Points the program folder at a temporary folder, with or without its "Log" folder.
class CrashFolder
{
public:
    // The Log folder exists only when asked for. The program folder points here until destruction.
    explicit CrashFolder(bool withLogFolder)
    {
        if (withLogFolder)
            std::filesystem::create_directory(m_folder.Path("Log"));
        SetProgramFolder(m_folder.Wide());
    }
    ~CrashFolder() { SetProgramFolder(L""); }

    std::string CrashLog() const { return m_folder.Read("Log/cr.log"); }
    bool HasLogFolder() const { return m_folder.Exists("Log"); }

private:
    TempFolder m_folder;
};

// Crashes, with the sanitizers out of the way so that the fault itself reaches the handler.
__attribute__((no_sanitize_undefined, no_sanitize_address)) void WriteThroughNull()
{
    // The pointer itself is volatile so the compiler cannot see the null and remove the store.
    volatile int* volatile target = nullptr;
    *target = 1;
}

// The quotient goes to a volatile too: an unused one lets an optimising compiler drop the division.
__attribute__((noinline, no_sanitize_undefined)) int DivideByZero()
{
    volatile int numerator = 7;
    volatile int zero = 0;
    volatile int quotient = numerator / zero;
    return quotient;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((no_sanitize_undefined, no_sanitize_address)) int Recurse(int depth)
{
    // Each call keeps a 1 KiB volatile frame and reads it after the recursive call returns, so the
    // recursion cannot become a loop and the stack runs out.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

void ThrowOutOfThread()
{
    throw std::runtime_error("nobody catches this");
}

struct CrashKind
{
    const char* name;
    std::function<void()> crash;
};

// The tests also pick entries by index: 0 is std::terminate and 2 is the null pointer write.
const CrashKind CrashKinds[] = {
    {"std::terminate", [] { std::terminate(); }},
    {"unhandled exception", ThrowOutOfThread},
    {"null pointer write", WriteThroughNull},
    {"division by zero", [] { DivideByZero(); }},
    {"stack overflow", [] { Recurse(0); }},
};

// Runs `crash` on a new thread, guarded or not, and waits for that thread.
void CrashOnThread(const std::function<void()>& crash, bool guarded)
{
    // The thread captures by reference and is joined before returning, so the referenced crash and
    // flag stay alive.
    std::thread([&] {
        if (guarded) {
            CThreadCrashGuard guard(L"Thread for data exchange via \u0421\u041E\u041C port (CRxTxThread)");
            crash();
        } else {
            crash();
        }
    }).join();
}

}

TEST(CCrashReport, AppendsTheRecordWithLocalTimeStampsAndIds)
{
    CrashFolder folder(true);
    // Fourteen hours east of UTC, so a stamp written in UTC would show.
    const ScopedTimeZone zone("Etc/GMT-14");
    const CCrashReport report;
    // Up to three attempts. One that spans a minute change is retried, because its stamp would not
    // match the minute read before.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string before = LocalMinuteStamp();
        const std::string old = folder.CrashLog();
        report.WriteCrashLog();
        if (LocalMinuteStamp() != before)
            continue; // the minute changed meanwhile

        // Only the part added by this call is checked, so older content in the file stays in front
        // of it.
        const std::string added = folder.CrashLog().substr(old.size());
        std::smatch match;
        ASSERT_TRUE(std::regex_match(added, match, CrashRecord)) << added;
        // The first stamp must begin with the local minute of the forced zone.
        EXPECT_EQ(added.rfind(before, 0), 0u) << added;
        EXPECT_EQ(std::stoul(match[1]), static_cast<unsigned long>(getpid()));
        EXPECT_EQ(std::stoul(match[2]), static_cast<unsigned long>(gettid()));
        report.WriteCrashLog();
        // The second record has the same length and comes after the first, not in its place.
        EXPECT_EQ(folder.CrashLog().size(), old.size() + 2 * added.size()) << "a second record is appended";
        return;
    }
    FAIL() << "the clock moved on during every attempt";
}

TEST(CCrashReport, WritesNothingWithoutTheLogFolder)
{
    CrashFolder folder(false);
    // Writing the report does not create the missing Log folder.
    CCrashReport().WriteCrashLog();
    EXPECT_FALSE(folder.HasLogFolder());
}

TEST(CThreadCrashGuardDeathTest, CrashOnAGuardedThreadWritesTheLogAndEndsWithStatus255)
{
    for (const auto& kind : CrashKinds) {
        SCOPED_TRACE(kind.name);
        CrashFolder folder(true);
        // The crash runs in a child process. The parent then reads the log the child left in the
        // shared temporary folder.
        EXPECT_EXIT(CrashOnThread(kind.crash, true), testing::ExitedWithCode(255), "");
        std::smatch match;
        const std::string log = folder.CrashLog();
        ASSERT_TRUE(std::regex_match(log, match, CrashRecord)) << log;
        // The child wrote the record, so its process id differs from the test's own.
        EXPECT_NE(std::stoul(match[1]), static_cast<unsigned long>(getpid())) << "the record names the crashed process";
        // On Linux, the main thread's id equals the process id, so a different thread id shows the
        // crashed thread was named.
        EXPECT_NE(match[2], match[1]) << "the record names the crashed thread, not the main thread";
    }
}

TEST(CThreadCrashGuardDeathTest, CrashWithoutALogFolderWritesNothing)
{
    CrashFolder folder(false);
    // Both a terminate and a memory fault must still end with 255 without creating the folder.
    EXPECT_EXIT(CrashOnThread(CrashKinds[0].crash, true), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(CrashOnThread(WriteThroughNull, true), testing::ExitedWithCode(255), "");
    EXPECT_FALSE(folder.HasLogFolder());
}

TEST(CThreadCrashGuardDeathTest, UnguardedThreadsKeepTheirOwnCrashBehaviour)
{
    // Accepts any ending but exit status 255, including death by a signal.
    const auto notStatus255 = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 255); };
    for (const auto& kind : {CrashKinds[0], CrashKinds[2]}) {
        SCOPED_TRACE(kind.name);
        CrashFolder folder(true);
        // One thread holds a guard while another crashes; then the guarded thread's guard has gone.
        EXPECT_EXIT(
            {
                std::atomic<bool> guarded{false};
                std::atomic<bool> done{false};
                std::thread holder([&] {
                    CThreadCrashGuard guard(L"holder");
                    guarded = true;
                    while (!done)
                        std::this_thread::yield();
                });
                while (!guarded)
                    std::this_thread::yield();
                CrashOnThread(kind.crash, false);
                done = true;
                holder.join();
            },
            notStatus255, "");
        // The guard is built and destroyed on a thread that has finished before the unguarded
        // crash.
        EXPECT_EXIT(
            {
                std::thread([] { CThreadCrashGuard guard(L"short-lived"); }).join();
                CrashOnThread(kind.crash, false);
            },
            notStatus255, "");
        // Neither unguarded crash may leave a record.
        EXPECT_EQ(folder.CrashLog(), "");
    }
}
