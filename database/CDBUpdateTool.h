// CDBUpdateTool: brings the application database's structure up to date with the scripts beside the program.
#pragma once

#include "database/CSqlScriptRunner.h"
#include "foundation/CLoggable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CdbAPIBase;

// Runs every "*.sql" file of the scripts folder whose name (a date, "2026.12.12.sql") sorts after the date in
// OPTIONS "VERSION_DATE", in name order, each through a script runner on an attachment of its own, and records
// each script that succeeds as the new VERSION_DATE. The first failure stops the run; scripts before it stay
// applied. The start-up thread makes one, registers it as the running updater (CCurrentUpdater) around
// UpdateDatabase, and destroys it afterwards; the runner's callbacks reach it only through that registration.
// Logs under the section "CDBUpdateTool"; the data-access object is not owned and must outlive the tool.
class CDBUpdateTool : public CLoggable
{
public:
    // The runner's two entry points as the tool holds them.
    using ConnectEntry = std::function<int(const char* connectionText, CSqlScriptRunner::ConnectErrorCallback)>;
    using ExecEntry = std::function<int(const char* script, CSqlScriptRunner::ExecErrorCallback,
                                        CSqlScriptRunner::ProgressCallback, CSqlScriptRunner::FinishCallback)>;

    explicit CDBUpdateTool(CdbAPIBase* dataAccess);
    ~CDBUpdateTool() override;

    // The program folder; a missing trailing '/' is added.
    void SetProgramFolder(const std::wstring& folder);
    // The scripts folder relative to the program folder ("Update/ConfDB/"); a missing trailing '/' is added.
    void SetScriptsFolder(const std::wstring& folder);

    // True when the structure is up to date, whether scripts ran or not. False with GetLastError set when a
    // setting is missing, the database cannot be reached, an option cannot be read or written, the scripts
    // folder cannot be listed, a script's name is not a date "yyyy.mm.dd" (then no script runs), the tool is not
    // the registered running updater, or a script fails. The OPTIONS table must exist (a new database gets it
    // with its file).
    bool UpdateDatabase();

    // Replaces `list` with the full paths of the folder's "*.sql" files in ascending order. A missing folder
    // holds no scripts; a folder that cannot be listed gives false with GetLastError set.
    bool GetScriptList(const std::wstring& folder, std::vector<std::wstring>& list);

    // Makes a script runner and binds the two entry points to it.
    bool LoadScriptLibrary(std::unique_ptr<CSqlScriptRunner>& library, ConnectEntry& connect, ExecEntry& exec);
    // Drops the runner (detaching its database) and clears all three.
    void UnloadScriptLibrary(std::unique_ptr<CSqlScriptRunner>& library, ConnectEntry& connect, ExecEntry& exec);

    // Runs one script file: attaches with `connectionText`, then runs the file's text. An empty file succeeds
    // without running anything; a file that cannot be opened or read, or that holds a zero byte, fails, and so
    // does a script the runner does not finish with success.
    bool RunScript(const std::wstring& path, const std::string& connectionText, const ConnectEntry& connect,
                   const ExecEntry& exec);

    // The text of the latest failure, as its error line gave it.
    const std::wstring& GetLastError() const { return m_lastError; }

private:
    // Callbacks handed to the runner; each finds the running tool through CCurrentUpdater and returns 1,
    // doing nothing, while none is registered.
    static int OnConnectError(const char* message);
    static int OnExecError(const char* statement, const char* message);
    static int OnProgress(const char* text1, const char* text2);
    static int OnFinish(const char* text, int status);

    void ConnectError(const char* message);
    void ExecError(const char* message);
    void Progress(const char* text1, const char* text2);
    int Finish(const char* text, int status);

    // Reads an option into `value`, writing `defaultValue` (and taking it) when the option is missing.
    bool EnsureOption(const std::wstring& name, const std::wstring& defaultValue, const std::wstring& writeError,
                      std::wstring& value);
    bool WriteOption(const std::wstring& name, const std::wstring& value, const std::wstring& writeError);
    // Stores `text` as the last error and writes it as an error line.
    void Fail(const std::wstring& text);

    CdbAPIBase* m_dataAccess;
    std::wstring m_programFolder;
    std::wstring m_scriptsFolder;
    std::wstring m_lastError;
    int m_lastScriptStatus = 0;
};
