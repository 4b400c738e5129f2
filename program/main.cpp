// The Kelvaro program: the application shell with the dialogs of the folders above it.
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellServices.h"
#include "app/shell/ShellLocale.h"
#include "app/frame/ShellStartUp.h"
#include "dbclient/FBCClientLibraryShutdown.h"
#include "dbclient/FBCLockFolder.h"
#include "reports/RegisterReportOpeners.h"
#include "settingsui/RegisterSettingsOpeners.h"
#include "users/RegisterUserOpeners.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread inherits the block.
    HoldTerminationSignals();
    // A write past the file-size limit then fails with EFBIG and is reported as the write's error, instead of the
    // signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Settled while the process has one thread: the choice may set FIREBIRD_LOCK, which the engine reads.
    FBC::LockFolder::Engine();
    const QString noDisplay = MissingDisplayMessage(QString::fromLocal8Bit(argv[0]));
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        return 1;
    }
    // Goes last, after the application object's last detach.
    FBC::ClientLibraryShutdown databaseClient;
    QApplication application(argc, argv);
    ApplyLocaleRule();
    RegisterSettingsOpeners();
    RegisterReportOpeners();
    RegisterUserOpeners();
    CShellServices services;
    CKelvaroApp kelvaro;
    return RunShell(kelvaro);
}
