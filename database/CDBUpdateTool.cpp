// Bringing the database structure up to date with the update scripts.
#include "database/CDBUpdateTool.h"

#include "database/AdministratorPassword.h"
#include "database/CCurrentUpdater.h"
#include "database/CDiskFile.h"
#include "database/CSqlConnectionText.h"
#include "database/CdbAPIBase.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// The lines of every start that the Output pane shows, in the user's language.
constexpr std::uint32_t IDS_CHECKING_VERSION = 46670;
constexpr std::uint32_t IDS_UPDATE_NOT_REQUIRED = 46671;

// Script files end in this; UpdateDatabase cuts it off a file name to get the date that becomes
// VERSION_DATE.
const std::wstring kScriptExtension = L".sql";
const std::wstring kVersionNumber = L"VERSION_NUMB";
const std::wstring kVersionDate = L"VERSION_DATE";
// Written only when VERSION_NUMB is missing; nothing here changes the option afterwards.
const std::wstring kDefaultVersionNumber = L"1.01.001";
// Written when VERSION_DATE is missing, so on such a database only scripts whose names sort after
// this value run.
const std::wstring kDefaultVersionDate = L"2009.11.20";
const std::wstring kNumberWriteError = L"Unable to write to the database version of its structure";
const std::wstring kDateWriteError = L"Unable to write to the database the date of last update of its structure";

// A message with its numbered inserts filled.
template <typename... Args>
std::wstring Format(std::wstring_view pattern, const Args&... args)
{
    // Each argument is wrapped in order, so %1 takes the first argument, %2 the second, and so on.
    const CFormatArgument list[] = {CFormatArgument(args)...};
    return FormatInserts(pattern, list);
}

std::wstring WithTrailingSlash(const std::wstring& folder)
{
    // An empty folder stays empty so that UpdateDatabase still reports the setting as missing;
    // "Update" becomes "Update/" and "Update/" is kept.
    return folder.empty() || folder.back() == L'/' ? folder : folder + L'/';
}

// The runner's texts, trimmed of line ends, tabs and blanks at both ends; false when they cannot be converted.
bool ToTrimmedWide(const char* text, std::wstring& wide)
{
    // A null text from the runner converts as an empty one instead of failing.
    if (!CharacterSetConvertTool().MultiByteToUnicode(text != nullptr ? text : "", wide))
        return false;
    const auto isSpace = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    const auto first = std::find_if_not(wide.begin(), wide.end(), isSpace);
    // base() of the reverse iterator points just past the last non-blank character.
    const auto last = std::find_if_not(wide.rbegin(), wide.rend(), isSpace).base();
    // For an all-blank text, first reaches the end and last falls back to the beginning, so the
    // result is empty; "  ok\r\n" gives "ok".
    wide = first < last ? std::wstring(first, last) : std::wstring();
    return true;
}

// "yyyy.mm.dd": names of this form sort in the order of their dates.
bool IsScriptDate(std::wstring_view name)
{
    // A 'd' takes one ASCII digit and any other character must match itself: "2026.12.12" passes,
    // while "2026-12-12" and "26.1.1" fail.
    constexpr std::wstring_view kForm = L"dddd.dd.dd";
    if (name.size() != kForm.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool matches = kForm[i] == L'd' ? name[i] >= L'0' && name[i] <= L'9' : name[i] == kForm[i];
        if (!matches)
            return false;
    }
    return true;
}

}  // namespace

// The pointer may be null here; UpdateDatabase reports that case, not the constructor.
CDBUpdateTool::CDBUpdateTool(CdbAPIBase* dataAccess) : m_dataAccess(dataAccess)
{
    ConfigureLog(L"CDBUpdateTool");
}

CDBUpdateTool::~CDBUpdateTool() = default;

void CDBUpdateTool::SetProgramFolder(const std::wstring& folder)
{
    m_programFolder = WithTrailingSlash(folder);
}

void CDBUpdateTool::SetScriptsFolder(const std::wstring& folder)
{
    m_scriptsFolder = WithTrailingSlash(folder);
}

