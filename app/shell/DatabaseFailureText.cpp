// The reasons of failed connections in the user's words, from the kinds the database layer judges.
#include "app/shell/DatabaseFailureText.h"

#include "app/shell/EngineText.h"
#include "database/DatabaseFileRoom.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <cstdint>
#include <optional>

namespace {

constexpr std::uint32_t IDS_FILE_SIZE_LIMIT = 46655;
constexpr std::uint32_t IDS_DISK_FULL = 46656;

}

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
        if (const std::optional<std::uint64_t> limit = FileSizeLimitBytes())
            return FormatResourceString(IDS_FILE_SIZE_LIMIT, std::to_wstring(*limit));
        break;
    case Kind::DiskFull:
        return FormatResourceString(IDS_DISK_FULL, database);
    case Kind::LockFolderUnusable:
        return FormatResourceString(46640, Utf8ToWideText(failure.lockFolder),
                                    Utf8ToWideText(failure.lockFolderReason));
    case Kind::Other:
        break;
    }
    return FormatResourceString(46637, Utf8ToWideText(failure.engineMessage));
}
