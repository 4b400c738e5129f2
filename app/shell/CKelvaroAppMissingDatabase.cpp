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

// Whether both paths name the same place, links followed: "settings.ini" may name the program folder by another
// way than the executable's own path. False when either cannot be resolved.
bool SamePlace(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path resolvedA = std::filesystem::weakly_canonical(a, errorA);
    const std::filesystem::path resolvedB = std::filesystem::weakly_canonical(b, errorB);
    return !errorA && !errorB && resolvedA == resolvedB;
}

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
    if (m_firstStart && SamePlace(path, ToFileSystemPath(GetProgramFolder() + kDefaultDatabaseFile)))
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
