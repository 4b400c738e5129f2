// emulated-loggers: serves a complete general logger and a complete KX5 on pseudo-terminals until stopped.
#include "testing/emulatedloggers/CEmulatedLoggers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The highest count --more accepts, which is also the figure the help and error texts state.
constexpr unsigned long kMostMore = 64;

const char kHelp[] =
    "Usage: emulated-loggers [--pace] [--more N] [PROGRAM_FOLDER]\n"
    "\n"
    "Plays data loggers on pseudo-terminals, as if they were plugged into serial ports, until it is stopped with\n"
    "Ctrl+C or SIGTERM: a general logger (TL-400, serial number 0001) and a KX5 (serial number K0001), each on a\n"
    "port of its own, as they come from the factory, with two days of measurements and an event log.\n"
    "\n"
    "  PROGRAM_FOLDER  Kelvaro's program folder (where ./run.sh installs it: ~/.local/share/kelvaro, or\n"
    "                  $KELVARO_HOME). The ports line is written into its settings.ini and the loggers' device\n"
    "                  maps into its DevMaps folder; the rest of settings.ini stays as it is.\n"
    "  --pace          answer at the pace of a 9600-baud line instead of at once\n"
    "  --more N        N more general loggers (0 to 64), serial numbers 0002 and up, each on a port of its own\n"
    "  --help          print this text and end\n"
    "\n"
    "At start it prints each logger's port (a pseudo-terminal such as /dev/pts/3) and the settings.ini lines that\n"
    "list them:\n"
    "  [Ports]\n"
    "  extra=/dev/pts/3;/dev/pts/4\n"
    "Kelvaro searches the serial ports of the computer and those of [Ports] extra, which it reads at every search:\n"
    "with the line in its settings.ini (given PROGRAM_FOLDER, or copied there by hand), start Kelvaro and choose\n"
    "Tools > Search for Connected Devices; the loggers appear. The ports change with every start; the line is\n"
    "written anew.\n";

// Prints the problem and a short usage line to stderr. Exit status 2 marks a command-line error,
// apart from the 1 returned on a runtime failure.
int Usage(const std::string& problem)
{
    std::fprintf(stderr, "emulated-loggers: %s\nUsage: emulated-loggers [--pace] [--more N] [PROGRAM_FOLDER]\n"
                         "Try 'emulated-loggers --help' for more.\n",
                 problem.c_str());
    return 2;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv)
{
    CEmulatedLoggers::Options options;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // --help returns at once wherever it appears, even after arguments that would otherwise be
        // refused.
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (argument == "--pace") {
            options.line.pace9600 = true;
        } else if (argument == "--more") {
            if (i + 1 == argc)
                return Usage("--more needs a number of loggers (0 to 64)");
            const std::string count = argv[++i];
            char* end = nullptr;
            const unsigned long more = std::strtoul(count.c_str(), &end, 10);
            // strtoul would wrap a negative number into a huge value, so a leading '-' is refused
            // outright. *end != '\0' refuses trailing text such as "5x", and count.empty() refuses
            // "".
            if (count.empty() || count[0] == '-' || *end != '\0' || more > kMostMore)
                return Usage("--more takes a number of loggers from 0 to 64, not '" + count + "'");
            options.moreGeneral = more;
        } else if (!argument.empty() && argument[0] == '-') {
            return Usage("unknown option '" + argument + "'");
        } else if (!folder.empty()) {
            return Usage("one program folder only, not both '" + folder + "' and '" + argument + "'");
        } else if (argument.empty()) {
            return Usage("the program folder is an empty text");
        } else {
            folder = argument;
        }
    }

    std::error_code error;
    // The error_code form does not throw: a path that cannot be examined counts as not a folder.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return Usage("'" + folder + "' is not a folder; give Kelvaro's program folder");

    // The signals are taken by sigwait below, never by a handler.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // The signals are blocked before the loggers are built. Any thread they start inherits the
    // blocked mask, and SIGINT or SIGTERM stays pending for sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        // The loggers live only inside the try block. When sigwait returns, they are destroyed,
        // which stops their lines before main returns 0.
        CEmulatedLoggers loggers(options);
        for (std::size_t i = 0; i < loggers.GeneralCount(); ++i)
            std::printf("general logger %s %s: %s\n", CEmuCompleteLogger::kModelName,
                        loggers.GeneralSerialNumber(i).c_str(), Narrow(loggers.GeneralPort(i)).c_str());
        std::printf("KX5 logger %s %s: %s\n", CEmuKX5Logger::kModelName, loggers.KX5SerialNumber().c_str(),
                    Narrow(loggers.KX5Port()).c_str());
        std::printf("[Ports]\nextra=%s\n", loggers.PortsValue().c_str());
        if (!folder.empty()) {
            // This throws std::runtime_error when settings.ini or a device map cannot be written;
            // the catch below turns that into exit status 1.
            loggers.WriteProgramFolder(folder);
            std::printf("written into %s/settings.ini\n", folder.c_str());
        }
        std::printf("serving; stop with Ctrl+C\n");
        // The output is flushed before the process blocks, so a caller reading stdout through a
        // pipe sees the ports at once.
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "emulated-loggers: %s\n", error.what());
        return 1;
    }
    return 0;
}
