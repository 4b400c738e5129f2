// The emulated-loggers program tried as a new user would: ask it for help, start it, read what it prints, search
// its ports.
#include "foundation/CIniFile.h"
#include "foundation/tests/TempFolder.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace emulated_test;

namespace {

// The program running on a pipe; stopped with SIGTERM when the object goes.
class RunningProgram
{
public:
    explicit RunningProgram(const std::string& folder)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        // In the child, stdout is pointed at the pipe's write end and both original descriptors
        // are closed before exec; 127 is the exit status if exec fails.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(KELVARO_EMULATED_LOGGERS, "emulated-loggers", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent closes its write end first, so the read end reaches end of file once the
        // program exits or closes stdout.
        m_out = ::fdopen(fds[0], "r");
    }
    ~RunningProgram()
    {
        // m_pid is -1 when fork failed, so nothing is signalled then; otherwise the child is
        // reaped after SIGTERM, retrying a wait interrupted by a signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (m_out != nullptr)
            std::fclose(m_out);
    }
    // Copying is deleted because two copies would signal and reap the same process and close the
    // same stream twice.
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The next line without its line break; empty at the end of the output.
    std::string Line()
    {
        char buffer[4096];
        // Lines longer than the buffer come back in pieces over several calls; a failed fdopen
        // reads as end of output.
        if (m_out == nullptr || std::fgets(buffer, sizeof buffer, m_out) == nullptr)
            return {};
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }

private:
    pid_t m_pid = -1;
    std::FILE* m_out = nullptr;
};

// Splits on ';' and keeps empty pieces: "a;b" gives "a" and "b", "a;" gives "a" and "", and ""
// gives one empty port. Each byte is widened as it stands.
std::vector<std::wstring> SplitPorts(const std::string& value)
{
    std::vector<std::wstring> ports;
    std::size_t start = 0;
    // The <= lets one last piece be taken after a trailing ';'; start then passes the size and the
    // loop ends.
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        ports.emplace_back(value.begin() + static_cast<std::ptrdiff_t>(start),
                           value.begin() + static_cast<std::ptrdiff_t>(end));
        start = end + 1;
    }
    return ports;
}

struct Ended {
    // -1 unless the program ended by exiting; otherwise its exit status.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with `arguments` to its end (it must end by itself), with its output streams apart.
Ended RunToEnd(const std::vector<std::string>& arguments)
{
    TempFolder streams;
    const std::string out = streams.Path("out").string();
    const std::string err = streams.Path("err").string();
    // execv takes non-const pointers; the strings are only passed on, not changed.
    std::vector<char*> argv{const_cast<char*>("emulated-loggers")};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // O_CLOEXEC keeps these descriptors out of the program; dup2 gives stdout and stderr copies
    // without that flag, so only they stay open across exec.
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 126 marks a failed redirection and 127 a failed exec, so either shows as a wrong status
        // in the test.
        if (::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execv(KELVARO_EMULATED_LOGGERS, argv.data());
        ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Both files are read only after the wait, when the program can write no more.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, streams.Read("out"), streams.Read("err")};
}

}  // namespace

TEST(EmulatedLoggersProgramTest, HelpDescribesEveryOptionAndHowTheProgramFindsThePorts)
{
    // --help must end with status 0, nothing on stderr, and every listed phrase on stdout.
    const Ended help = RunToEnd({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_TRUE(help.err.empty()) << help.err;
    for (const char* part : {"--pace", "--more N", "--help", "PROGRAM_FOLDER", "~/.local/share/kelvaro",
                             "KELVARO_HOME", "/dev/pts/", "[Ports]", "extra=", "Search for Connected Devices"})
        EXPECT_NE(std::string::npos, help.out.find(part)) << part;
}

TEST(EmulatedLoggersProgramTest, BadArgumentsAreNamedAndEndWithStatusTwo)
{
    TempFolder folder;
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{"--paced"}, "unknown option '--paced'"},
        {{"--more"}, "--more needs a number"},
        {{"--more", "three"}, "not 'three'"},
        {{"--more", "65"}, "not '65'"},
        {{"--more", "-1"}, "not '-1'"},
        {{folder.Path().string(), folder.Path().string()}, "one program folder only"},
        {{folder.Path("missing").string()}, "is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const Ended ended = RunToEnd(c.arguments);
        // Every bad argument must end with status 2, print nothing on stdout, and name the problem
        // and --help on stderr.
        EXPECT_EQ(2, ended.status);
        EXPECT_TRUE(ended.out.empty()) << ended.out;
        EXPECT_NE(std::string::npos, ended.err.find(c.said)) << ended.err;
        EXPECT_NE(std::string::npos, ended.err.find("--help")) << ended.err;
    }
    // Naming a missing folder must not make the program create it.
    EXPECT_FALSE(folder.Exists("missing"));
}

TEST(EmulatedLoggersProgramTest, PrintedPortsAndPortsLineLeadTheSearchToBothLoggers)
{
    TempFolder folder;
    RunningProgram program(folder.Path().string());

    // "<kind> logger <model> <serial>: <port>" lines, then "[Ports]" and "extra=...".
    std::map<std::wstring, std::wstring> serialByPort;
    std::string extra;
    // Reads until end of output or a line starting with "serving"; rfind with position 0 is a
    // starts-with test.
    for (std::string line = program.Line(); !line.empty() && line.rfind("serving", 0) != 0; line = program.Line()) {
        const std::size_t colon = line.find(": ");
        if (line.find(" logger ") != std::string::npos && colon != std::string::npos) {
            const std::string head = line.substr(0, colon);
            // The serial is the last word before ": ", so "kind logger M 0001: /dev/pts/3" maps
            // port "/dev/pts/3" to serial "0001".
            const std::string serial = head.substr(head.rfind(' ') + 1);
            const std::string port = line.substr(colon + 2);
            serialByPort[std::wstring(port.begin(), port.end())] = std::wstring(serial.begin(), serial.end());
        } else if (line.rfind("extra=", 0) == 0) {
            extra = line.substr(6);
        }
    }
    ASSERT_EQ(2u, serialByPort.size());
    ASSERT_FALSE(extra.empty());

    // The line it wrote into the program folder is the one it printed.
    CIniFile ini;
    // The extra key under [Ports] in the folder's settings.ini must hold exactly the line printed
    // after "extra=".
    const IniRecords records = ini.GetRecord("extra", "Ports", folder.Path("settings.ini").string());
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(extra, records.front().value);

    SetProgramFolder(folder.Wide());
    const auto found = Search(SplitPorts(extra));
    // The program folder is reset before the assertion below, so a failure does not leave it
    // pointing at this test's folder.
    SetProgramFolder(L"");
    ASSERT_EQ(2u, found.size());
    for (const auto& device : found) {
        const auto printed = serialByPort.find(device->GetPortName());
        ASSERT_NE(serialByPort.end(), printed);
        EXPECT_EQ(printed->second, device->GetSerialNumber());
        EXPECT_FALSE(device->GetLabel().empty()) << "the map in the program folder names the label";
    }
}
