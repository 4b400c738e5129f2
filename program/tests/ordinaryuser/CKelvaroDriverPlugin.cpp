// A Qt plug-in that works the installed program from inside, as a user at the screen would: it waits for the start,
// logs in as root with the password of settings.ini, searches for loggers, reads the Output pane and closes the
// window, answering every box on the way. With KELVARO_DRIVER_DOWNLOAD set it downloads the first logger found
// instead, pressing Download in the download dialog, and leaves the program running for whoever ends it. With
// KELVARO_DRIVER_EXIT_WHEN naming a file it only logs in, then chooses File > Exit once that file exists; with
// KELVARO_DRIVER_LEAVE_BOXES set as well, the boxes that come meanwhile are written down and left open. Loaded into
// the unchanged program by QT_QPA_GENERIC_PLUGINS=kelvarodriver (with its folder in QT_PLUGIN_PATH); it writes what
// it saw, line by line, to the file KELVARO_DRIVER_REPORT. It knows the program only by the numbers its windows and
// commands carry.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int kCommandLogin = 32773;
constexpr int kCommandSearch = 32779;
constexpr int kCommandDownload = 32788;
constexpr int kCommandExit = 57665;
constexpr const char* kDownloadDialog = "358";
constexpr const char* kDownloadButton = "1070";
constexpr const char* kLoginDialog = "314";
constexpr const char* kUserCombo = "1003";
constexpr const char* kPasswordEdit = "1004";
constexpr const char* kLoginButton = "1";
constexpr const char* kOutputPane = "149";

constexpr int kTickMs = 100;
// Ticks without a new line in the program log, after the search's last line, before the search counts as over: the
// settings reads and the database work for the loggers found come after it, with moments between them.
constexpr int kQuietTicks = 50;
constexpr qint64 kDeadlineMs = 8 * 60 * 1000;

class CKelvaroDriver : public QObject
{
public:
    CKelvaroDriver() : m_report(qEnvironmentVariable("KELVARO_DRIVER_REPORT"))
    {
        if (!m_report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            qFatal("kelvarodriver: cannot write the report file named by KELVARO_DRIVER_REPORT");
        m_clock.start();
        m_timer.setInterval(kTickMs);
        connect(&m_timer, &QTimer::timeout, this, &CKelvaroDriver::Tick);
        m_timer.start();
    }

private:
    enum class Step { Start, Login, LoggingIn, Search, Searching, Download, Downloading, WaitToExit, Report, Done };

    void Write(const QString& kind, QString text)
    {
        text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
        m_report.write((kind + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8());
        m_report.flush();
    }

    QString Log() const
    {
        QFile log(QCoreApplication::applicationDirPath() + QStringLiteral("/Log/Kelvaro.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
    }

    QString RootPassword() const
    {
        QFile settings(QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini"));
        if (!settings.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        for (const QByteArray& line : settings.readAll().split('\n')) {
            if (line.startsWith("root_password="))
                return QString::fromUtf8(line.mid(14)).trimmed();
        }
        return {};
    }

    static QMainWindow* MainWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<QMainWindow*>(widget); window != nullptr && window->isVisible())
                return window;
        }
        return nullptr;
    }

    static QAction* Command(QMainWindow& window, int number)
    {
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->data().toInt() == number)
                return action;
        }
        return nullptr;
    }

    // Triggers the command once the event loop runs again, as a click on its menu entry would; `ended`, when given,
    // is set once the command's handling has returned, whatever its outcome.
    bool Trigger(QMainWindow& window, int number, bool* ended = nullptr)
    {
        QAction* action = Command(window, number);
        if (action == nullptr || !action->isEnabled()) {
            Write(QStringLiteral("driver"), QStringLiteral("command %1 is missing or disabled").arg(number));
            return false;
        }
        QTimer::singleShot(0, action, [action, ended] {
            action->trigger();
            if (ended != nullptr)
                *ended = true;
        });
        return true;
    }

    void WriteStatusBar(QMainWindow& window)
    {
        for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                Write(QStringLiteral("status"), label->text());
        }
    }

