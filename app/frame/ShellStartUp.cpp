// Showing the main window and running the event loop, the missing-display message, the end on SIGTERM or SIGINT.
#include "app/frame/ShellStartUp.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CKelvaroApp.h"
#include "app/frame/CMainFrame.h"
#include "dbclient/FBCServerWait.h"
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
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t IDS_NO_DISPLAY = 46505;
constexpr std::uint32_t IDS_TERMINATION_DEFERRED = 46509;
constexpr std::uint32_t IDS_MAIN_LOOP_RUNS = 46510;
constexpr std::uint32_t IDS_NO_SIGNAL_DESCRIPTOR = 46511;
constexpr std::uint32_t IDS_CLOSING_WORK_BEGINS = 46513;
constexpr std::uint32_t IDS_CLOSING_WORK_ENDED = 46514;

// How long the closing database work (the logout record, the rollbacks, the detaches) may wait for a server.
constexpr std::chrono::seconds kClosingWork{3};

// The program's closing database work: from its beginning it has kClosingWork, after which every call on a server
// attachment is cancelled (FBC::ServerWait::EndAllWaitsWithin). Its beginning and its end, with the time it took, go
// to the program log. User-interface thread only.
class CClosingWork
{
public:
    // `log` may be null.
    explicit CClosingWork(CLogger* log) : m_log(log) {}

    // Starts the work's time; nothing once it has begun.
    void Begin()
    {
        if (m_begun)
            return;
        m_begun = std::chrono::steady_clock::now();
        Log(FormatResourceString(IDS_CLOSING_WORK_BEGINS, kClosingWork.count()));
        FBC::ServerWait::EndAllWaitsWithin(kClosingWork);
    }

    // Logs the end and the time since the beginning; call once the work has ended.
    void End()
    {
        if (!m_begun)
            return;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                - *m_begun);
        Log(FormatResourceString(IDS_CLOSING_WORK_ENDED, took.count()));
    }

private:
    void Log(const std::wstring& text)
    {
        if (m_log != nullptr)
            m_log->Log(1, text);
    }

    CLogger* m_log;
    std::optional<std::chrono::steady_clock::time_point> m_begun;
};

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

constexpr std::array kTerminationSignals{SIGTERM, SIGINT};

// Whether each termination signal was ignored when the program started, as HoldTerminationSignals found it: a shell
// starts a background job with SIGINT ignored, so that the Ctrl+C meant for the shell does not reach the job. Such a
// signal stays ignored.
std::array<bool, kTerminationSignals.size()> g_ignoredAtStart{};

// A request noted by the handler that stands in for the signal descriptor when none can be made.
volatile std::sig_atomic_t g_requestNoted = 0;

void NoteTerminationRequest(int)
{
    g_requestNoted = 1;
}

sigset_t TerminationSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kTerminationSignals)
        sigaddset(&set, signal);
    return set;
}

// The termination signals that end the program: those not ignored at the start.
sigset_t TakenSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        if (!g_ignoredAtStart[i])
            sigaddset(&set, kTerminationSignals[i]);
    }
    return set;
}

// Gives each termination signal its disposition of the start back (the default action, or ignored as inherited)
// and unblocks it in the calling thread, so a request made from now on acts at once: no handler runs for it (the
// database client's own, installed at its first attachment, would only shut the client down and leave the program
// running), and one that waits blocked meanwhile acts as it is unblocked (an ignored one is dropped).
void ReleaseTerminationSignals()
{
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = g_ignoredAtStart[i] ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(kTerminationSignals[i], &action, nullptr);
    }
    const sigset_t termination = TerminationSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
}

