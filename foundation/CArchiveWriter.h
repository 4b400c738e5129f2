// CArchiveWriter: the framework's object stream, written.
#pragma once

#include "foundation/CArchiveClass.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

// Little-endian fields, wide strings, class records and object references into a byte buffer. Classes and
// objects share one numbering from 1 in the order they are first written: a class is written as the new-class
// tag 0xFFFF, its schema, the length and 8-bit characters of its name on first use and as 0x8000 | its number
// after; an object as its class followed by its fields on first use, as its number after, and null as 0.
// Numbers from 0x7FFF on do not fit the 16-bit tags: they are written as the escape 0x7FFF followed by the
// 32-bit number, a class's with its top bit set. One thread at a time.
class CArchiveWriter
{
public:
    static constexpr std::uint16_t kNullTag = 0;
    static constexpr std::uint16_t kNewClassTag = 0xFFFF;
    static constexpr std::uint16_t kClassTag = 0x8000;
    // Announces a 32-bit number; a class's carries kBigClassTag.
    static constexpr std::uint16_t kBigIndexTag = 0x7FFF;
    static constexpr std::uint32_t kBigClassTag = 0x80000000;
    // The largest number the stream can carry.
    static constexpr std::uint32_t kMaxIndex = 0x3FFFFFFE;

    void WriteU8(std::uint8_t value);
    void WriteBool(bool value) { WriteU8(value ? 1 : 0); }
    void WriteU16(std::uint16_t value);
    void WriteI32(std::int32_t value);
    void WriteU32(std::uint32_t value);
    // SIZE and POINT: two 32-bit values.
    void WritePair(std::int32_t first, std::int32_t second);
    // A list's count: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
    void WriteCount(std::uint32_t count);
    // The marker bytes FF FE FF, the length in UTF-16 code units (one byte below 255, else FF and 16 bits
    // below 0xFFFE, else FF FF FF and 32 bits), then the units; characters beyond U+FFFF as surrogate pairs, a
    // value that is no character as U+FFFD.
    void WriteString(std::wstring_view text);

    // Throws CArchiveException when the numbering would pass kMaxIndex.
    void WriteClass(const CArchiveClass& archiveClass);
    // Writes the class record of `archiveClass` and gives `object` its number, for a caller that writes an
    // object's fields itself.
    void BeginObject(const CArchiveClass& archiveClass, const void* object);
    void WriteObject(CArchivable* object);

    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::uint32_t NextIndex();
    // A class or object number as a 16-bit tag, or as the escape and 32 bits.
    void WriteIndex(std::uint32_t index, bool isClass);

    std::vector<std::uint8_t> m_bytes;
    std::map<const CArchiveClass*, std::uint32_t> m_classes;
    std::map<const void*, std::uint32_t> m_objects;
    std::uint32_t m_count = 0;
};
