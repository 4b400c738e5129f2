// CFile: a byte file with a position, on disk or in memory; blobs are moved to and from it.
#pragma once

#include <cstddef>
#include <cstdint>

// The owner of a file uses it from one thread at a time.
class CFile
{
public:
    virtual ~CFile() = default;

    // Reads up to `count` bytes at the position and moves past them: the number read, 0 at the end,
    // -1 when the file cannot be read.
    virtual std::int64_t Read(void* buffer, std::size_t count) = 0;
    // Writes at the position (a memory file grows) and moves past the bytes; false when they could not all
    // be written.
    virtual bool Write(const void* data, std::size_t count) = 0;
    // Moves the position; a position beyond the end is refused.
    virtual bool Seek(std::uint64_t position) = 0;
    bool SeekToBegin() { return Seek(0); }
    virtual std::uint64_t GetPosition() const = 0;
    virtual std::uint64_t GetLength() const = 0;
    // Cuts or extends (with zeros) the file; the position is kept, but not beyond the new end.
    virtual bool SetLength(std::uint64_t length) = 0;
};