bool CDBUpdateTool::UpdateDatabase()
{
    // The settings are checked in this order, and the first one missing sets the error.
    if (m_dataAccess == nullptr) {
        m_lastError = L"Not specified database";
        return false;
    }
    if (m_programFolder.empty()) {
        m_lastError = L"Not specified root directory of the program";
        return false;
    }
    if (m_scriptsFolder.empty()) {
        m_lastError = L"Not specified directory with scripts for updating";
        return false;
    }

    std::wstring server;
    std::wstring database;
    // Server and database come as narrow text; the wide copies serve only the log lines, and the
    // runner gets the narrow values below.
    const CharacterSetConvertTool convert;
    if (!convert.MultiByteToUnicode(m_dataAccess->GetServer(), server)
        || !convert.MultiByteToUnicode(m_dataAccess->GetDatabase(), database)) {
        Fail(L"Error converting a string to Unicode.");
        return false;
    }
    LogBoth(1, FormatResourceString(IDS_CHECKING_VERSION, server, database));

    std::wstring versionNumber;
    std::wstring currentDate;
    // The number is ensured before the date, so a failure on the first leaves the date unread and
    // runs no script.
    if (!EnsureOption(kVersionNumber, kDefaultVersionNumber, kNumberWriteError, versionNumber)
        || !EnsureOption(kVersionDate, kDefaultVersionDate, kDateWriteError, currentDate))
        return false;

    // The scripts folder is relative, so "/opt/app/" and "Update/ConfDB/" give
    // "/opt/app/Update/ConfDB/".
    const std::wstring folder = m_programFolder + m_scriptsFolder;
    std::vector<std::wstring> scripts;
    if (!GetScriptList(folder, scripts))
        return false;
    // Any other name would run out of date order, or become VERSION_DATE and hide every later script for good.
    for (const std::wstring& path : scripts) {
        // GetScriptList builds each path as folder + name, so cutting the folder and ".sql" leaves
        // the bare name; "/p/U/2026.12.12.sql" in folder "/p/U/" gives "2026.12.12".
        if (!IsScriptDate(std::wstring_view(path).substr(folder.size(), path.size() - folder.size() -
                                                                            kScriptExtension.size()))) {
            Fail(Format(L"The update script '%1' is not named after a date (yyyy.mm.dd); no script is run", path));
            return false;
        }
    }
    // A script named exactly after the current date is applied already.
    const std::wstring reference = folder + currentDate + kScriptExtension;
    // Full paths are compared as strings; they share folder and extension and the names have the
    // fixed "dddd.dd.dd" form, so this orders by date: with VERSION_DATE "2026.01.05",
    // "2026.02.01.sql" is the first pending script.
    const auto firstPending =
        std::find_if(scripts.begin(), scripts.end(), [&](const std::wstring& path) { return path > reference; });
    // Also reached with an empty or missing scripts folder.
    if (firstPending == scripts.end()) {
        LogBoth(1, LoadResourceString(IDS_UPDATE_NOT_REQUIRED));
        return true;
    }
    // Without the registration the runner's reports would be lost and a script that ran would look failed.
    if (CCurrentUpdater::Get() != this) {
        Fail(L"The updater is not registered as the running one; no script is run");
        return false;
    }

    std::unique_ptr<CSqlScriptRunner> library;
    ConnectEntry connect;
    ExecEntry exec;
    // In the code here LoadScriptLibrary always succeeds; the check keeps the run stopped if it
    // ever fails.
    if (!LoadScriptLibrary(library, connect, exec))
        return false;

    CSqlConnectionText connection;
    connection.server = m_dataAccess->GetServer();
    connection.database = m_dataAccess->GetDatabase();
    connection.password = GetAdministratorPassword();
    std::string connectionText;
    // The error text lives only for this check; it is converted into the failure message.
    if (std::string error; !connection.Format(connectionText, error)) {
        Fail(Format(L"Can not connect the update scripts to the database: %1", CharacterSetConvertTool::ToWide(error)));
        return false;
    }

    bool succeeded = true;
    // Scripts run in name order from the first pending one; each must succeed and have its date
    // recorded before the next one starts.
    for (auto it = firstPending; it != scripts.end(); ++it) {
        const std::wstring& path = *it;
        LogBoth(1, Format(L"Perform the update script file '%1' ...", path));
        if (!RunScript(path, connectionText, connect, exec)) {
            succeeded = false;
            break;
        }
        // The same name cut as in the check above; the bare date becomes the new VERSION_DATE.
        const std::wstring date =
            path.substr(folder.size(), path.size() - folder.size() - kScriptExtension.size());
        // The next start would run this script again over its own changes: a lost date fails the update.
        if (!WriteOption(kVersionDate, date, kDateWriteError)) {
            succeeded = false;
            break;
        }
    }
    // Runs on success and on failure alike; the entry points hold a raw pointer into library, so
    // they are cleared before the runner is freed.
    UnloadScriptLibrary(library, connect, exec);

    if (succeeded) {
        LogBoth(1, Format(L"Database structure [%1:%2] has been successfully updated", server, database));
        return true;
    }
    // Level 3 is the level Fail writes errors at; m_lastError keeps the script's own error text,
    // not this summary.
    LogBoth(3, Format(L"Database structure [%1:%2] requires updating, but its modification errors occurred", server,
                      database));
    return false;
}