// Turns SIGTERM and SIGINT into the end of the program while it lives: every window is closed, as if the user had
// closed it, and the main event loop ends with status 0. A signal ignored at the start stays ignored. The signals
// stay blocked in the user-interface thread and are read from a signal descriptor by its event loop, so no handler
// of anybody's runs for them; when no descriptor can be made, a handler of its own notes a request, which the event
// loop looks for every 100 ms, and the signals are unblocked in this thread. Open message boxes are closed at once
// with their default answer (the Escape key's: OK, No), and so is every box that opens until the end. Other dialogs
// are cancelled the same way, as their Escape key would (a download dialog stops its download as Abort does, then
// closes once idle); during start-up only those under which no work runs. A modal wait or a busy state that runs
// when the signal comes, and start-up, are left to return first (closing windows under them would leave the program
// running without them); the end follows as soon as none runs. When it goes, after the main loop, the signals are
// released (ReleaseTerminationSignals): a further request is not held any more.
class CTerminationSignals
{
public:
    // `log` (may be null) is told when the end has to wait.
    explicit CTerminationSignals(CLogger* log) : m_log(log)
    {
        const sigset_t termination = TerminationSignalSet();
        pthread_sigmask(SIG_BLOCK, &termination, nullptr);
        const sigset_t taken = TakenSignalSet();
        m_fd = signalfd(-1, &taken, SFD_NONBLOCK | SFD_CLOEXEC);
        if (m_fd < 0) {
            // Told once the log is open.
            m_setUpError = FormatResourceString(IDS_NO_SIGNAL_DESCRIPTOR, GetSystemErrorText(errno));
            NoteRequestsByHandler(taken);
        } else {
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
                signalfd_siginfo taken{};
                while (read(m_fd, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) {
                }
                OnRequest();
            });
        }
        m_retry.setSingleShot(true);
        m_retry.setInterval(kRetryMs);
        QObject::connect(&m_retry, &QTimer::timeout, [this] { EndWhenFree(); });
    }

    ~CTerminationSignals()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            close(m_fd);
        ReleaseTerminationSignals();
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

    void OnRequest()
    {
        if (m_requested)
            return;
        m_requested = true;
        if (!EndWhenFree() && m_log != nullptr)
            m_log->Log(1, LoadResourceString(IDS_TERMINATION_DEFERRED));
    }

    // The stand-in for a signal descriptor: the handler notes a request, the event loop looks for one. The database
    // client keeps a handler of the process when it installs its own.
    void NoteRequestsByHandler(const sigset_t& taken)
    {
        g_requestNoted = 0;
        for (int signal : kTerminationSignals) {
            if (sigismember(&taken, signal) != 1)
                continue;
            struct sigaction action {};
            action.sa_handler = NoteTerminationRequest;
            sigemptyset(&action.sa_mask);
            // A request that interrupts a system call does not make that call fail.
            action.sa_flags = SA_RESTART;
            sigaction(signal, &action, nullptr);
        }
        pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
        m_noted.setInterval(kRetryMs);
        QObject::connect(&m_noted, &QTimer::timeout, [this] {
            if (g_requestNoted != 0)
                OnRequest();
        });
        m_noted.start();
    }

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
        // The main window's closing work (the logout's record) may still ask a box: it is closed as the others.
        m_retry.start();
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
    int m_fd = -1;
    std::wstring m_setUpError;
    QTimer m_retry;
    QTimer m_noted;
    bool m_requested = false;
    bool m_mainLoopRuns = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}

void HoldTerminationSignals()
{
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        struct sigaction inherited {};
        sigaction(kTerminationSignals[i], nullptr, &inherited);
        g_ignoredAtStart[i] = (inherited.sa_flags & SA_SIGINFO) == 0 && inherited.sa_handler == SIG_IGN;
    }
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
    CClosingWork closingWork(application.GetProgramLog());
    {
        // Before the database client's first attachment: a termination request during start-up waits for its end,
        // never reaching the database engine nor closing windows before the main loop that would see them closed.
        CTerminationSignals terminationSignals(application.GetProgramLog());
        application.InitInstance();
        if (auto* frame = qobject_cast<CMainFrame*>(mainWindow.get())) {
            frame->AttachPaneViews();
            // The logout is recorded while the window stands: a box saying it could not be comes over the window,
            // and the program ends once it is answered.
            frame->SetClosingWork([&application, &closingWork] {
                closingWork.Begin();
                application.OnUserLogout();
            });
        }
        QTimer::singleShot(0, [&terminationSignals] { terminationSignals.MainLoopRuns(); });
        code = QApplication::exec();
    }
    // A server that does not answer would hold the program's end: past the closing work's time every call on a
    // server attachment is cancelled.
    closingWork.Begin();
    // The logout, unless the window's close has recorded it, and the application object's detach end the closing
    // work, before the program log's last line.
    application.OnUserLogout();
    application.CloseDatabase();
    closingWork.End();
    application.ExitInstance();
    ShutdownShell(std::move(mainWindow));
    return code;
}
