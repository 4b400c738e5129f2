// Appending to the log file under a timed lock, following a rotated path, and rotating by size or by day.
#include "foundation/CLogFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_APPEND puts every write at the file's end, even when other processes append to it too. EINTR
// retries the open, and O_CLOEXEC keeps the descriptor out of child processes.
int OpenForAppend(const std::filesystem::path& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Polls for the exclusive lock, since flock itself has no time-out.
bool LockUntil(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // The lock is tried before the deadline is checked, so at least one attempt is made even
        // when the deadline has already passed. Retries follow every 100 microseconds.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void Unlock(int fd)
{
    ::flock(fd, LOCK_UN);
}

void CloseFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    // write may take fewer bytes than asked; the loop continues from where it stopped and retries
    // on EINTR.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A name whose state cannot be read counts as free; renaming to it then fails and the log stays put.
bool NameTaken(const std::filesystem::path& path)
{
    struct stat st;
    // lstat also counts a dangling symbolic link as a taken name.
    return ::lstat(path.c_str(), &st) == 0;
}

bool ToLocal(std::chrono::system_clock::time_point time, std::tm& local)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    return ::localtime_r(&seconds, &local) != nullptr;
}

bool SameLocalDate(std::chrono::system_clock::time_point a, std::chrono::system_clock::time_point b)
{
    std::tm localA{};
    std::tm localB{};
    // When either time cannot be converted, the dates count as different, so a daily rotation goes
    // ahead.
    if (!ToLocal(a, localA) || !ToLocal(b, localB))
        return false;
    return localA.tm_year == localB.tm_year && localA.tm_mon == localB.tm_mon && localA.tm_mday == localB.tm_mday;
}

// The day a file's content belongs to: its last write, or `now` for an empty file.
std::chrono::system_clock::time_point ContentTime(int fd, std::chrono::system_clock::time_point now)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size == 0)
        return now;
    // The modification time's seconds and nanoseconds are combined before conversion to the system
    // clock's resolution.
    const auto sinceEpoch = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

}

CLogFile::~CLogFile()
{
    Close();
}

bool CLogFile::Open(const std::filesystem::path& path, TimePoint now)
{
    // Any file already open is closed first, so reopening leaks no descriptor.
    Close();
    m_path = path;
    m_fd = OpenForAppend(m_path);
    if (m_fd < 0)
        return false;
    // Taking the day of the last write means a file left from an earlier day is rotated by the
    // first daily append.
    m_lastRotation = ContentTime(m_fd, now);
    return true;
}

void CLogFile::Close()
{
    CloseFd(m_fd);
    // -1 makes Append return false and turns a second Close into a no-op.
    m_fd = -1;
}

void CLogFile::SetRotation(LogRotation mode, std::int64_t maxSizeBytes)
{
    m_rotation = mode;
    m_maxSizeBytes = maxSizeBytes;
}

void CLogFile::SetRotationNumberLimit(int numberLimit)
{
    m_numberLimit = numberLimit;
}

bool CLogFile::Append(const std::string& bytes, TimePoint now, std::chrono::steady_clock::time_point deadline)
{
    if (m_fd < 0)
        return false;
    // Another process may have rotated the file away since the last text; follow the path.
    for (int attempt = 0;; ++attempt) {
        if (!LockUntil(m_fd, deadline))
            return false;
        // After three reopens, the fourth lock is kept whatever file it holds, so a path that
        // keeps being replaced cannot loop forever. A missing path also counts as not referred to,
        // and the reopen then creates it.
        if (attempt == 3 || RefersToPath())
            break;
        Unlock(m_fd);
        // The lock is dropped before reopening. A failed reopen keeps the old descriptor and makes
        // Append fail.
        if (!Reopen(now))
            return false;
    }
    // Rotation runs under the lock and may swap m_fd for the new file, whose lock the Unlock below
    // then releases.
    if (m_rotation != LogRotation::None)
        RotateIfDue(now, deadline);
    const bool written = WriteAll(m_fd, bytes);
    Unlock(m_fd);
    return written;
}

bool CLogFile::Reopen(TimePoint now)
{
    // The new file is opened before the old one is closed, so a failure leaves the log as it was.
    const int fd = OpenForAppend(m_path);
    if (fd < 0)
        return false;
    CloseFd(m_fd);
    m_fd = fd;
    m_lastRotation = ContentTime(m_fd, now);
    return true;
}

bool CLogFile::RefersToPath() const
{
    struct stat open;
    struct stat named;
    if (::fstat(m_fd, &open) != 0 || ::stat(m_path.c_str(), &named) != 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void CLogFile::RotateIfDue(TimePoint now, std::chrono::steady_clock::time_point deadline)
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return;
    // An empty file is never renamed; its day is set to now instead.
    if (st.st_size == 0) {
        m_lastRotation = now;
        return;
    }
    if (m_rotation == LogRotation::BySize) {
        if (st.st_size < m_maxSizeBytes)
            return;
        // Numbers run from m_nextNumber up to below m_numberLimit: for "/var/log/app.log" and 3
        // the name is "app_00003.log" in the same folder. Taken names are skipped, and the first
        // free one gets a single rename attempt. When every name is taken, the file keeps growing.
        for (int number = m_nextNumber; number < m_numberLimit; ++number) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_%.5d", number);
            const std::filesystem::path candidate =
                m_path.parent_path() / (m_path.stem().string() + suffix + m_path.extension().string());
            if (NameTaken(candidate))
                continue;
            // m_nextNumber advances only on a successful rename, so a failed one retries the same
            // number next time.
            if (Replace(candidate, now, deadline))
                m_nextNumber = number + 1;
            return;
        }
    } else if (m_rotation == LogRotation::Daily) {
        // The rotated file is named after the date of m_lastRotation, the day its content belongs
        // to, not after today.
        if (!SameLocalDate(now, m_lastRotation))
            Replace(NextDailyName(), now, deadline);
    }
}

std::filesystem::path CLogFile::NextDailyName() const
{
    std::string date;
    std::tm local{};
    char text[32];
    // The date is day, month and two-digit year. When the time cannot be converted, the date is
    // empty and the name becomes "app_.log".
    if (ToLocal(m_lastRotation, local) && std::strftime(text, sizeof text, "%d.%m.%y", &local) > 0)
        date = text;
    const std::string base = (m_path.parent_path() / m_path.stem()).string() + '_' + date;
    const std::string extension = m_path.extension().string();
    std::filesystem::path candidate = base + extension;
    // A taken name gets "_001", "_002" and so on before the extension, until a free one is found.
    for (int i = 1; NameTaken(candidate); ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.3d", i);
        candidate = base + suffix + extension;
    }
    return candidate;
}

// Called with the lock held on the current file. The new file is locked before the old one is let
// go, so a writer that follows the path waits for this text.
bool CLogFile::Replace(const std::filesystem::path& rotatedName, TimePoint now,
                       std::chrono::steady_clock::time_point deadline)
{
    // A failed rename leaves the file, its descriptor and its lock as they were.
    if (::rename(m_path.c_str(), rotatedName.c_str()) != 0)
        return false;
    const int fd = OpenForAppend(m_path);
    // When the new file cannot be created, the renamed file stays open and locked, and this text
    // goes into it.
    if (fd < 0)
        return true;
    // The lock result is not checked. Closing the old descriptor right after frees its lock.
    LockUntil(fd, deadline);
    CloseFd(m_fd);
    m_fd = fd;
    m_lastRotation = now;
    return true;
}
