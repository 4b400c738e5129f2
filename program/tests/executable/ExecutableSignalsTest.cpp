// The executable on the X11 platform of a virtual display, under SIGTERM while a box is open, while a download meets
// a line cut inside a reply (the line gone, or carrying a foreign stream) or while its start waits on a server that
// takes connections and never answers, under a file-size limit, and ended while its database server does not answer
// (on a server instance of the test program's own, whose process the test stops). The test finds the program's boxes
// among the display's windows and closes them as a user would.
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "testing/emulatedloggers/CEmulatedLoggers.h"
#include "testing/firebird/LoopbackServer.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/programdatabase/ProgramServerDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The CPU time the process has used, every thread, from /proc.
double CpuSeconds(pid_t pid)
{
    std::istringstream stat(ReadFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    // The name in parentheses holds no blank here; utime and stime are fields 14 and 15.
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Whether the process has ended (a zombie not yet reaped counts as ended).
bool Ended(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || stat.compare(nameEnd + 1, 3, " Z ") == 0;
}

constexpr const char* kMainLoopRuns = "Start-up done: the main event loop runs.";
// The program-log lines that begin and end the closing database work.
constexpr const char* kClosingWorkBegins = "The program closes: its database work gets ";
constexpr const char* kClosingWorkEnded = "The closing database work ended after ";
// How long the program's closing database work may wait for a server.
constexpr auto kClosingWork = 3s;
// What the closing work may take past its own time: after the cancel at 3 s only the handles are released, which
// takes milliseconds, and a busy machine may delay the thread that cancels and the window's thread by a second or
// so. A closing work whose time were twice as long (6 s) would exceed it.
constexpr auto kClosingWorkMargin = 2s;
// The longest an end may take here: it takes a few seconds, more on a busy machine; a wait for a server that never
// answers, or for the long answer bounds some of these tests set (600 s, 3600 s), takes far longer.
constexpr auto kEndCeiling = 40s;

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The time stamp ("[dd.mm.yyyy-hh:mm:ss.mmm] ") of the first program-log line that holds `text`, on a scale whose
// differences alone mean something; none when no line holds it or its stamp cannot be read.
std::optional<std::chrono::milliseconds> LogStamp(const std::string& log, const std::string& text)
{
    const std::size_t at = log.find(text);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t lineEnd = log.rfind('\n', at);
    const std::size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
    std::tm fields{};
    int millisecond = 0;
    if (std::sscanf(log.c_str() + lineStart, "[%2d.%2d.%4d-%2d:%2d:%2d.%3d]", &fields.tm_mday, &fields.tm_mon,
                    &fields.tm_year, &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &millisecond)
        != 7)
        return std::nullopt;
    fields.tm_mon -= 1;
    fields.tm_year -= 1900;
    // The stamps are local times: read alike as UTC, two of them differ by the time between them unless a change of
    // the clock lies there.
    return std::chrono::seconds(timegm(&fields)) + std::chrono::milliseconds(millisecond);
}

// Polls `condition` until it holds or `limit` (a minute) passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = 60s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// A file descriptor of the test's, closed when it goes.
class CDescriptor
{
public:
    explicit CDescriptor(int fd = -1) : m_fd(fd) {}
    ~CDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    CDescriptor(CDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CDescriptor& operator=(CDescriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    int Get() const { return m_fd; }

private:
    int m_fd;
};

// A database server whose port is open and that never answers, as a frozen one: it listens on a free port of
// 127.0.0.1, takes every connection and stays silent on it until it goes.
class CSilentServer
{
public:
    CSilentServer() : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int stop[2] = {-1, -1};
        if (m_listener.Get() < 0 || bind(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0
            || listen(m_listener.Get(), 16) != 0
            || getsockname(m_listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0
            || pipe2(stop, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("the silent server cannot listen: ") + std::strerror(errno));
        m_stopRead = CDescriptor(stop[0]);
        m_stopWrite = CDescriptor(stop[1]);
        m_host = "127.0.0.1/" + std::to_string(ntohs(address.sin_port));
        m_thread = std::thread([this] { Serve(); });
    }
    ~CSilentServer()
    {
        const char stop = 's';
        if (write(m_stopWrite.Get(), &stop, 1) != 1)
            std::fprintf(stderr, "the silent server was not told to stop\n");
        m_thread.join();
    }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;

    // "127.0.0.1/<port>", as settings.ini names a server.
    const std::string& Host() const { return m_host; }
    int Connections() const { return m_connections.load(); }

private:
    void Serve()
    {
        std::vector<CDescriptor> taken;
        pollfd watched[] = {{m_listener.Get(), POLLIN, 0}, {m_stopRead.Get(), POLLIN, 0}};
        while (watched[1].revents == 0) {
            if (poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if ((watched[0].revents & POLLIN) != 0) {
                const int connection = accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    taken.emplace_back(connection);
                    ++m_connections;
                }
            }
        }
    }

    CDescriptor m_listener;
    CDescriptor m_stopRead;
    CDescriptor m_stopWrite;
    std::string m_host;
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// The test's own connection to the display, to find and close the dialog windows of one process.
class CDisplay
{
public:
    CDisplay() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection) != 0)
            throw std::runtime_error("no connection to the X display");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~CDisplay() { xcb_disconnect(m_connection); }
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // The shown dialog windows (boxes among them) of the process.
    std::vector<xcb_window_t> Dialogs(qint64 pid)
    {
        std::vector<xcb_window_t> dialogs;
        auto* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree == nullptr)
            return dialogs;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t window = children[i];
            auto* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
            const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (shown && Property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL) == std::vector<std::uint32_t>{std::uint32_t(pid)}
                && Contains(Property(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM), Atom("_NET_WM_WINDOW_TYPE_DIALOG")))
                dialogs.push_back(window);
        }
        std::free(tree);
        return dialogs;
    }

    // What the close box of a window manager does: the window is asked to close.
    void Close(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom("WM_PROTOCOLS");
        event.data.data32[0] = Atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    std::vector<std::uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type)
    {
        std::vector<std::uint32_t> values;
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, Atom(name), type, 0, 32), nullptr);
        if (reply != nullptr && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    static bool Contains(const std::vector<std::uint32_t>& values, std::uint32_t value)
    {
        return std::find(values.begin(), values.end(), value) != values.end();
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

// A program folder in a temporary folder: the executable and a "settings.ini"; removed at the end.
class ExecutableSignalsTest : public ::testing::Test
{
protected:
    ExecutableSignalsTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-signals-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed for " + pattern);
        m_folder = pattern;
        std::filesystem::copy_file(KELVARO_EXECUTABLE, m_folder / "Kelvaro");
        std::filesystem::create_directories(m_folder / "Update" / "ConfDB");
        std::filesystem::copy(KELVARO_CONFDB_SOURCE_DIR, m_folder / "Update" / "ConfDB");
    }
    ~ExecutableSignalsTest() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(30000);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    void WriteSettings(const std::string& mainDb)
    {
        std::ofstream(m_folder / "settings.ini", std::ios::binary) << "[MainDB]\r\n" << mainDb;
    }

    // Starts the executable on the display; `fileSizeLimit` bytes, when given, bound every file it writes. With
    // `driven` the driver plug-in works it: it logs in, searches and downloads the first logger found.
    void Start(rlim_t fileSizeLimit = RLIM_INFINITY, bool driven = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((m_folder / "config").string()));
        if (driven) {
            environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KELVARO_DRIVER_PLUGINS));
            environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kelvarodriver"));
            environment.insert(QStringLiteral("KELVARO_DRIVER_REPORT"),
                               QString::fromStdString((m_folder / "driver.txt").string()));
            if (m_exitWhen.empty())
                environment.insert(QStringLiteral("KELVARO_DRIVER_DOWNLOAD"), QStringLiteral("1"));
            else
                environment.insert(QStringLiteral("KELVARO_DRIVER_EXIT_WHEN"), QString::fromStdString(m_exitWhen));
            if (m_leaveBoxes)
                environment.insert(QStringLiteral("KELVARO_DRIVER_LEAVE_BOXES"), QStringLiteral("1"));
        }
        m_program.setProcessEnvironment(environment);
        m_program.setChildProcessModifier([fileSizeLimit] {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        m_program.start(QString::fromStdString((m_folder / "Kelvaro").string()), {});
        ASSERT_TRUE(m_program.waitForStarted(30000));
    }

    std::string Log() const { return ReadFile(m_folder / "Log" / "Kelvaro.log"); }
    bool Running() { return m_program.state() == QProcess::Running; }

    // Until the program shows a box (or ends); the box's window, 0 when none came.
    xcb_window_t WaitForBox()
    {
        std::vector<xcb_window_t> dialogs;
        WaitFor([&] {
            dialogs = m_display.Dialogs(m_program.processId());
            return !dialogs.empty() || !Running();
        });
        return dialogs.empty() ? 0 : dialogs.front();
    }

    void ExpectEndWithStatusZero()
    {
        ASSERT_TRUE(!Running() || m_program.waitForFinished(60000)) << "the program did not end";
        EXPECT_EQ(QProcess::NormalExit, m_program.exitStatus());
        EXPECT_EQ(0, m_program.exitCode()) << m_program.readAllStandardError().toStdString();
        EXPECT_NE(Log().find("   INFO: Stop\r\n"), std::string::npos) << Log();
    }

    std::filesystem::path m_folder;
    // For a driven start: the file on whose appearance the driver chooses File > Exit instead of downloading.
    std::string m_exitWhen;
    // For a driven start that waits to exit: the boxes that come meanwhile are left open.
    bool m_leaveBoxes = false;
    QProcess m_program;
    CDisplay m_display;
};

// The executable on a database of a server instance of the test program's own, which the test stops.
class ExecutableServerHangTest : public ExecutableSignalsTest
{
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    // The values of each archive time, as another user of the database finds them.
    std::map<std::string, std::int64_t> ArchiveTimes()
    {
        FBC::Database database = m_database.NewConnection();
        database->Connect();
        FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 1, 0);
        transaction->Start();
        FBC::Statement select = FBC::StatementFactory(database, transaction);
        select->Execute("select cast(DATETIME as varchar(24)), count(*) from ARCHDATA group by DATETIME");
        std::map<std::string, std::int64_t> times;
        for (FBC::Row row; select->Fetch(row);) {
            std::string time;
            std::int64_t values = 0;
            row->Get(1, time);
            row->Get(2, values);
            times.emplace(time, values);
        }
        transaction->Commit();
        database->Disconnect();
        return times;
    }

    static std::unique_ptr<OwnLoopbackServer> s_server;
    ProgramServerDatabase m_database;
};

std::unique_ptr<OwnLoopbackServer> ExecutableServerHangTest::s_server;

}  // namespace

