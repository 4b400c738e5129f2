// The reasons of failed connections in the user's words, from the kinds the database layer judges.
#include "app/shell/DatabaseFailureText.h"

#include "app/shell/EngineText.h"
#include "database/DatabaseFileRoom.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SystemErrorText.h"

#include <cstdint>
#include <optional>

namespace {

// Identifiers in the program's resource string table, passed to LoadResourceString and
// FormatResourceString below.
constexpr std::uint32_t IDS_FILE_SIZE_LIMIT = 46655;
constexpr std::uint32_t IDS_DISK_FULL = 46656;
constexpr std::uint32_t IDS_LOCK_FOLDER_UNUSABLE = 46640;
constexpr std::uint32_t IDS_LOCK_NOT_FULL_PATH = 46641;
constexpr std::uint32_t IDS_LOCK_CANNOT_RESOLVE = 46642;
constexpr std::uint32_t IDS_LOCK_CANNOT_MAKE = 46643;
constexpr std::uint32_t IDS_LOCK_CANNOT_EXAMINE = 46644;
constexpr std::uint32_t IDS_LOCK_NOT_FOLDER = 46645;
constexpr std::uint32_t IDS_LOCK_SYMBOLIC_LINK = 46646;
constexpr std::uint32_t IDS_LOCK_OTHER_OWNER = 46647;
constexpr std::uint32_t IDS_LOCK_OTHERS_MAY_WRITE = 46648;
constexpr std::uint32_t IDS_LOCK_OWNER_MAY_NOT_USE = 46649;
constexpr std::uint32_t IDS_LOCK_USER_MAY_NOT_USE = 46660;
constexpr std::uint32_t IDS_LOCK_COMMON_MISSING = 46661;
constexpr std::uint32_t IDS_LOCK_COMMON_NOT_USABLE = 46662;
constexpr std::uint32_t IDS_LOCK_PARENT_OTHER_OWNER = 46663;
constexpr std::uint32_t IDS_LOCK_PARENT_OTHERS_MAY_WRITE = 46664;
constexpr std::uint32_t IDS_LOCK_PARENT_CANNOT_EXAMINE = 46665;
constexpr std::uint32_t IDS_LOCK_FILE_NOT_NAMED = 46666;
constexpr std::uint32_t IDS_LOCK_FILE_CANNOT_EXAMINE = 46667;
constexpr std::uint32_t IDS_LOCK_FILE_SHARED = 46668;

// Why the lock folder cannot be used, in the user's language; the system's and the engine's own words as they
// give them.
std::wstring LockFolderReasonText(const FBC::LockFolderRefusal& refusal)
{
    using Kind = FBC::LockFolderRefusal::Kind;
    // All four texts are converted before the switch, even for Kind::None; each case passes on
    // only the ones its string needs.
    const std::wstring path = Utf8ToWideText(refusal.path);
    const std::wstring system = GetSystemErrorText(refusal.systemError);
    const std::wstring owner = Utf8ToWideText(refusal.ownerName);
    const std::wstring mode = Utf8ToWideText(refusal.ModeText());
    switch (refusal.kind) {
    case Kind::None:
        return {};
    case Kind::NotFullPath:
        return LoadResourceString(IDS_LOCK_NOT_FULL_PATH);
    case Kind::CannotResolve:
        return FormatResourceString(IDS_LOCK_CANNOT_RESOLVE, system);
    case Kind::CannotMake:
        return FormatResourceString(IDS_LOCK_CANNOT_MAKE, system);
    case Kind::CannotExamine:
        return FormatResourceString(IDS_LOCK_CANNOT_EXAMINE, system);
    case Kind::NotFolder:
        return LoadResourceString(IDS_LOCK_NOT_FOLDER);
    case Kind::SymbolicLink:
        return LoadResourceString(IDS_LOCK_SYMBOLIC_LINK);
    case Kind::OtherOwner:
        // The format gets the owner's name and also the numeric refusal.owner, so a name that
        // cannot be found still leaves something to show.
        return FormatResourceString(IDS_LOCK_OTHER_OWNER, owner, refusal.owner);
    case Kind::OthersMayWrite:
        return FormatResourceString(IDS_LOCK_OTHERS_MAY_WRITE, mode);
    case Kind::OwnerMayNotUse:
        return FormatResourceString(IDS_LOCK_OWNER_MAY_NOT_USE, mode);
    case Kind::UserMayNotUse:
        return FormatResourceString(IDS_LOCK_USER_MAY_NOT_USE, mode);
    case Kind::CommonMissing:
        return LoadResourceString(IDS_LOCK_COMMON_MISSING);
    case Kind::CommonNotUsable:
        return LoadResourceString(IDS_LOCK_COMMON_NOT_USABLE);
    case Kind::ParentOtherOwner:
        // Parent kinds name the path they refer to, as the file kinds further down do; the folder
        // kinds above use no path.
        return FormatResourceString(IDS_LOCK_PARENT_OTHER_OWNER, path, owner, refusal.owner);
    case Kind::ParentOthersMayWrite:
        return FormatResourceString(IDS_LOCK_PARENT_OTHERS_MAY_WRITE, path, mode);
    case Kind::ParentCannotExamine:
        return FormatResourceString(IDS_LOCK_PARENT_CANNOT_EXAMINE, path, system);
    case Kind::EngineRefused:
        // The engine's own refusal text is shown as it comes, converted from UTF-8, with no
        // resource string around it.
        return Utf8ToWideText(refusal.Text());
    case Kind::FileNotNamed:
        return LoadResourceString(IDS_LOCK_FILE_NOT_NAMED);
    case Kind::FileCannotExamine:
        return FormatResourceString(IDS_LOCK_FILE_CANNOT_EXAMINE, path, system);
    case Kind::FileShared:
        return FormatResourceString(IDS_LOCK_FILE_SHARED, path);
    }
    // Reached only when refusal.kind holds a value the switch does not list; it gives empty text,
    // as Kind::None does.
    return {};
}

}

