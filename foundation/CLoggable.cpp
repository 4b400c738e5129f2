// A loggable's own log set up from its "debug.ini" section, and its lines to that log, the shared log or both.
#include "foundation/CLoggable.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/CoMemIniFile.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// Loggables built on several threads at once must not lose each other's new section in "debug.ini".
std::mutex g_debugIniMutex;

}

// The shared logger is cleared before the closing line, so that line reaches the own log only;
// m_logger is destroyed after this body runs, and its own destructor closes the file.
CLoggable::~CLoggable()
{
    m_sharedLogger = nullptr;
    m_message = L"Logger with the settings form the section [" + m_section + L"] has been stopped";
    // This line is written at level 1, so an own log configured with a "loglevel" above 1 records
    // nothing here.
    m_logger.Log(1, m_message, true);
}

void CLoggable::ConfigureLog(const std::wstring& section)
{
    // The section is stored before any early return, so the destructor's message names it even
    // when no log was opened.
    m_section = section;
    const std::string sectionName = CharacterSetConvertTool::ToMultiByte(section);
    // Closing first means that a repeated call which stops early leaves the object silent rather
    // than still writing to the earlier file.
    m_logger.Close();
    if (section.empty())
        return;

    const std::wstring programFolder = GetProgramFolder();
    std::string iniPath;
    if (!CharacterSetConvertTool().UnicodeToMultiByte(programFolder + L"debug.ini", iniPath))
        return;

    std::string logFile;
    int logLevel = 0;
    {
        // The lock spans the existence check, the load and the save. Without it, two threads
        // adding different sections could each load the old file, and the later save would drop
        // the other's section. It orders threads of this process only.
        std::lock_guard lock(g_debugIniMutex);
        std::error_code error;
        if (!std::filesystem::exists(ToFileSystemPath(programFolder + L"debug.ini"), error))
            return;
        CoMemIniFile ini;
        if (!ini.LoadFromFile(iniPath))
            return;
        // Returning here leaves the log closed. The user enables it by uncommenting the new
        // section, which this object will read on a later ConfigureLog.
        if (!ini.SectionExists(sectionName)) {
            // A commented-out section for the user to switch on.
            ini.AddSection(sectionName);
            ini.SetValue("logfile", sectionName + ".log", sectionName);
            ini.SetIntValue("loglevel", 0, sectionName);
            ini.SetCommentMark(';', sectionName);
            ini.SaveToFile(iniPath);
            return;
        }
        if (ini.IsSectionCommented(sectionName))
            return;
        // Both keys fall back to defaults. For example, section "Net" without a "logfile" key logs
        // to "Net.log", and without "loglevel" it logs from level 0.
        logFile = ini.GetValue("logfile", sectionName, sectionName + ".log");
        logLevel = ini.GetIntValue("loglevel", sectionName, 0);
    }

    const std::wstring logPath = ResolveProgramPath(CharacterSetConvertTool::ToWide(logFile));
    std::error_code error;
    // Only the last folder of the path is created, and any error is ignored. If it cannot be made,
    // Open below fails and the logger stays closed.
    std::filesystem::create_directory(ToFileSystemPath(logPath).parent_path(), error);
    m_logger.Open(logPath);
    m_logger.SetMinLevel(logLevel);
    m_logger.SetLevelWords(false);
    // The file is appended to, so this row of 60 asterisks separates this run's lines from earlier
    // runs.
    m_logger.Log(1, std::wstring(60, L'*'), true);
    m_message = L"Logger with the settings form the section [" + m_section + L"] has been started";
    m_logger.Log(1, m_message, true);
}

void CLoggable::SetSharedLogger(CLogger* logger)
{
    m_sharedLogger = logger;
}

bool CLoggable::HasSharedLogger() const
{
    return m_sharedLogger != nullptr;
}

CLogger& CLoggable::GetLogger()
{
    return m_logger;
}

void CLoggable::Log(int level, const std::wstring& text, bool newline)
{
    m_logger.Log(level, text, newline);
}

void CLoggable::LogShared(int level, const std::wstring& text, bool newline)
{
    // Loading the atomic once into a local means a concurrent SetSharedLogger(nullptr) cannot
    // clear it between the check and the call.
    if (CLogger* shared = m_sharedLogger)
        shared->Log(level, text, newline);
}

void CLoggable::LogBoth(int level, const std::wstring& text, bool newline)
{
    LogShared(level, text, newline);
    m_logger.Log(level, text, newline);
}

void CLoggable::BeginLine(int level)
{
    m_logger.BeginLine(level);
}

void CLoggable::Continue(int level, const std::wstring& text, bool newline)
{
    // CLogger::Continue does not filter by level, so the filter is applied here, matching
    // BeginLine and EndLine, which filter inside CLogger.
    if (level >= m_logger.GetMinLevel())
        m_logger.Continue(text, newline);
}

void CLoggable::EndLine(int level)
{
    m_logger.EndLine(level);
}