// Reproduces a program still there ten minutes after SIGTERM, under the start-up's database error box that nobody
// closed: the box is closed with its default answer, and the program ends. The same for the question about a
// missing database file, answered "No" so: nothing is made.
TEST_F(ExecutableSignalsTest, SigtermWhileAStartUpBoxIsOpenEndsTheProgram)
{
    const std::filesystem::path mistyped = m_folder / "Mistyped.fdb";
    const struct {
        const char* name;
        std::string mainDb;
    } cases[] = {
        // A server that takes no connection.
        {"the database error box", "server=127.0.0.1/1\r\ndatabase=/nowhere/LoggersDB.fdb\r\n"},
        {"the question about a missing database file", "server=\r\ndatabase=" + mistyped.string() + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.mainDb);
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NE(WaitForBox(), 0u) << "no box came; the program " << (Running() ? "runs" : "ended");

        kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
        ExpectEndWithStatusZero();
        EXPECT_NE(Log().find("Termination requested"), std::string::npos) << Log();
    }
    EXPECT_FALSE(std::filesystem::exists(mistyped));
    EXPECT_NE(Log().find("The user chose to change the connection; no database was created at '" + mistyped.string()),
              std::string::npos)
        << Log();
}

// Reproduces a program killed at start by the file-size limit: the embedded engine died of SIGBUS inside its own code
// under "ulimit -f 1", and a write beyond a larger limit ended the program by SIGXFSZ. Now the engine is not called
// under a limit too small for its own files, and a write beyond a larger limit fails; either way the program shows a
// box and keeps running without data until it is ended.
TEST_F(ExecutableSignalsTest, AFileSizeLimitGivesABoxInsteadOfKillingTheProgram)
{
    const struct {
        const char* name;
        rlim_t limit;
        // Whether the program log can hold the whole run.
        bool logFits;
    } cases[] = {
        {"ulimit -f 1: too small for the engine's own files", 1024, false},
        // Room for the embedded engine's lock table (1 MiB), too little for the new database's structure.
        {"room for the engine's files, not for the database", 1536 * 1024, true},
    };
    const std::string named = "this program may write files of at most 1572864 bytes (the file-size limit";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_folder / "Log");
        std::filesystem::remove(m_folder / "Kelvaro.fdb");
        WriteSettings("server=\r\ndatabase=" + (m_folder / "Kelvaro.fdb").string() + "\r\n");
        ASSERT_NO_FATAL_FAILURE(Start(c.limit));
        const xcb_window_t box = WaitForBox();
        ASSERT_NE(box, 0u) << "no box came; the program " << (Running() ? "runs" : "ended with status ")
                           << m_program.exitCode();
        if (c.logFits) {
            EXPECT_NE(Log().find(named), std::string::npos) << Log();
        }

        m_display.Close(box);
        EXPECT_TRUE(WaitFor([this] { return m_display.Dialogs(m_program.processId()).empty() || !Running(); }));
        ASSERT_TRUE(Running());
        kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
        if (c.logFits) {
            ExpectEndWithStatusZero();
        } else {
            ASSERT_TRUE(m_program.waitForFinished(60000)) << "the program did not end";
            EXPECT_EQ(QProcess::NormalExit, m_program.exitStatus());
            EXPECT_EQ(0, m_program.exitCode()) << m_program.readAllStandardError().toStdString();
        }
    }
}