// Each listed kind picks a resource string and fills in the server, database or engine details.
// Kind::Other, and a file-size limit that cannot be read, fall through to the engine's message at
// the end.
std::wstring DatabaseFailureText(const DatabaseOpenFailure& failure, const std::string& server,
                                 const std::wstring& database)
{
    using Kind = DatabaseOpenFailure::Kind;
    switch (failure.kind) {
    case Kind::None:
        return {};
    case Kind::ServerNotAnswering: {
        // "host/port", the engine's default port when none is given.
        const std::size_t slash = server.rfind('/');
        // For "srv/3051", rfind finds the slash, so host is "srv" and port is "3051". For "srv",
        // rfind gives npos, substr(0, npos) keeps the whole name, and the port becomes "3050".
        const std::string host = server.substr(0, slash);
        const std::string port = slash == std::string::npos ? "3050" : server.substr(slash + 1);
        return FormatResourceString(46632, CharacterSetConvertTool::ToWide(host), CharacterSetConvertTool::ToWide(port));
    }
    case Kind::FileNotFound:
        return FormatResourceString(46633, database);
    case Kind::AccountRefused:
        return LoadResourceString(46634);
    case Kind::AccessDenied:
        return FormatResourceString(46635, database);
    case Kind::FileInUse:
        return FormatResourceString(46636, database);
    case Kind::FileSizeLimit:
        // FileSizeLimitBytes gives nothing when the limit is unknown. The number is then left out,
        // and the break leads to the engine's message.
        if (const std::optional<std::uint64_t> limit = FileSizeLimitBytes())
            return FormatResourceString(IDS_FILE_SIZE_LIMIT, std::to_wstring(*limit));
        break;
    case Kind::DiskFull:
        return FormatResourceString(IDS_DISK_FULL, database);
    case Kind::LockFolderUnusable:
        // The lock folder and the reason from LockFolderReasonText go in as two arguments. A
        // refusal of kind None adds an empty reason.
        return FormatResourceString(IDS_LOCK_FOLDER_UNUSABLE, Utf8ToWideText(failure.lockFolder),
                                    LockFolderReasonText(failure.lockFolderRefusal));
    case Kind::Other:
        break;
    }
    // Kind::Other, FileSizeLimit without a known limit, and any unlisted kind end here, showing
    // the engine's message converted from UTF-8.
    return FormatResourceString(46637, Utf8ToWideText(failure.engineMessage));
}