    // Answers the modal window that is open: a box is written down and answered No where it asks, OK otherwise;
    // the login dialog is filled in while the login step waits for it; any other dialog is written down and
    // cancelled. True while something modal is open.
    bool AnswerModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->isVisible() && m_answered != box) {
                m_answered = box;
                Write(QStringLiteral("box"), box->text());
                Write(QStringLiteral("box over"),
                      MainWindow() != nullptr ? QStringLiteral("the main window") : QStringLiteral("nothing"));
                // Left for whoever ends the program.
                if (m_step == Step::WaitToExit && qEnvironmentVariableIsSet("KELVARO_DRIVER_LEAVE_BOXES"))
                    return true;
                QAbstractButton* answer = box->button(QMessageBox::No);
                if (answer == nullptr)
                    answer = box->defaultButton();
                if (answer == nullptr)
                    answer = box->buttons().value(0);
                if (answer != nullptr)
                    QTimer::singleShot(0, answer, &QAbstractButton::click);
            }
            return true;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible() || m_answered == dialog)
            return true;
        m_answered = dialog;
        // Download is pressed once; the dialog stays open after the download, whatever its end.
        if (m_step == Step::Downloading && dialog->objectName() == QLatin1String(kDownloadDialog)) {
            auto* download = dialog->findChild<QAbstractButton*>(QLatin1String(kDownloadButton));
            if (download != nullptr && !m_downloadPressed) {
                m_downloadPressed = true;
                Write(QStringLiteral("driver"), QStringLiteral("downloading"));
                QTimer::singleShot(0, download, &QAbstractButton::click);
            }
            return true;
        }
        if (m_step == Step::LoggingIn && dialog->objectName() == QLatin1String(kLoginDialog)) {
            auto* user = dialog->findChild<QComboBox*>(QLatin1String(kUserCombo));
            auto* password = dialog->findChild<QLineEdit*>(QLatin1String(kPasswordEdit));
            auto* login = dialog->findChild<QAbstractButton*>(QLatin1String(kLoginButton));
            if (user != nullptr && user->lineEdit() != nullptr && password != nullptr && login != nullptr) {
                user->lineEdit()->setText(QStringLiteral("root"));
                password->setText(RootPassword());
                Write(QStringLiteral("driver"), QStringLiteral("logging in as root"));
                QTimer::singleShot(0, login, &QAbstractButton::click);
                return true;
            }
        }
        Write(QStringLiteral("dialog"), dialog->objectName() + QLatin1Char(' ') + dialog->windowTitle());
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return true;
    }

    void Tick()
    {
        if (m_clock.elapsed() > kDeadlineMs && m_step != Step::Report && m_step != Step::Done) {
            Write(QStringLiteral("driver"), QStringLiteral("gave up at step %1").arg(static_cast<int>(m_step)));
            m_step = Step::Report;
        }
        if (AnswerModal() || m_step == Step::Done)
            return;
        QMainWindow* window = MainWindow();
        if (window == nullptr)
            return;
        switch (m_step) {
        case Step::Start: {
            // The start-up has ended once its connection succeeded or failed.
            const QString log = Log();
            if (log.contains(QStringLiteral("has been successfully established"))) {
                WriteStatusBar(*window);
                m_step = Step::Login;
            } else if (log.contains(QStringLiteral("Can not connect to the database"))) {
                Write(QStringLiteral("driver"), QStringLiteral("no database connection"));
                m_step = Step::Report;
            }
            break;
        }
        case Step::Login:
            m_step = Trigger(*window, kCommandLogin, &m_loginEnded) ? Step::LoggingIn : Step::Report;
            break;
        case Step::LoggingIn:
            // The login's work on the database (its rights check, its record) has ended too.
            if (m_loginEnded) {
                WriteStatusBar(*window);
                m_step = Step::Search;
                if (qEnvironmentVariableIsSet("KELVARO_DRIVER_EXIT_WHEN")) {
                    Write(QStringLiteral("driver"), QStringLiteral("logged in, waiting to exit"));
                    m_step = Step::WaitToExit;
                }
            }
            break;
        case Step::WaitToExit:
            if (QFile::exists(qEnvironmentVariable("KELVARO_DRIVER_EXIT_WHEN"))) {
                Write(QStringLiteral("driver"), QStringLiteral("choosing File > Exit"));
                m_step = Trigger(*window, kCommandExit) ? Step::Done : Step::Report;
            }
            break;
        case Step::Search:
            m_quiet = 0;
            m_logSize = -1;
            m_step = Trigger(*window, kCommandSearch) ? Step::Searching : Step::Report;
            break;
        case Step::Searching: {
            // The search command is enabled again once the search and the work on the loggers it found are over.
            const QString log = Log();
            QAction* search = Command(*window, kCommandSearch);
            m_quiet = log.size() == m_logSize && search != nullptr && search->isEnabled() ? m_quiet + 1 : 0;
            m_logSize = log.size();
            if (log.contains(QStringLiteral("Search for connected devices completed")) && m_quiet >= kQuietTicks)
                m_step = qEnvironmentVariableIsSet("KELVARO_DRIVER_DOWNLOAD") ? Step::Download : Step::Report;
            break;
        }
        case Step::Download:
            m_step = Trigger(*window, kCommandDownload) ? Step::Downloading : Step::Report;
            break;
        case Step::Downloading:
            break;
        case Step::Report:
            if (auto* pane = window->findChild<QDockWidget*>(QLatin1String(kOutputPane))) {
                for (QListWidget* list : pane->findChildren<QListWidget*>()) {
                    for (int row = 0; row < list->count(); ++row)
                        Write(QStringLiteral("output"), list->item(row)->text());
                }
            }
            Write(QStringLiteral("driver"), QStringLiteral("closing the window"));
            m_step = Step::Done;
            window->close();
            break;
        case Step::Done:
            break;
        }
    }

    QFile m_report;
    QTimer m_timer;
    QElapsedTimer m_clock;
    Step m_step = Step::Start;
    int m_quiet = 0;
    qsizetype m_logSize = -1;
    bool m_loginEnded = false;
    bool m_downloadPressed = false;
    // The modal window answered last, so that each is answered once.
    QPointer<QWidget> m_answered;
};

class CKelvaroDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "kelvarodriver.json")

public:
    QObject* create(const QString& key, const QString&) override
    {
        // The application owns what a generic plug-in makes and deletes it when it ends.
        return key == QLatin1String("kelvarodriver") ? new CKelvaroDriver : nullptr;
    }
};

}  // namespace

#include "CKelvaroDriverPlugin.moc"