bool CDBUpdateTool::GetScriptList(const std::wstring& folder, std::vector<std::wstring>& list)
{
    namespace fs = std::filesystem;
    // Cleared first, so a missing folder leaves the caller an empty list and true.
    list.clear();
    Log(1, L"Get a list of scripts to update the database structure...");
    const fs::path folderPath = ToFileSystemPath(folder);
    std::error_code error;
    // The error_code overload does not throw; a folder that does not exist gives false with no
    // error and counts as holding no scripts.
    const bool exists = fs::exists(folderPath, error);
    if (!error && exists) {
        // Construction and increment report through error, which ends the loop; the check below
        // then drops any partial list.
        for (fs::directory_iterator it(folderPath, error), end; !error && it != end; it.increment(error)) {
            // A separate code, so an entry whose type cannot be read is only skipped and does not
            // fail the listing.
            std::error_code typeError;
            const std::wstring name = FromFileSystemPath(it->path().filename());
            // A file named just ".sql" is skipped, and so is "a.SQL", because ends_with is
            // case-sensitive.
            if (!it->is_regular_file(typeError) || name.size() <= kScriptExtension.size()
                || !name.ends_with(kScriptExtension))
                continue;
            list.push_back(folder + name);
            Log(0, L"\t- " + list.back());
        }
    }
    if (error) {
        list.clear();
        Fail(Format(L"Can not read the folder of update scripts '%1': %2", folder, Utf8ToWide(error.message())));
        return false;
    }
    // Directory order is unspecified; since every path shares the folder prefix, sorting orders
    // them by file name.
    std::stable_sort(list.begin(), list.end());
    // The !u! insert takes an unsigned value, hence the cast.
    Log(0, Format(L"Loaded %1!u! script files", static_cast<unsigned>(list.size())));
    return true;
}

bool CDBUpdateTool::LoadScriptLibrary(std::unique_ptr<CSqlScriptRunner>& library, ConnectEntry& connect,
                                      ExecEntry& exec)
{
    Log(1, L"Load library to update the database structure...");
    library = std::make_unique<CSqlScriptRunner>();
    CSqlScriptRunner* runner = library.get();
    // Both entry points capture the raw runner pointer, so they are valid only until library is
    // reset.
    connect = [runner](const char* text, CSqlScriptRunner::ConnectErrorCallback onError) {
        return runner->Connect(text, onError);
    };
    exec = [runner](const char* script, CSqlScriptRunner::ExecErrorCallback onError,
                    CSqlScriptRunner::ProgressCallback onProgress, CSqlScriptRunner::FinishCallback onFinish) {
        return runner->ExecScriptText(script, onError, onProgress, onFinish);
    };
    Log(1, L"Library is loaded successfully");
    return true;
}

void CDBUpdateTool::UnloadScriptLibrary(std::unique_ptr<CSqlScriptRunner>& library, ConnectEntry& connect,
                                        ExecEntry& exec)
{
    Log(1, L"Unload the library to update the database structure...");
    connect = nullptr;
    exec = nullptr;
    library.reset();
    Log(1, L"Library unloaded successfully");
}

bool CDBUpdateTool::RunScript(const std::wstring& path, const std::string& connectionText,
                              const ConnectEntry& connect, const ExecEntry& exec)
{
    LogBoth(1, L"Run the script to update the database structure...");
    CDiskFile file;
    // The file is opened before the connection is made, so a file that cannot be opened is never
    // attached.
    if (!file.Open(path, CDiskFile::Mode::Read)) {
        const int code = file.GetLastError();
        Fail(Format(L"Can not open file '%1' for reading. Error code: %2!u! (%3).", path, static_cast<unsigned>(code),
                    GetSystemErrorText(code)));
        return false;
    }
    // A nonzero return counts as failure; the error text comes from ConnectError, reached through
    // OnConnectError.
    if (connect(connectionText.c_str(), &CDBUpdateTool::OnConnectError) != 0)
        return false;

    std::string script;
    // The file is read in 64 KiB chunks until Read returns 0 at its end; the whole text is held in
    // memory.
    char chunk[65536];
    for (;;) {
        const std::int64_t count = file.Read(chunk, sizeof chunk);
        if (count < 0) {
            const int code = file.GetLastError();
            Fail(Format(L"Can not read file '%1'. Error code: %2!u! (%3).", path, static_cast<unsigned>(code),
                        GetSystemErrorText(code)));
            return false;
        }
        if (count == 0)
            break;
        script.append(chunk, static_cast<std::size_t>(count));
    }
    // Closed before the script runs, so the file is not kept open for the whole run.
    file.Close();
    // The runner takes zero-terminated text: a zero byte would silently cut the script short.
    if (const std::size_t zero = script.find('\0'); zero != std::string::npos) {
        Fail(Format(L"The script file '%1' holds a zero byte at offset %2; it is not run.", path,
                    static_cast<std::uint64_t>(zero)));
        return false;
    }
    if (script.empty()) {
        // Counts as success without calling exec, although the connection above has already been
        // made.
        m_lastScriptStatus = CSqlScriptRunner::kStatusSuccess;
        return true;
    }
    // Only this script's finish report may make it a success.
    m_lastScriptStatus = CSqlScriptRunner::kStatusFailure;
    // exec's return value is ignored; the result rests only on Finish, reached through OnFinish,
    // so a run that never reports its finish stays a failure.
    exec(script.c_str(), &CDBUpdateTool::OnExecError, &CDBUpdateTool::OnProgress, &CDBUpdateTool::OnFinish);
    return m_lastScriptStatus == CSqlScriptRunner::kStatusSuccess;
}

