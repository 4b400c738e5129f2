// The application object's rule for an embedded database file that does not exist: made without asking only as the
// program's own first database, otherwise only when the user chooses so in the box that names it.
#include "app/shell/CKelvaroApp.h"

#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"

#include <QMetaObject>

#include <filesystem>
#include <system_error>

namespace {

constexpr std::uint32_t IDS_ASK_CREATE_DATABASE = 46650;
constexpr std::uint32_t IDS_DATABASE_MISSING = 46651;
constexpr std::uint32_t IDS_CHOSE_CREATE = 46652;
constexpr std::uint32_t IDS_CHOSE_CHANGE = 46653;

}

bool CKelvaroApp::ConfirmDatabaseFile(const std::string& enginePath)
{
    const std::filesystem::path path(enginePath);
    std::error_code error;
    // Something there (a database or not), or a path that cannot be looked at: the engine tells what it is.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
        return true;
    // A missing folder: the engine cannot make the file either, and its "not found" names the path.
    if (!std::filesystem::is_directory(path.parent_path(), error))
        return true;
    const std::filesystem::path programsOwn = ToFileSystemPath(GetProgramFolder() + kDefaultDatabaseFile);
    if (m_firstStart && path.lexically_normal() == programsOwn.lexically_normal())
        return true;

    const std::wstring shown = Utf8ToWide(enginePath);
    LogText(2, FormatResourceString(IDS_DATABASE_MISSING, shown));
    if (CUserInterface::MessageBoxes().AskYesNo(FormatResourceString(IDS_ASK_CREATE_DATABASE, shown))) {
        LogText(1, FormatResourceString(IDS_CHOSE_CREATE, shown));
        return true;
    }
    LogText(1, FormatResourceString(IDS_CHOSE_CHANGE, shown));
    // Once the work that asked for the connection has returned, so that the settings command never runs inside it.
    QMetaObject::invokeMethod(&m_uiContext, [this] { OnDatabaseSettings(); }, Qt::QueuedConnection);
    return false;
}