// Reproduces a program that SIGTERM (twice) did not end, spinning in the download's reply loop after the logger's
// line went in the middle of a reply: once the signal came, no thread spins, the download stops as Abort stops it,
// its closing box is closed with its default answer, the dialog is closed, and the program ends with status 0 within
// seconds. The same when the line, instead of going, carries a GPS receiver's sentences from the cut on.
TEST_F(ExecutableSignalsTest, SigtermDuringADownloadWhoseLineWasCutInsideAReplyEndsTheProgram)
{
    const struct {
        const char* name;
        std::optional<CLineStream::Options> streamAfterCut;
    } cases[] = {
        {"the line goes", std::nullopt},
        {"the line carries a stream", CLineStream::Options{CLineStream::Content::Nmea, 960, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_folder / "Log");
        CEmulatedLoggers::Options options;
        options.line.pace9600 = true;
        options.line.streamAfterCut = c.streamAfterCut;
        CEmulatedLoggers loggers(options);
        const std::wstring port = loggers.GeneralPort();
        WriteSettings("server=\r\ndatabase=" + (m_folder / "Kelvaro.fdb").string() + "\r\n[Accounts]\r\n"
                      "root_password=Cut-Line-1\r\n[Ports]\r\nextra=" + std::string(port.begin(), port.end()) + "\r\n");
        CEmulatedLoggers::WriteDevMaps(m_folder / "DevMaps");
        // Inside the second packet of the third request of records.
        loggers.GeneralEmulator().CutLine({0x24, 1, 2, 1200});
        ASSERT_NO_FATAL_FAILURE(Start(RLIM_INFINITY, true));

        // The main loop runs a download: the driver has pressed Download and the logger's line went in a reply.
        const auto deadline = std::chrono::steady_clock::now() + 10min;
        while (!loggers.GeneralEmulator().IsLineCut() && Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(loggers.GeneralEmulator().IsLineCut())
            << "the download never came to the cut; the driver saw: " << ReadFile(m_folder / "driver.txt");
        ASSERT_NE(ReadFile(m_folder / "driver.txt").find("driver: downloading"), std::string::npos);
        for (const std::string& unexpected : loggers.GeneralEmulator().Unexpected())
            ADD_FAILURE() << unexpected;

        const pid_t pid = static_cast<pid_t>(m_program.processId());
        const auto signalled = std::chrono::steady_clock::now();
        const double cpuAtSignal = CpuSeconds(pid);
        kill(pid, SIGTERM);
        // No thread spins: while its main loop still runs, over the 3 s after the signal, the process uses under
        // three quarters of a core (the download's end and the closing database work take a good part of one on busy
        // cores; a spinning thread alone takes a whole one). Its end after the main loop (the "Stop" line) is not
        // judged: the engine's shutdown and the leak check may take a core while they last, and the bound on the end
        // below catches a hang.
        double cpu = 0;
        double wall = 0;
        while (wall < 3 && Log().find("   INFO: Stop\r\n") == std::string::npos && !Ended(pid)) {
            cpu = CpuSeconds(pid) - cpuAtSignal;
            wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
            std::this_thread::sleep_for(100ms);
        }
        if (wall >= 1.5) {
            EXPECT_LT(cpu, wall * 3 / 4) << cpu << " s of CPU time in the " << wall << " s before the main loop ended";
        }
        // The program ends by itself within seconds (a generous bound that only a hang exceeds).
        EXPECT_TRUE(WaitFor([this] { return m_program.waitForFinished(500) || !Running(); }));
        ExpectEndWithStatusZero();
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 30s);
        EXPECT_NE(Log().find("Termination requested"), std::string::npos) << Log();
    }
}

// Reproduces a start that waited 450 s under the longest answer bound for a server that took the connection and
// never answered, with SIGTERM unheard: each attach gives the server a few seconds at most, whatever the bound, so
// SIGTERM 5 s into the start ends the program with status 0 long before the bound.
TEST_F(ExecutableSignalsTest, SigtermDuringAStartOnAServerThatNeverAnswersEndsTheProgram)
{
    CSilentServer server;
    WriteSettings("server=" + server.Host() + "\r\ndatabase=/srv/LoggersDB.fdb\r\nserver_answer_seconds=3600\r\n");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(Start());
    // The program waits on the server when the signal comes.
    ASSERT_TRUE(WaitFor([&] { return server.Connections() > 0 || !Running(); })) << "the server was never tried";
    std::this_thread::sleep_until(started + 5s);
    ASSERT_TRUE(Running()) << Log();

    const auto signalled = std::chrono::steady_clock::now();
    kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(60000)) << "the program did not end";
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_LT(took, kEndCeiling) << "the program ended " << took / 1ms << " ms after SIGTERM";
    ExpectEndWithStatusZero();
    EXPECT_NE(Log().find("Termination requested"), std::string::npos) << Log();
}

