// Showing the main window and running the event loop, the missing-display message, the end on SIGTERM or SIGINT.
#include "app/frame/ShellStartUp.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CKelvaroApp.h"
#include "app/frame/CMainFrame.h"
#include "foundation/CLogger.h"
#include "foundation/ResourceStrings.h"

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
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t IDS_NO_DISPLAY = 46505;
constexpr std::uint32_t IDS_TERMINATION_DEFERRED = 46509;

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The write end of the pipe through which a termination signal reaches the event loop.
int g_signalWriteFd = -1;

void OnTerminationSignal(int)
{
    const char byte = 1;
    // Nothing can be done about a full pipe: a close is already on its way then.
    [[maybe_unused]] const ssize_t written = write(g_signalWriteFd, &byte, 1);
}

// Turns SIGTERM and SIGINT into the end of the program while it lives: every window is closed, as if the user had
// closed it, and the main event loop ends with status 0. Open message boxes are closed at once with their default
// answer (the Escape key's: OK, No), and so is every box that opens until the end; while start-up still runs, its
// other dialogs are cancelled the same way. A modal wait or a busy state that runs when the signal comes, and
// start-up, are left to return first (closing windows under them would leave the program running without them);
// the end follows as soon as none runs. The handlers are put back when it goes.
class CTerminationSignals
{
public:
    // `log` (may be null) is told when the end has to wait.
    explicit CTerminationSignals(CLogger* log) : m_log(log)
    {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds.data()) != 0)
            return;
        g_signalWriteFd = m_fds[1];
        m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            char bytes[16];
            while (read(m_fds[0], bytes, sizeof bytes) > 0) {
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
        StartReceiver();
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &m_oldTerm);
        sigaction(SIGINT, &action, &m_oldInt);
        m_installed = true;
    }

    ~CTerminationSignals()
    {
        if (m_installed) {
            sigaction(SIGTERM, &m_oldTerm, nullptr);
            sigaction(SIGINT, &m_oldInt, nullptr);
        }
        // The receiver's read ends when the pipe's write end closes.
        if (m_stopFds[1] >= 0)
            close(m_stopFds[1]);
        if (m_receiver.joinable())
            m_receiver.join();
        if (m_stopFds[0] >= 0)
            close(m_stopFds[0]);
        m_notifier.reset();
        g_signalWriteFd = -1;
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
    }

    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // Called from the main event loop once it runs: a request that came during start-up ends the program now.
    void MainLoopRuns()
    {
        m_mainLoopRuns = true;
        if (m_requested)
            EndWhenFree();
    }

private:
    // Start-up blocks the signals in the user-interface thread, and so in every thread made meanwhile (the database
    // engine's): a thread of its own, made before, takes them then, whatever threads the platform has. It only
    // waits; the handler runs on it.
    void StartReceiver()
    {
        if (pipe2(m_stopFds.data(), O_CLOEXEC) != 0)
            return;
        try {
            m_receiver = std::thread([fd = m_stopFds[0]] {
                char byte = 0;
                while (read(fd, &byte, 1) < 0 && errno == EINTR) {
                }
            });
        } catch (const std::system_error&) {
            // Without it a request during start-up waits for a thread of the platform, or for the end of start-up.
        }
    }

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

    // Closes the shown message boxes as their Escape key would, and before the main loop runs also the other
    // dialogs, unless work runs under them. True when it closed one.
    bool CloseBoxes()
    {
        const bool dialogsToo = !m_mainLoopRuns && !CBusyState::Instance().IsBusy();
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
    std::array<int, 2> m_fds{-1, -1};
    QTimer m_retry;
    bool m_requested = false;
    bool m_mainLoopRuns = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_oldTerm = {};
    struct sigaction m_oldInt = {};
    bool m_installed = false;
    std::array<int, 2> m_stopFds{-1, -1};
    std::thread m_receiver;
};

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
        // Before the database client's first attachment: the client keeps the handlers it finds then and takes
        // SIGTERM and SIGINT for itself only when nobody else has them.
        CTerminationSignals terminationSignals(application.GetProgramLog());
        // A termination request during start-up waits for its end: it neither interrupts the database engine nor
        // closes windows before the main loop that would see them closed runs.
        sigset_t termination;
        sigemptyset(&termination);
        sigaddset(&termination, SIGTERM);
        sigaddset(&termination, SIGINT);
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &termination, &previous);
        application.InitInstance();
        if (auto* frame = qobject_cast<CMainFrame*>(mainWindow.get()))
            frame->AttachPaneViews();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        QTimer::singleShot(0, [&terminationSignals] { terminationSignals.MainLoopRuns(); });
        code = QApplication::exec();
    }
    application.ExitInstance();
    ShutdownShell(std::move(mainWindow));
    return code;
}
