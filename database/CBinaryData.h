// CBinaryData: the bytes of one blob column, held in memory.
#pragma once

#include "database/CMemFile.h"

#include <cstdint>
#include <memory>
#include <string>

// Carries a blob between the database and its user (a device type's extended information). The memory file
// grows in steps of the buffer size, which is also the chunk size of every blob transfer. One thread at a time.
class CBinaryData
{
public:
    // Column "DATA", buffer size 256, no bytes.
    CBinaryData();
    virtual ~CBinaryData() = default;
    CBinaryData(const CBinaryData&) = delete;

    // Copies the column name, the buffer size and every byte of `other`, whatever its position, and leaves
    // `other`'s position where it was; this file's position ends after the bytes.
    CBinaryData& operator=(const CBinaryData& other);

    // The same size empties the file; another size replaces it with an empty one growing in the new steps.
    // A size below 1 counts as 1.
    void SetBufferSize(std::int32_t size);
    std::int32_t GetBufferSize() const { return m_bufferSize; }

    // The blob column the data-access object reads into this holder.
    const std::string& GetColumnName() const { return m_columnName; }
    void SetColumnName(const std::string& name) { m_columnName = name; }

    CMemFile& GetMemFile() { return *m_memFile; }
    const CMemFile& GetMemFile() const { return *m_memFile; }

private:
    std::string m_columnName = "DATA";
    std::int32_t m_bufferSize = 256;
    std::unique_ptr<CMemFile> m_memFile;
};
