// Base of the objects that keep a log of their own, configured from "debug.ini" beside the program.
#pragma once

#include "foundation/CLogger.h"

#include <atomic>
#include <string>

// Owns one CLogger, opened by ConfigureLog from the section of "debug.ini" named after the class,
// and may also write to a shared logger that belongs to its creator and must outlive it.
// Any thread may log; ConfigureLog runs in the subclass's constructor, before the object is shared.
class CLoggable
{
public:
    CLoggable() = default;
    // Logs "Logger with the settings form the section [<section>] has been stopped" at level 1 to
    // the own log and closes it.
    virtual ~CLoggable();

    CLoggable(const CLoggable&) = delete;
    CLoggable& operator=(const CLoggable&) = delete;

    // Opens the own log as "debug.ini" in the program folder says under `section`:
    // - no "debug.ini", a section commented out, or an empty section name: the object logs nothing;
    // - section present: key "logfile" (default "<section>.log"; a path not starting with '/' lies
    //   in the program folder, whose missing last folder is created) and key "loglevel" (default 0),
    //   level words off;
    // - section missing: it is appended to "debug.ini" commented out, with "loglevel=0" above
    //   "logfile=<section>.log", and the object logs nothing.
    void ConfigureLog(const std::wstring& section);

    // Null removes it.
    virtual void SetSharedLogger(CLogger* logger);
    bool HasSharedLogger() const;
    // The shared logger, or null; a derived object hands it on to the objects it makes.
    CLogger* GetSharedLogger() const { return m_sharedLogger; }
    CLogger& GetLogger();

    // Own log only.
    void Log(int level, const std::wstring& text, bool newline = true);
    // Shared logger only; nothing when none is set.
    void LogShared(int level, const std::wstring& text, bool newline = true);
    // The shared logger first, when set, then the own log.
    void LogBoth(int level, const std::wstring& text, bool newline = true);

    void BeginLine(int level);
    // On the own log, when `level` reaches its minimum level.
    void Continue(int level, const std::wstring& text, bool newline = false);
    void EndLine(int level);

protected:
    // The section this object was configured from.
    std::wstring m_section;
    // Scratch text for formatting log messages.
    std::wstring m_message;

private:
    std::atomic<CLogger*> m_sharedLogger{nullptr};
    CLogger m_logger;
};
