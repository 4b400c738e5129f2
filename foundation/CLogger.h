// Time-stamped, levelled log lines written into one file and handed to an optional callback.
#pragma once

#include "foundation/CLogFile.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

// A log file that any thread may write to; several loggers, in this process or in others, may
// share one file, and each text reaches it whole. Lines go to disk in code page 1251 with CR LF
// (a character the code page lacks becomes '?'). Open and the setters are called before the
// logger is shared; a logger whose file is closed still hands lines to the callback.
class CLogger
{
public:
    // Receives each finished text, with its line feed, on the logging thread.
    using LogLineCallback = std::function<void(std::wstring text)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // How long a text waits for the file lock or the callback before it is dropped for that destination, unless
    // SetLockTimeout says otherwise.
    static constexpr std::chrono::milliseconds kLockTimeout{500};

    CLogger();
    virtual ~CLogger();

    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Closes the current file, then opens `path` (blanks and double quotes around it are dropped; a
    // path not starting with '/' lies in the program folder) for appending. The folder is not
    // created. When the file cannot be opened the logger stays closed; IsOpen tells.
    void Open(const std::wstring& path);
    void Close();
    bool IsOpen();
    // The path as last given to Open, trimmed.
    std::wstring GetPath();

    // Nothing at all, not even for the callback, when `level` is below the minimum level.
    void Log(int level, const std::wstring& text, bool newline = true);
    // Code page 1251 text, logged at level 0 with a line end.
    void LogMultiByte(const std::string& text);

    // BeginLine writes the prefix, each Continue a blank and its text, EndLine the line end; another
    // thread's lines may fall between the pieces. Continue is not filtered by level.
    void BeginLine(int level);
    void Continue(const std::wstring& text, bool newline = false);
    void EndLine(int level);

    void LogDebug(const std::wstring& text, bool newline = true);
    void LogDebugLine(const std::wstring& text);
    // Continue, only while the minimum level is 0 or lower.
    void ContinueDebug(const std::wstring& text, bool newline = false);
    void ContinueDebugLine(const std::wstring& text);

    void SetMinLevel(int level);
    int GetMinLevel() const;
    // On: "[dd.mm.yyyy-hh:mm:ss.mmm] " is followed by a 9-character level word such as "   INFO: ".
    void SetLevelWords(bool on);

    // See CLogFile::SetRotation; the program log rotates by size at 5,000,000 bytes.
    void SetRotation(LogRotation mode, std::int64_t maxSizeBytes = 0);
    // Size rotation numbers its parts below this limit (99,999 by default); when every number is
    // taken the file is not rotated and keeps growing.
    void SetRotationNumberLimit(int numberLimit);
    // Null removes the callback.
    void SetCallback(LogLineCallback callback);
    // The time source of stamps and rotation; the system clock by default.
    void SetClock(Clock clock);
    void SetLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }

    // The word of a level: "  DEBUG: ", "   INFO: ", "WARNING: ", "  ERROR: ", "  FATAL: " for
    // 0 to 4, "--?~-: " for any other.
    static std::wstring LevelWord(int level);

private:
    std::wstring FormatPrefix(int level) const;
    void Write(const std::wstring& text);

    std::timed_mutex m_fileMutex;
    CLogFile m_file;
    std::wstring m_path;
    std::atomic<int> m_minLevel{0};
    std::atomic<bool> m_levelWords{true};
    Clock m_clock;
    std::chrono::milliseconds m_lockTimeout = kLockTimeout;
    std::recursive_timed_mutex m_callbackMutex;
    LogLineCallback m_callback;
};
