// Showing the main window and running the event loop, the missing-display message, the end on SIGTERM or SIGINT.
#include "app/frame/ShellStartUp.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CKelvaroApp.h"
#include "app/frame/CMainFrame.h"
#include "foundation/CLogger.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SystemErrorText.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t IDS_NO_DISPLAY = 46505;
constexpr std::uint32_t IDS_TERMINATION_DEFERRED = 46509;
constexpr std::uint32_t IDS_MAIN_LOOP_RUNS = 46510;
constexpr std::uint32_t IDS_NO_SIGNAL_DESCRIPTOR = 46511;

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

constexpr std::array kTerminationSignals{SIGTERM, SIGINT};

sigset_t TerminationSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kTerminationSignals)
        sigaddset(&set, signal);
    return set;
}

// Turns SIGTERM and SIGINT into the end of the program while it lives: every window is closed, as if the user had
// closed it, and the main event loop ends with status 0. The signals stay blocked in the user-interface thread and
// are read from a signal descriptor by its event loop, so no handler of anybody's runs for them. Open message boxes
// are closed at once with their default answer (the Escape key's: OK, No), and so is every box that opens until the
// end. Other dialogs are cancelled the same way, as their Escape key would (a download dialog stops its download as
// Abort does, then closes once idle); during start-up only those under which no work runs. A modal wait or a busy
// state that runs when the signal comes, and start-up, are left to return first (closing windows under them would
// leave the program running without them); the end follows as soon as none runs. The thread's signal mask is put
// back when it goes.
class CTerminationSignals
{
public:
    // `log` (may be null) is told when the end has to wait.
    explicit CTerminationSignals(CLogger* log) : m_log(log)
    {
        const sigset_t termination = TerminationSignalSet();
        pthread_sigmask(SIG_BLOCK, &termination, &m_previousMask);
        m_fd = signalfd(-1, &termination, SFD_NONBLOCK | SFD_CLOEXEC);
        if (m_fd < 0) {
            // Told once the log is open.
            m_setUpError = FormatResourceString(IDS_NO_SIGNAL_DESCRIPTOR, GetSystemErrorText(errno));
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            signalfd_siginfo taken{};
            while (read(m_fd, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) {
            }
            if (m_requested)
                return;
            m_requested = true;
            if (!EndWhenFree() && m_log != nullptr)
                m_log->Log(1, LoadResourceString(IDS_TERMINATION_DEFERRED));
        });
        m_retry.setSingleShot(true);
        m_retry.setInterval(kRetryMs);
        QObject::connect(&m_retry, &QTimer::timeout, [this] { EndWhenFree(); });
    }

    ~CTerminationSignals()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            close(m_fd);
        pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    }

    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // Called from the main event loop once it runs: a request that came during start-up ends the program now.
    void MainLoopRuns()
    {
        m_mainLoopRuns = true;
        if (m_log != nullptr) {
            if (!m_setUpError.empty())
                m_log->Log(3, m_setUpError);
            m_log->Log(0, LoadResourceString(IDS_MAIN_LOOP_RUNS));
        }
        if (m_requested)
            EndWhenFree();
    }

private:
    // How often a waiting request looks again whether the program is free to end.
    static constexpr int kRetryMs = 100;

    // True when the program was free to end and is ending.
    bool EndWhenFree()
    {
        // Work under a box or a wait goes on when it returns, and would find its windows gone: it ends first. A
        // box answered here returns to its work, which has ended or asked the next box by the next look.
        const bool answered = CloseBoxes();
        const bool free = !answered && m_mainLoopRuns && !CBusyState::Instance().IsBusy() && !MessageBoxShown();
        if (!free) {
            m_retry.start();
            return false;
        }
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
        return true;
    }

    // Closes the shown message boxes and the other dialogs as their Escape key would; before the main loop runs
    // the other dialogs only when no work runs under them. True when it closed one.
    bool CloseBoxes()
    {
        const bool dialogsToo = m_mainLoopRuns || !CBusyState::Instance().IsBusy();
        bool closed = false;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            if (qobject_cast<QMessageBox*>(dialog) != nullptr) {
                // A box without an Escape button refuses to close: it is cancelled instead.
                dialog->close();
                if (dialog->isVisible())
                    dialog->reject();
                closed = true;
            } else if (dialogsToo) {
                dialog->reject();
                closed = true;
            }
        }
        return closed;
    }

    static bool MessageBoxShown()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->isVisible() && qobject_cast<const QMessageBox*>(window) != nullptr;
        });
    }

    CLogger* m_log;
    sigset_t m_previousMask{};
    int m_fd = -1;
    std::wstring m_setUpError;
    QTimer m_retry;
    bool m_requested = false;
    bool m_mainLoopRuns = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}

void HoldTerminationSignals()
{
    const sigset_t termination = TerminationSignalSet();
    pthread_sigmask(SIG_BLOCK, &termination, nullptr);
}

QString MissingDisplayMessage(const QString& programPath)
{
    const QString platform = QString::fromLocal8Bit(std::getenv("QT_QPA_PLATFORM"));
    const bool needsDisplay = platform.isEmpty() || platform.startsWith(QStringLiteral("xcb"))
                              || platform.startsWith(QStringLiteral("wayland"));
    if (!needsDisplay || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"))
        return {};
    return QString::fromStdWString(FormatResourceString(IDS_NO_DISPLAY, programPath.toStdWString()));
}

std::unique_ptr<QMainWindow> StartShell(CKelvaroApp& application)
{
    auto mainWindow = std::make_unique<CMainFrame>(application);
    mainWindow->showMaximized();
    return mainWindow;
}

void ShutdownShell(std::unique_ptr<QMainWindow> mainWindow)
{
    mainWindow.reset();
}

int RunShell(CKelvaroApp& application)
{
    // The main window's panes and views are made on the document.
    application.InitDocument();
    std::unique_ptr<QMainWindow> mainWindow = StartShell(application);
    int code = 0;
    {
        // Before the database client's first attachment: a termination request during start-up waits for its end,
        // never reaching the database engine nor closing windows before the main loop that would see them closed.
        CTerminationSignals terminationSignals(application.GetProgramLog());
        application.InitInstance();
        if (auto* frame = qobject_cast<CMainFrame*>(mainWindow.get()))
            frame->AttachPaneViews();
        QTimer::singleShot(0, [&terminationSignals] { terminationSignals.MainLoopRuns(); });
        code = QApplication::exec();
    }
    application.ExitInstance();
    ShutdownShell(std::move(mainWindow));
    return code;
}
