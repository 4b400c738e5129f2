// CArchiveWriter: the framework's object stream, written.
#include "foundation/CArchiveWriter.h"

#include "foundation/CArchiveException.h"

#include <cstring>

void CArchiveWriter::WriteU8(std::uint8_t value)
{
    m_bytes.push_back(value);
}

// Low byte first, so 0x1234 is written as 34 12.
void CArchiveWriter::WriteU16(std::uint16_t value)
{
    m_bytes.push_back(static_cast<std::uint8_t>(value));
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void CArchiveWriter::WriteI32(std::int32_t value)
{
    WriteU32(static_cast<std::uint32_t>(value));
}

void CArchiveWriter::WriteU32(std::uint32_t value)
{
    // Four bytes, least significant first; the reader must shift them back in the same order.
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void CArchiveWriter::WritePair(std::int32_t first, std::int32_t second)
{
    WriteI32(first);
    WriteI32(second);
}

void CArchiveWriter::WriteCount(std::uint32_t count)
{
    // 0xFFFF itself goes the long way because a leading 0xFFFF is the escape; 70000 becomes FF FF
    // then 70 11 01 00.
    if (count < 0xFFFF) {
        WriteU16(static_cast<std::uint16_t>(count));
    } else {
        WriteU16(0xFFFF);
        WriteU32(count);
    }
}

void CArchiveWriter::WriteString(std::wstring_view text)
{
    std::vector<std::uint16_t> units;
    units.reserve(text.size());
    for (const wchar_t c : text) {
        auto code = static_cast<std::uint32_t>(c);
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            code = 0xFFFD;
        // A character above U+FFFF is split into a surrogate pair; U+1F600 leaves 0xF600, giving
        // 0xD83D then 0xDE00.
        if (code > 0xFFFF) {
            code -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(code));
        }
    }
    // The marker: a byte length of 0xFF, then the 16-bit length 0xFFFE, which announces wide text.
    WriteU8(0xFF);
    WriteU16(0xFFFE);
    const std::size_t length = units.size();
    // The length counts UTF-16 units, not characters: 254 units take one byte, 255 take FF and 16
    // bits, and 0xFFFE or more take FF, FF FF and 32 bits.
    if (length < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(length));
    } else {
        WriteU8(0xFF);
        if (length < 0xFFFE) {
            WriteU16(static_cast<std::uint16_t>(length));
        } else {
            WriteU16(0xFFFF);
            WriteU32(static_cast<std::uint32_t>(length));
        }
    }
    for (const std::uint16_t unit : units)
        WriteU16(unit);
}

std::uint32_t CArchiveWriter::NextIndex()
{
    // Throws before incrementing, so the count stays at kMaxIndex and the first number handed out
    // is 1.
    if (m_count >= kMaxIndex)
        throw CArchiveException(L"Object stream cannot number more than " + std::to_wstring(kMaxIndex)
                                + L" classes and objects");
    return ++m_count;
}

void CArchiveWriter::WriteIndex(std::uint32_t index, bool isClass)
{
    // A class number is ORed with 0x8000 (class 5 becomes 0x8005). From 0x7FFF on it goes through
    // the escape, since 0x7FFF itself is the escape tag.
    if (index < kBigIndexTag) {
        WriteU16(static_cast<std::uint16_t>(isClass ? kClassTag | index : index));
        return;
    }
    WriteU16(kBigIndexTag);
    WriteU32(isClass ? kBigClassTag | index : index);
}

void CArchiveWriter::WriteClass(const CArchiveClass& archiveClass)
{
    const auto known = m_classes.find(&archiveClass);
    if (known != m_classes.end()) {
        WriteIndex(known->second, true);
        return;
    }
    // The class takes its number before its record is written. The object numbered next in
    // BeginObject therefore follows it, and a reader numbering in read order gets the same
    // numbers.
    m_classes.emplace(&archiveClass, NextIndex());
    WriteU16(kNewClassTag);
    WriteU16(archiveClass.schema);
    const std::size_t length = std::strlen(archiveClass.name);
    WriteU16(static_cast<std::uint16_t>(length));
    m_bytes.insert(m_bytes.end(), archiveClass.name, archiveClass.name + length);
}

void CArchiveWriter::BeginObject(const CArchiveClass& archiveClass, const void* object)
{
    WriteClass(archiveClass);
    // The object is numbered after its class; a new class takes n and its object n+1.
    m_objects.emplace(object, NextIndex());
}

void CArchiveWriter::WriteObject(CArchivable* object)
{
    if (object == nullptr) {
        WriteU16(kNullTag);
        return;
    }
    // An object already written goes out as its number only, so a shared object is stored once.
    const auto known = m_objects.find(object);
    if (known != m_objects.end()) {
        WriteIndex(known->second, false);
        return;
    }
    // The object is numbered before Store runs, so a reference to itself inside its own fields
    // writes that number instead of recursing.
    BeginObject(object->GetArchiveClass(), object);
    object->Store(*this);
}
