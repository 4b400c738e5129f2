// emulated-loggers: serves a complete general logger and a complete KX5 on pseudo-terminals until stopped.
//
//   emulated-loggers [--pace] [--more N] [PROGRAM_FOLDER]
//
// Prints each logger's port and the "settings.ini" [Ports] line that lists them; with a program folder, writes
// that line into its "settings.ini" and the device maps into its "DevMaps". Stops on SIGINT or SIGTERM.
#include "testing/emulatedloggers/CEmulatedLoggers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: emulated-loggers [--pace] [--more N] [PROGRAM_FOLDER]\n");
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
        if (argument == "--pace") {
            options.line.pace9600 = true;
        } else if (argument == "--more" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long more = std::strtoul(argv[++i], &end, 10);
            if (*end != '\0' || more > 64)
                return Usage();
            options.moreGeneral = more;
        } else if (!argument.empty() && argument[0] != '-' && folder.empty()) {
            folder = argument;
        } else {
            return Usage();
        }
    }

    // The signals are taken by sigwait below, never by a handler.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        CEmulatedLoggers loggers(options);
        for (std::size_t i = 0; i < loggers.GeneralCount(); ++i)
            std::printf("general logger %s %s: %s\n", CEmuCompleteLogger::kModelName,
                        loggers.GeneralSerialNumber(i).c_str(), Narrow(loggers.GeneralPort(i)).c_str());
        std::printf("KX5 logger %s %s: %s\n", CEmuKX5Logger::kModelName, loggers.KX5SerialNumber().c_str(),
                    Narrow(loggers.KX5Port()).c_str());
        std::printf("[Ports]\nextra=%s\n", loggers.PortsValue().c_str());
        if (!folder.empty()) {
            loggers.WriteProgramFolder(folder);
            std::printf("written into %s/settings.ini\n", folder.c_str());
        }
        std::printf("serving; stop with Ctrl+C\n");
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "emulated-loggers: %s\n", error.what());
        return 1;
    }
    return 0;
}
