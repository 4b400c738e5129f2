// The application object's start and end: the document, the program log, the program's folders and the About box.
#include "app/shell/CKelvaroApp.h"

#include "app/shell/CAboutDlg.h"
#include "app/shell/CKelvaroAppSettings.h"
#include "app/shell/CStatusView.h"
#include "app/shell/CUserActionWatch.h"
#include "app/shell/DisplayDates.h"
#include "devices/CUserInterface.h"
#include "foundation/FileVersion.h"
#include "foundation/ModulePath.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"
#include "graphlib/QuorGraphLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>

namespace {

// The program log, in the program folder; every start writes it.
const wchar_t kProgramLogFile[] = L"Log/Kelvaro.log";

}

CKelvaroApp::CKelvaroApp()
{
    CUserInterface::SetApplication(this);
    // The user's next action after a lost connection finds a server that came back meanwhile.
    m_db.GetConnection().SetReattachLost(true);
    m_db.GetConnection().SetAttachmentHandler([this](bool attached) { ShowAttachment(attached); });
    m_userActions = std::make_unique<CUserActionWatch>(m_db.GetConnection());
}

CKelvaroApp::~CKelvaroApp()
{
    m_db.GetConnection().SetAttachmentHandler({});
    CUserInterface::SetApplication(nullptr);
    // Waits for a line being handed over by another thread; no line is queued after this.
    m_programLog.SetCallback(nullptr);
    m_db.SetSharedLogger(nullptr);
}

void CKelvaroApp::InitDocument()
{
    if (m_document != nullptr)
        return;
    const QString registryKey = QString::fromStdWString(LoadResourceString(57348));
    const QString title = QString::fromStdWString(LoadResourceString(57344));
    QCoreApplication::setOrganizationName(registryKey);
    QCoreApplication::setApplicationName(title);
    setRegistryParamsForGraphLibrary(registryKey, title);
    m_languageManager.SelectLanguage();
    switchLanguageOfGraphLibrary();
    m_document = std::make_unique<CKelvaroDoc>();
    m_document->OnNewDocument();
}

bool CKelvaroApp::InitInstance()
{
    InitDocument();
    std::error_code ignored;
    m_firstStart = !std::filesystem::exists(ToFileSystemPath(GetProgramFolder() + kProgramLogFile), ignored);
    InitLogging();
    LogText(1, std::wstring(80, L'*'));
    LogText(1, LoadResourceString(45001));
    LogText(1, FormatResourceString(45002, GetFileVersionString(L"")));
    EnsureFolder(GetProgramFolder() + L"Profile/");

    m_db.SetSharedLogger(&m_programLog);
    if (ConnectDatabase() && m_statusView != nullptr)
        m_statusView->LoadDatabaseContent();
    return true;
}

void CKelvaroApp::InitLogging()
{
    const int level = CKelvaroAppSettings().GetLogLevel();
    EnsureFolder(GetProgramFolder() + L"Log/");
    m_programLog.Open(GetProgramFolder() + kProgramLogFile);
    m_programLog.SetRotation(LogRotation::BySize, 5'000'000);
    m_programLog.SetMinLevel(level);
    m_programLog.SetLevelWords(true);
    m_programLog.SetCallback(nullptr);
    m_programLog.SetCallback([this](std::wstring line) { ForwardLogLine(std::move(line)); });
    m_languageManager.SetProgramLog(&m_programLog);
}

std::wstring CKelvaroApp::FormatDisplayDateTime(CTime time)
{
    return ::FormatDisplayDateTime(time).toStdWString();
}

void CKelvaroApp::ForwardLogLine(std::wstring line)
{
    // The context object belongs to the user-interface thread; a line queued to it is shown there, in order.
    QMetaObject::invokeMethod(
        &m_uiContext,
        [this, line = std::move(line)] {
            if (m_statusView != nullptr)
                m_statusView->ShowLogLine(line);
        },
        Qt::QueuedConnection);
}

void CKelvaroApp::ShowAttachment(bool attached)
{
    const auto show = [this, attached] {
        if (m_statusView == nullptr)
            return;
        if (attached)
            m_statusView->ShowDatabaseConnected();
        else
            m_statusView->ShowDatabaseDisconnected();
    };
    // A worker's call on the connection tells the window through the user-interface thread's queue.
    if (QThread::currentThread() == m_uiContext.thread())
        show();
    else
        QMetaObject::invokeMethod(&m_uiContext, show, Qt::QueuedConnection);
}

std::wstring CKelvaroApp::GetProgramFolder()
{
    if (m_programFolder.empty())
        m_programFolder = ::GetProgramFolder();
    return m_programFolder;
}

void CKelvaroApp::EnsureFolder(std::wstring folder)
{
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    const std::string path = WideToUtf8(folder);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return;
    if (mkdir(path.c_str(), 0777) == 0)
        return;
    const int error = errno;
    LogText(3, FormatResourceString(45017, folder, error, GetSystemErrorText(error)));
}

void CKelvaroApp::ExitInstance()
{
    OnUserLogout();
    LogText(1, LoadResourceString(45003));
    m_currentHost.reset();
}

void CKelvaroApp::OnAppAbout()
{
    CAboutDlg dialog;
    dialog.Run();
}
