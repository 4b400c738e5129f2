/*
 * Gives each application-object test its own program folder and records what the application
 * shows. The constructor points XDG_CONFIG_HOME at the temporary folder, makes that folder the
 * program folder, copies the ConfDB update scripts from the source tree into Update/ConfDB and
 * installs the fake message boxes. The destructor undoes these, releasing the application object
 * first, while the boxes and program folder are still in place. StartApp attaches the recorder
 * before InitInstance, and LogIn queues a user that the login command's dialog then takes.
 */
#include "app/tests/AppObjectFixture.h"

#include "devices/CUserInterface.h"
#include "foundation/ModulePath.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Keeps the recorded order and drops every entry that starts with "line:".
std::vector<std::wstring> CStatusViewRecorder::States() const
{
    std::vector<std::wstring> states;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(states),
                 [](const std::wstring& call) { return !call.starts_with(L"line:"); });
    return states;
}

// Strips the five-character "line:" prefix, so a recorded "line:Connected" comes back as
// "Connected".
std::vector<std::wstring> CStatusViewRecorder::LogLines() const
{
    std::vector<std::wstring> lines;
    for (const std::wstring& call : m_calls) {
        if (call.starts_with(L"line:"))
            lines.push_back(call.substr(5));
    }
    return lines;
}

bool CTestKelvaroApp::RunLoginDialog(CDBUserDescr& user)
{
    // Counted on every run, including runs that find the script empty and report a cancel.
    ++m_loginRuns;
    if (m_logins.empty())
        return false;
    // The script is first in, first out: users queued in order A then B answer the first and
    // second runs.
    user = m_logins.front();
    m_logins.pop_front();
    return true;
}

AppObjectFixture::AppObjectFixture()
{
    // Remembered only when set, so the destructor can tell an unset variable from an empty one and
    // restore exactly that.
    if (const char* home = std::getenv("XDG_CONFIG_HOME"))
        m_oldConfigHome = home;
    setenv("XDG_CONFIG_HOME", m_folder.Path("config").c_str(), 1);
    SetProgramFolder(m_folder.Wide());
    std::filesystem::create_directories(m_folder.Path("Update/ConfDB"));
    // The target folder is new, and copy_file's default options raise an error if a file already
    // exists there; the source path is fixed when the test is built.
    for (const auto& entry : std::filesystem::directory_iterator(KELVARO_SOURCE_DIR "/resources/ConfDB"))
        std::filesystem::copy_file(entry.path(), m_folder.Path("Update/ConfDB") / entry.path().filename());
    CUserInterface::SetMessageBoxes(&m_boxes);
}

AppObjectFixture::~AppObjectFixture()
{
    // Released before the hooks and folder are unset, so the application object's teardown runs
    // with them still in place.
    m_app.reset();
    CUserInterface::SetMessageBoxes(nullptr);
    SetProgramFolder(L"");
    if (m_oldConfigHome)
        setenv("XDG_CONFIG_HOME", m_oldConfigHome->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

void AppObjectFixture::WriteEmbeddedSettings(int logLevel, const std::string& extra)
{
    // With logLevel 2 and no extra, this writes
    // "[MainDB]\nserver=\ndatabase=<path>\n[Log]\nlevel=2\n". extra follows directly, so any of
    // its lines without their own section header land in [Log].
    WriteSettings("[MainDB]\nserver=\ndatabase=" + DatabasePath() + "\n[Log]\nlevel=" + std::to_string(logLevel)
                  + "\n" + extra);
}

CTestKelvaroApp& AppObjectFixture::StartApp()
{
    m_app = std::make_unique<CTestKelvaroApp>();
    // Attached before InitInstance so that the states shown during startup are recorded too.
    m_app->SetStatusView(&m_view);
    m_app->InitInstance();
    return *m_app;
}

void AppObjectFixture::StopApp()
{
    // Needs a started application; m_app is dereferenced without a check.
    m_app->ExitInstance();
    m_app.reset();
}

bool AppObjectFixture::LogIn(const std::wstring& name)
{
    CDBUserDescrList users;
    Db().GetUsers(users);
    const CDBUserDescr wanted{name};
    // Matches with IsSameName, not by comparing full-name text; when no user matches, the login
    // command is not run at all.
    const auto found =
        std::find_if(users.begin(), users.end(), [&](const CDBUserDescr& u) { return u.IsSameName(wanted); });
    if (found == users.end())
        return false;
    m_app->QueueLogin(*found);
    // The login command runs RunLoginDialog, which takes the user just queued.
    m_app->OnUserLogin();
    return m_app->GetCurrentUser() != nullptr;
}

std::vector<std::string> AppObjectFixture::LogFileLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(m_folder.Read("Log/Kelvaro.log"));
    for (std::string line; std::getline(in, line);) {
        // Removes the carriage return of CRLF line ends, so lines compare the same whichever
        // ending was written.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::size_t AppObjectFixture::CountLog(const std::string& part) const
{
    const std::vector<std::string> lines = LogFileLines();
    // Each line counts at most once, however often the part occurs in it.
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
}

std::vector<std::wstring> AppObjectFixture::BoxTexts() const
{
    std::vector<std::wstring> texts;
    // The texts come in the order the boxes were shown.
    for (const CFakeMessageBoxes::Box& box : m_boxes.Boxes())
        texts.push_back(box.text);
    return texts;
}

void AppObjectFixture::ProcessEvents()
{
    QCoreApplication::processEvents();
}
