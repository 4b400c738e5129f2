/*
 * Builds a throw-away program environment for each user-interface test and offers helpers that
 * inspect what the program shows and writes. The constructor makes a temporary program folder with
 * the update scripts and a "settings.ini", points XDG_CONFIG_HOME and QSettings at a configuration
 * folder inside it, and creates a separate documents folder. It then registers the fake
 * application, installs the scripted hooks and creates the shell services. The destructor undoes
 * this in reverse order, checks that the hook script was used up, restores the environment and
 * deletes both folders. The missing-text check walks the visible widgets and passes each text they
 * show to CheckText.
 */
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CDialogOpeners.h"
#include "devices/CUserInterface.h"
#include "foundation/ModulePath.h"
#include "testing/screenshot/SaveScreenshot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabBar>
#include <QWidget>

#include <QDialog>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Any text that contains this marker anywhere fails the test, not only a text that equals it.
constexpr char kMissingText[] = "???";

void CheckText(const QString& text, const QString& where)
{
    if (text.contains(QLatin1String(kMissingText)))
        ADD_FAILURE() << "Missing text in " << where.toStdString() << ": \"" << text.toStdString() << "\"";
}

QString Describe(const QObject& object)
{
    // Names the offending widget by class and objectName, for example "QLabel '1203'", since
    // widgets here are numbered through their objectName.
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(object.metaObject()->className()), object.objectName());
}

// Checks the horizontal header texts and every cell under the root index; child rows of a tree
// model are not visited because index(row, column) uses the default parent.
void CheckModelTexts(const QAbstractItemView& view)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr)
        return;
    const QString where = Describe(view);
    for (int column = 0; column < model->columnCount(); ++column)
        CheckText(model->headerData(column, Qt::Horizontal).toString(), where);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            CheckText(model->index(row, column).data().toString(), where);
    }
}

// The casts are independent, so a widget that is several of these types gets every matching check.
void CheckWidget(QWidget& widget)
{
    const QString where = Describe(widget);
    // Only a window shows its title, so a child's windowTitle is not checked.
    if (widget.isWindow())
        CheckText(widget.windowTitle(), where);
    CheckText(widget.toolTip(), where);
    if (auto* label = qobject_cast<QLabel*>(&widget))
        CheckText(label->text(), where);
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        CheckText(button->text(), where);
    if (auto* group = qobject_cast<QGroupBox*>(&widget))
        CheckText(group->title(), where);
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        CheckText(edit->placeholderText(), where);
    if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            CheckText(tabs->tabText(i), where);
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        for (int i = 0; i < combo->count(); ++i)
            CheckText(combo->itemText(i), where);
    }
    auto* view = qobject_cast<QAbstractItemView*>(&widget);
    // A header view shares the model of the view it belongs to, so scanning it as well would
    // report each bad cell twice.
    if (view != nullptr && qobject_cast<QHeaderView*>(view) == nullptr)
        CheckModelTexts(*view);
    // Covers the commands of menus and tool bars, checking both the text and the tool tip.
    for (const QAction* action : widget.actions()) {
        CheckText(action->text(), where);
        CheckText(action->toolTip(), where);
    }
}

}