int CDBUpdateTool::OnConnectError(const char* message)
{
    // The static callback reaches the instance only through the registration; with none registered
    // it returns 1 and logs nothing.
    CDBUpdateTool* tool = CCurrentUpdater::Get();
    if (tool == nullptr)
        return 1;
    tool->ConnectError(message);
    return 0;
}

int CDBUpdateTool::OnExecError(const char*, const char* message)
{
    CDBUpdateTool* tool = CCurrentUpdater::Get();
    if (tool == nullptr)
        return 1;
    tool->ExecError(message);
    return 0;
}

int CDBUpdateTool::OnProgress(const char* text1, const char* text2)
{
    CDBUpdateTool* tool = CCurrentUpdater::Get();
    if (tool == nullptr)
        return 1;
    tool->Progress(text1, text2);
    return 0;
}

int CDBUpdateTool::OnFinish(const char* text, int status)
{
    CDBUpdateTool* tool = CCurrentUpdater::Get();
    if (tool == nullptr)
        return 1;
    // Finish's own 0 or 1 is handed back to the runner.
    return tool->Finish(text, status);
}

void CDBUpdateTool::ConnectError(const char* message)
{
    std::wstring text;
    // A message that cannot be converted is dropped, and m_lastError is left unchanged.
    if (!ToTrimmedWide(message, text))
        return;
    Fail(Format(L"Error while connecting to database: %1", text));
}

void CDBUpdateTool::ExecError(const char* message)
{
    std::wstring text;
    if (!ToTrimmedWide(message, text))
        return;
    Fail(Format(L"Error while executing script: %1", text));
}

void CDBUpdateTool::Progress(const char* text1, const char* text2)
{
    std::wstring first;
    std::wstring second;
    // If either text cannot be converted, neither is logged.
    if (!ToTrimmedWide(text1, first) || !ToTrimmedWide(text2, second))
        return;
    if (!first.empty())
        LogBoth(1, first);
    if (!second.empty())
        LogBoth(1, second);
}

int CDBUpdateTool::Finish(const char* text, int status)
{
    // The status is stored before the text is handled, so RunScript's result follows the status
    // even when the summary is dropped.
    m_lastScriptStatus = status;
    std::wstring summary;
    if (ToTrimmedWide(text, summary) && !summary.empty())
        LogBoth(1, summary);
    const bool ok = status == CSqlScriptRunner::kStatusSuccess;
    LogBoth(1, ok ? L"> OK" : L"> ERROR");
    // 0 on success and 1 otherwise, returned to the runner through OnFinish.
    return ok ? 0 : 1;
}

bool CDBUpdateTool::EnsureOption(const std::wstring& name, const std::wstring& defaultValue,
                                 const std::wstring& writeError, std::wstring& value)
{
    // Any false from GetOption counts as missing; the connection check below tells a lost
    // connection apart before a default is written.
    if (m_dataAccess->GetOption(name, value))
        return true;
    if (!m_dataAccess->GetConnection().IsConnected(false)) {
        Fail(L"No database connection");
        return false;
    }
    if (!WriteOption(name, defaultValue, writeError))
        return false;
    // The default is taken as the value without being read back.
    value = defaultValue;
    return true;
}

bool CDBUpdateTool::WriteOption(const std::wstring& name, const std::wstring& value, const std::wstring& writeError)
{
    if (m_dataAccess->SetOption(name, value))
        return true;
    Fail(writeError);
    return false;
}

void CDBUpdateTool::Fail(const std::wstring& text)
{
    // Every failure overwrites the text, so the latest one wins.
    m_lastError = text;
    LogBoth(3, text);
}