// Reproduces a program whose window went while the process stayed, blocked in a rollback on its stopped server until
// the server answered again, with Ctrl+C and kill doing nothing. With the server stopped, SIGTERM while idle, SIGTERM
// while logged in, SIGTERM during a download and File > Exit each end the program with status 0 while the server
// stays stopped, within a few seconds (the window's wait has its bound of 3 s, the closing work gets 3 s, a
// download's save is given up within about a second and a half); the logout that could not
// be recorded is told over the main window, and the termination closes that box when nobody answers it. The next
// start on the continued server finds the archive whole.
TEST_F(ExecutableServerHangTest, TheProgramEndsOnTimeWhileItsServerDoesNotAnswer)
{
    ASSERT_TRUE(m_database.Create());
    CEmulatedLoggers loggers;
    const std::wstring port = loggers.GeneralPort();
    // A request that comes while the window's thread waits on the stopped server is taken once that wait has ended,
    // within the answer bound of 3 s.
    WriteSettings("server=" + LoopbackServer::Host() + "\r\ndatabase=" + m_database.Path()
                  + "\r\nserver_answer_seconds=3\r\n[Accounts]\r\nroot_password=Hung-Server-1\r\n[Ports]\r\nextra="
                  + std::string(port.begin(), port.end()) + "\r\n[Log]\r\nlevel=0\r\n");
    CEmulatedLoggers::WriteDevMaps(m_folder / "DevMaps");

    enum class End { SigtermIdle, SigtermLoggedIn, SigtermDownloading, FileExit };
    const struct {
        const char* name;
        End end;
    } cases[] = {
        {"SIGTERM while idle", End::SigtermIdle},
        {"SIGTERM while logged in, nobody answering the boxes", End::SigtermLoggedIn},
        {"SIGTERM during a download", End::SigtermDownloading},
        {"File > Exit", End::FileExit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_folder / "exit-now");
        m_exitWhen = c.end == End::FileExit        ? (m_folder / "exit-now").string()
                     : c.end == End::SigtermLoggedIn ? (m_folder / "never").string()
                                                     : std::string();
        m_leaveBoxes = c.end == End::SigtermLoggedIn;
        // The save lags behind the read, as over a slow network: the server stops in the middle of the save. The
        // first start has made the table.
        if (c.end == End::SigtermDownloading)
            m_database.SlowDownArchiveInserts();
        const std::size_t starts = Count(Log(), kMainLoopRuns);
        ASSERT_NO_FATAL_FAILURE(Start(RLIM_INFINITY, c.end != End::SigtermIdle));
        // The first start makes the database's structure.
        ASSERT_TRUE(WaitFor([&] { return Count(Log(), kMainLoopRuns) > starts || !Running(); }, 5min)) << Log();
        switch (c.end) {
        case End::SigtermIdle:
            break;
        case End::SigtermDownloading:
            ASSERT_TRUE(WaitFor([&] { return !ArchiveTimes().empty() || !Running(); }, 5min))
                << "the download never stored a record; the driver saw: " << ReadFile(m_folder / "driver.txt");
            break;
        case End::SigtermLoggedIn:
        case End::FileExit:
            ASSERT_TRUE(WaitFor(
                [&] {
                    return ReadFile(m_folder / "driver.txt").find("logged in, waiting to exit") != std::string::npos
                           || !Running();
                },
                5min))
                << ReadFile(m_folder / "driver.txt");
            break;
        }
        ASSERT_TRUE(Running()) << Log();

        const std::size_t stops = Count(Log(), "   INFO: Stop\r\n");
        OwnLoopbackServer::Stopped stopped(*s_server);
        const auto asked = std::chrono::steady_clock::now();
        if (c.end == End::FileExit)
            std::ofstream(m_folder / "exit-now") << "now";
        else
            kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
        ASSERT_TRUE(m_program.waitForFinished(60000)) << "the program did not end with its server stopped";
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_LT(took, kEndCeiling) << "the program ended " << took / 1ms << " ms after it was asked to";
        EXPECT_EQ(QProcess::NormalExit, m_program.exitStatus());
        EXPECT_EQ(0, m_program.exitCode()) << m_program.readAllStandardError().toStdString();
        EXPECT_EQ(stops + 1, Count(Log(), "   INFO: Stop\r\n")) << Log();
        // The logout that the close could not record is told over the main window, which goes once the box is
        // answered, by the user or by the termination.
        if (c.end == End::FileExit || c.end == End::SigtermLoggedIn) {
            EXPECT_NE(ReadFile(m_folder / "driver.txt")
                          .find("box: User event 'User logout' not written: the connection to the database was lost. | "
                                "The database does not answer.\nbox over: the main window\n"),
                      std::string::npos)
                << ReadFile(m_folder / "driver.txt");
        }
    }

    // The continued server holds whole records only, and the next start uses it as before.
    for (const auto& [time, values] : ArchiveTimes())
        EXPECT_EQ(4, values) << "the record of " << time;
    m_exitWhen.clear();
    const std::size_t starts = Count(Log(), kMainLoopRuns);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), kMainLoopRuns) > starts || !Running(); })) << Log();
    kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ExpectEndWithStatusZero();
    EXPECT_EQ(Count(Log(), kMainLoopRuns), Count(Log(), "has been successfully established")) << Log();
}