CApplicationFixture::CApplicationFixture()
{
    // A test program that looks at the screen as a user sees it chooses the X11 platform of a virtual display itself.
    const bool chosenDisplay = qgetenv("QT_QPA_PLATFORM") == "xcb" && QGuiApplication::platformName() == "xcb";
    // Both the environment variable and the platform actually in use must be xcb; any other
    // platform records a failure, but construction goes on.
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && !chosenDisplay)
        ADD_FAILURE() << "User-interface tests run on the offscreen platform, not "
                      << QGuiApplication::platformName().toStdString();

    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so pattern holds the
    // real path afterwards; on failure the test is marked failed and still continues.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-app-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
    m_folder = pattern;

    std::error_code error;
    std::filesystem::create_directories(m_folder / "Update" / "ConfDB", error);
    // recursive with overwrite_existing copies the whole script tree into the folder just created.
    std::filesystem::copy(KELVARO_CONFDB_SOURCE_DIR, m_folder / "Update" / "ConfDB",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    if (error)
        ADD_FAILURE() << "Cannot copy the update scripts into " << m_folder << ": " << error.message();
    // The [MainDB] section leaves server empty and names DatabasePath() in this folder.
    std::ofstream(m_folder / "settings.ini", std::ios::binary)
        << "[MainDB]\nserver=\ndatabase=" << DatabasePath().string() << "\n";
    // The program folder is passed with a trailing slash.
    SetProgramFolder(m_folder.wstring() + L'/');

    // The old value is kept so the destructor can put it back; when it was unset the optional
    // stays empty and the destructor unsets the variable.
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
        m_oldConfigHome = old;
    const std::filesystem::path config = m_folder / "config";
    std::filesystem::create_directories(config, error);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::string documents = (std::filesystem::temp_directory_path() / "kelvaro-documents-XXXXXX").string();
    if (mkdtemp(documents.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed for " << documents;
    m_documents = documents;
    // The XDG lookup of the documents folder reads "user-dirs.dirs" from the configuration folder,
    // which is how DocumentsFolder() becomes the user's documents folder.
    std::ofstream(config / "user-dirs.dirs", std::ios::binary)
        << "XDG_DOCUMENTS_DIR=\"" << m_documents.string() << "\"\n";
    // QSettings keeps the configuration folder it found first; point it at this test's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.string()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config.string()));

    // The fake application and the hooks are in place before the shell services are created.
    CUserInterface::SetApplication(&m_application);
    CShellHooks::Install(&m_hooks);
    m_services = std::make_unique<CShellServices>();
}

CApplicationFixture::~CApplicationFixture()
{
    // Teardown mirrors construction: the application object goes first, then the services, then
    // the hooks and the application registration.
    m_app.reset();
    m_services.reset();
    CShellHooks::Install(nullptr);
    CUserInterface::SetApplication(nullptr);
    CDialogOpeners::Clear();
    // Runs after the hooks are uninstalled; any expectation still queued is reported as a failure.
    m_hooks.VerifyAllUsed();

    if (m_oldConfigHome)
        setenv("XDG_CONFIG_HOME", m_oldConfigHome->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    // With no earlier XDG_CONFIG_HOME, QSettings is pointed back at "~/.config" under the home
    // folder.
    const QString config = m_oldConfigHome ? QString::fromStdString(*m_oldConfigHome)
                                           : QDir::homePath() + QStringLiteral("/.config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    SetProgramFolder(L"");
    std::error_code ignored;
    // Errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(m_folder, ignored);
    std::filesystem::remove_all(m_documents, ignored);
}

QAction* CApplicationFixture::FindAction(QObject& root, int number)
{
    for (QAction* action : root.findChildren<QAction*>()) {
        bool isNumber = false;
        // toInt returns 0 when data is not a number, so the isNumber check stops an action with no
        // data from matching number 0.
        if (action->data().toInt(&isNumber) == number && isNumber)
            return action;
    }
    return nullptr;
}

void CApplicationFixture::ExpectNoMissingTexts(QWidget& widget)
{
    // Each widget is judged by its own isVisible, which is false when any of its ancestors is
    // hidden, so widgets inside hidden containers are skipped.
    if (widget.isVisible())
        CheckWidget(widget);
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (child->isVisible())
            CheckWidget(*child);
    }
}

QString CApplicationFixture::Screenshot(QWidget& widget, const QString& name)
{
    const QString path = SaveScreenshot(widget, name);
    // SaveScreenshot signals failure with an empty path.
    if (path.isEmpty())
        ADD_FAILURE() << "Cannot save the screenshot " << name.toStdString();
    return path;
}

CKelvaroApp& CApplicationFixture::StartApplication()
{
    m_app = std::make_unique<CKelvaroApp>();
    // The status view must be set before InitInstance so that start-up already reports to the
    // recorder.
    m_app->SetStatusView(&m_statusView);
    m_app->InitInstance();
    return *m_app;
}

void CApplicationFixture::StopApplication()
{
    // Only valid after StartApplication; m_app is dereferenced without a check.
    m_app->ExitInstance();
    m_app.reset();
}

bool CApplicationFixture::LogInAs(const std::wstring& fullName)
{
    CDBUserDescrList users;
    m_app->GetDatabase()->GetUsers(users);
    const CDBUserDescr wanted{fullName};
    const auto found =
        std::find_if(users.begin(), users.end(), [&](const CDBUserDescr& user) { return user.IsSameName(wanted); });
    // The first user whose name IsSameName matches is used.
    if (found == users.end()) {
        ADD_FAILURE() << "No user named " << QString::fromStdWString(fullName).toStdString();
        return false;
    }
    const CDBUserDescr user = *found;
    // The login dialog's opener is replaced for the duration of OnUserLogin only, so a later login
    // does not reuse this answer.
    CDialogOpeners::Install(ShellDialog::Login, [user](const DialogRequest& request) {
        *request.user = user;
        return int(QDialog::Accepted);
    });
    m_app->OnUserLogin();
    CDialogOpeners::Install(ShellDialog::Login, {});
    // Success is judged by whether anyone is logged in afterwards, not by what the dialog
    // returned.
    return m_app->GetCurrentUser() != nullptr;
}

std::vector<std::string> CApplicationFixture::ProgramLogFileLines() const
{
    // A missing log file yields no lines.
    std::ifstream in(m_folder / "Log" / "Kelvaro.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Strips the carriage return left by CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::size_t CApplicationFixture::CountLogFile(const std::string& part) const
{
    const std::vector<std::string> lines = ProgramLogFileLines();
    // A byte-wise substring test on the raw lines.
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

void CApplicationFixture::WriteSettings(const std::string& text)
{
    // trunc replaces the whole file.
    std::ofstream(m_folder / "settings.ini", std::ios::binary | std::ios::trunc) << text;
}
