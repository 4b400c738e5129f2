// CDiskFile: a file on disk behind the CFile interface.
#pragma once

#include "database/CFile.h"

#include <string>

// Owns one open descriptor; not copyable. Open failures leave it closed with the system's error number.
class CDiskFile : public CFile
{
public:
    enum class Mode
    {
        Read,       // existing file, read only
        ReadWrite,  // created when missing, kept otherwise
        Create      // created, or emptied when it exists
    };

    CDiskFile() = default;
    ~CDiskFile() override;
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // Closes the current file first. A path not starting with '/' lies in the program folder.
    bool Open(const std::wstring& path, Mode mode);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // errno of the last failed call, 0 when none failed.
    int GetLastError() const { return m_lastError; }

    std::int64_t Read(void* buffer, std::size_t count) override;
    bool Write(const void* data, std::size_t count) override;
    bool Seek(std::uint64_t position) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    bool SetLength(std::uint64_t length) override;

private:
    int m_fd = -1;
    int m_lastError = 0;
};
