// The file under a log: append-only, locked across processes, rotated by size or by day.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

enum class LogRotation
{
    None = 0,
    BySize = 1,
    Daily = 2
};

// Appends whole texts to one file that several processes may share: each text is written under an
// exclusive flock on the file, and a writer that finds the path now names another file (rotated by
// another process, or deleted) reopens it first. Not thread-safe; CLogger serialises its callers.
class CLogFile
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    CLogFile() = default;
    ~CLogFile();

    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Opens `path` for appending, creating it when missing and never truncating it. The day of a
    // file with content is the day it was last written; an empty file starts on `now`.
    // False when the file cannot be opened; an open file is closed first in any case.
    bool Open(const std::filesystem::path& path, TimePoint now);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // BySize rotates before a text once the file holds `maxSizeBytes` or more, so a file may exceed
    // the limit by one text; the parts are "<stem>_00000<ext>", "<stem>_00001<ext>", ... skipping
    // names already taken, up to `numberLimit` - 1. Daily rotates before the first text of a new
    // date, renaming the file to "<stem>_dd.mm.yy<ext>" after the day of its content, or
    // "<stem>_dd.mm.yy_001<ext>" and so on when that name is taken. An empty file is never rotated.
    void SetRotation(LogRotation mode, std::int64_t maxSizeBytes);
    void SetRotationNumberLimit(int numberLimit);

    // Writes `bytes` at the end of the file, rotating first when due. False when the lock was not
    // obtained before `deadline` or the file could not be written. A rotation that cannot rename
    // the file leaves it in place and the text goes into it.
    bool Append(const std::string& bytes, TimePoint now, std::chrono::steady_clock::time_point deadline);

private:
    bool Reopen(TimePoint now);
    bool RefersToPath() const;
    void RotateIfDue(TimePoint now, std::chrono::steady_clock::time_point deadline);
    std::filesystem::path NextDailyName() const;
    bool Replace(const std::filesystem::path& rotatedName, TimePoint now,
                 std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    std::filesystem::path m_path;
    LogRotation m_rotation = LogRotation::None;
    std::int64_t m_maxSizeBytes = 0;
    int m_numberLimit = 99999;
    int m_nextNumber = 0;
    TimePoint m_lastRotation{};
};
