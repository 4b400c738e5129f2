// Writing the crash lines to "cr.log" without allocating: time stamp, process and thread ids, under the file lock.
#include "foundation/CCrashReport.h"

#include "foundation/CivilCalendar.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A fixed buffer that lines are put together in without allocating.
class LineBuffer
{
public:
    void Append(const char* text) noexcept
    {
        // Text past the 512 bytes is dropped without notice.
        while (*text != '\0' && m_size < sizeof m_data)
            m_data[m_size++] = *text++;
    }

    void AppendNumber(unsigned long long value, int minDigits = 1) noexcept
    {
        char digits[24];
        int count = 0;
        // Digits are gathered least significant first, then copied out reversed. The do-while
        // makes 0 give "0", and minDigits pads with leading zeros, so 7 with 2 gives "07".
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 24);
        while (count < minDigits && count < 24)
            digits[count++] = '0';
        while (count > 0 && m_size < sizeof m_data)
            m_data[m_size++] = digits[--count];
    }

    const char* Data() const noexcept { return m_data; }
    std::size_t Size() const noexcept { return m_size; }

private:
    char m_data[512];
    std::size_t m_size = 0;
};

// "[dd.mm.yyyy-hh:mm:ss.mmm] ", the stamp of the log files, in local time.
void AppendStamp(LineBuffer& line, long utcOffsetSeconds) noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Uses the offset captured at construction, so no time zone lookup happens here.
    const long long local = static_cast<long long>(now.tv_sec) + utcOffsetSeconds;
    long long days = local / 86400;
    long long secondOfDay = local % 86400;
    // Division truncates toward zero, so a local time of -1 gives day 0 and second -1; this turns
    // it into day -1, second 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const CivilDate date = CivilFromDays(days);
    line.Append("[");
    line.AppendNumber(static_cast<unsigned>(date.day), 2);
    line.Append(".");
    line.AppendNumber(static_cast<unsigned>(date.month), 2);
    line.Append(".");
    line.AppendNumber(static_cast<unsigned long long>(date.year), 4);
    line.Append("-");
    line.AppendNumber(static_cast<unsigned long long>(secondOfDay / 3600), 2);
    line.Append(":");
    line.AppendNumber(static_cast<unsigned long long>(secondOfDay / 60 % 60), 2);
    line.Append(":");
    line.AppendNumber(static_cast<unsigned long long>(secondOfDay % 60), 2);
    line.Append(".");
    // Nanoseconds cut to milliseconds, padded to three digits.
    line.AppendNumber(static_cast<unsigned long long>(now.tv_nsec / 1000000), 3);
    line.Append("] ");
}

// Polls for the file lock that the log writers share, up to 500 ms.
bool LockFile(int fd) noexcept
{
    // 500 tries with 1 ms pauses give the 500 ms bound; any error other than would-block or
    // interrupted gives up at once.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

void WriteAll(int fd, const char* data, std::size_t size) noexcept
{
    while (size > 0) {
        // Retries when interrupted and moves past partial writes; a zero result or any other error
        // drops the rest.
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}

CCrashReport::CCrashReport(const std::wstring& folder)
    : m_path(ToFileSystemPath(GetProgramFolder() + folder + L"/cr.log").string())
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_gmtoff is seconds east of UTC; it stays 0 when localtime_r fails.
    if (localtime_r(&now, &local) != nullptr)
        m_utcOffsetSeconds = local.tm_gmtoff;
}

void CCrashReport::WriteCrashLog() const noexcept
{
    // errno belongs to the code that crashed; leave it as it was.
    const int savedErrno = errno;
    int fd;
    do {
        // O_APPEND puts the write at the end of the file even when other processes append too; the
        // folder is not created.
        fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        if (LockFile(fd)) {
            // All three lines are built first and written in one WriteAll while the lock is held,
            // so they are not interleaved with other writers' lines.
            LineBuffer text;
            AppendStamp(text, m_utcOffsetSeconds);
            text.Append("-----------------------------------------------------------\r\n");
            AppendStamp(text, m_utcOffsetSeconds);
            text.Append("Process id: ");
            text.AppendNumber(static_cast<unsigned>(getpid()));
            text.Append("\r\n");
            AppendStamp(text, m_utcOffsetSeconds);
            text.Append("Thread id: ");
            text.AppendNumber(static_cast<unsigned>(gettid()));
            text.Append("\r\n");
            WriteAll(fd, text.Data(), text.Size());
            flock(fd, LOCK_UN);
        }
        close(fd);
    }
    // Restored on every path, including when the open or the lock failed.
    errno = savedErrno;
}
