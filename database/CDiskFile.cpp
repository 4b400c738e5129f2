// A file on disk.
#include "database/CDiskFile.h"

#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CDiskFile::~CDiskFile()
{
    Close();
}

bool CDiskFile::Open(const std::wstring& path, Mode mode)
{
    // Closing first keeps a reopened object from leaking its previous descriptor.
    Close();
    // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR | O_CREAT;
        break;
    case Mode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    const std::string name = ToFileSystemPath(ResolveProgramPath(path)).string();
    // Retried while a signal interrupts the call; 0644 applies only when O_CREAT makes a new file.
    do {
        m_fd = ::open(name.c_str(), flags, 0644);
    } while (m_fd < 0 && errno == EINTR);
    // Success resets the error to 0.
    m_lastError = m_fd < 0 ? errno : 0;
    return m_fd >= 0;
}

void CDiskFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::int64_t CDiskFile::Read(void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, count);
        // 0 means end of file; a read may return fewer bytes than asked for.
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            m_lastError = errno;
            return -1;
        }
    }
}

bool CDiskFile::Write(const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        // write may take only part of the data; the loop goes on with the rest.
        const ssize_t done = ::write(m_fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return false;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool CDiskFile::Seek(std::uint64_t position)
{
    // A position past the end is refused; since GetLength gives 0 when fstat fails, only 0 is
    // accepted then.
    if (position > GetLength())
        return false;
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        m_lastError = errno;
        return false;
    }
    return true;
}

std::uint64_t CDiskFile::GetPosition() const
{
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    // A failed lseek is reported as position 0.
    return position < 0 ? 0 : static_cast<std::uint64_t>(position);
}

std::uint64_t CDiskFile::GetLength() const
{
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool CDiskFile::SetLength(std::uint64_t length)
{
    const std::uint64_t position = GetPosition();
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) {
        m_lastError = errno;
        return false;
    }
    // If the old position lay past the new end, it moves to that end: at 100, truncating to 40
    // seeks to 40.
    return position <= length || Seek(length);
}