// The closing database work's own time under a long bound: with the server stopped while the program is idle, the
// window's thread waits on nothing when SIGTERM comes, and what holds the end is the closing work on the stopped
// server alone (the detach). Its calls are cancelled 3 s after it began: by the program log it takes its 3 s and
// little more, and the program ends a few seconds after the signal, long before the bound.
TEST_F(ExecutableServerHangTest, TheClosingWorkEndsWithinItsOwnTimeUnderALongBound)
{
    ASSERT_TRUE(m_database.Create());
    // The log's DEBUG lines include the one that says the main loop runs.
    WriteSettings("server=" + LoopbackServer::Host() + "\r\ndatabase=" + m_database.Path()
                  + "\r\nserver_answer_seconds=600\r\n[Accounts]\r\nroot_password=Hung-Server-1\r\n[Log]\r\n"
                  + "level=0\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), kMainLoopRuns) > 0 || !Running(); }, 5min)) << Log();
    ASSERT_TRUE(Running()) << Log();

    OwnLoopbackServer::Stopped stopped(*s_server);
    const auto asked = std::chrono::steady_clock::now();
    kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(60000)) << "the program did not end with its server stopped";
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took, kEndCeiling) << "the program ended " << took / 1ms << " ms after SIGTERM";
    EXPECT_EQ(QProcess::NormalExit, m_program.exitStatus());
    EXPECT_EQ(0, m_program.exitCode()) << m_program.readAllStandardError().toStdString();
    const std::string log = Log();
    EXPECT_EQ(1u, Count(log, "   INFO: Stop\r\n")) << log;
    // The closing work did wait on the stopped server, and was ended by its own time, not by the bound.
    const std::optional<std::chrono::milliseconds> begins = LogStamp(log, kClosingWorkBegins);
    const std::optional<std::chrono::milliseconds> ended = LogStamp(log, kClosingWorkEnded);
    ASSERT_TRUE(begins && ended) << log;
    const std::chrono::milliseconds closing = *ended - *begins;
    EXPECT_GE(closing, kClosingWork) << "the closing work took " << closing.count() << " ms";
    EXPECT_LT(closing, kClosingWork + kClosingWorkMargin) << "the closing work took " << closing.count() << " ms";
}

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "These tests need an X display: run them under xvfb-run.\n");
        return 1;
    }
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
