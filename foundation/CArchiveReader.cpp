// CArchiveReader: the framework's object stream, read.
#include "foundation/CArchiveReader.h"

#include "foundation/CArchiveException.h"
#include "foundation/CharacterSetConvertTool.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// A 16-bit tag precedes each object or class. Zero marks null and all ones a new class record.
// With kClassTag set, the low 15 bits index a class read before; otherwise the tag is an object
// index. kBigIndexTag is followed by a 32-bit index whose top bit plays the class-bit role.
constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigIndexTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000;

// The mask keeps the text at "0x" and four digits, which with the terminator fits the
// eight-character buffer.
std::wstring Hex4(unsigned value)
{
    wchar_t text[8];
    std::swprintf(text, 8, L"0x%04X", value & 0xFFFFu);
    return text;
}

std::wstring Hex8(std::uint32_t value)
{
    wchar_t text[12];
    std::swprintf(text, 12, L"0x%08X", static_cast<unsigned>(value));
    return text;
}

std::wstring Offset(std::size_t at)
{
    return L" at offset " + std::to_wstring(at);
}

}

// Entry 0 is a placeholder, so indices read from tags start at 1 and FindEntry can reject 0.
CArchiveReader::CArchiveReader(std::span<const std::uint8_t> bytes, std::wstring subject,
                               std::vector<const CArchiveClass*> classes)
    : m_bytes(bytes), m_subject(std::move(subject)), m_classes(std::move(classes)), m_entries(1)
{
}

std::wstring CArchiveReader::Widen(const char* text)
{
    return CharacterSetConvertTool::ToWide(text);
}

void CArchiveReader::Throw(const std::wstring& text) const
{
    throw CArchiveException(m_subject + L" " + text);
}

// Written as a subtraction so a huge count cannot overflow; m_position never passes the size. With
// 10 bytes, position 8 and count 4, 2 < 4 throws before anything is consumed.
std::span<const std::uint8_t> CArchiveReader::Take(std::size_t count, const std::wstring& what)
{
    if (m_bytes.size() - m_position < count)
        throw CArchiveException(m_subject + L" of " + std::to_wstring(m_bytes.size()) + L" bytes ends inside "
                                + what + Offset(m_position) + L", which needs " + std::to_wstring(count)
                                + L" bytes");
    const std::span<const std::uint8_t> bytes = m_bytes.subspan(m_position, count);
    m_position += count;
    return bytes;
}

std::uint8_t CArchiveReader::ReadU8(const std::wstring& what)
{
    return Take(1, what)[0];
}

std::uint16_t CArchiveReader::ReadU16(const std::wstring& what)
{
    const std::span<const std::uint8_t> bytes = Take(2, what);
    // Low byte first: the bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t CArchiveReader::ReadU32(const std::wstring& what)
{
    const std::span<const std::uint8_t> bytes = Take(4, what);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
           | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t CArchiveReader::ReadI32(const std::wstring& what)
{
    return static_cast<std::int32_t>(ReadU32(what));
}

std::pair<std::int32_t, std::int32_t> CArchiveReader::ReadPair(const std::wstring& what)
{
    // The separate statement fixes the first value as the one read first.
    const std::int32_t first = ReadI32(what);
    return {first, ReadI32(what)};
}

// 0xFFFF is an escape to a full 32-bit count, so 0xFFFF followed by 70000 gives 70000, and 0xFFFE
// gives 0xFFFE.
std::uint32_t CArchiveReader::ReadCount(const std::wstring& what)
{
    const std::uint16_t count = ReadU16(what);
    return count < 0xFFFF ? count : ReadU32(what);
}

std::wstring CArchiveReader::ReadString(const std::wstring& what)
{
    const std::size_t at = m_position;
    const std::uint8_t marker = ReadU8(what);
    const std::uint16_t wide = marker == 0xFF ? ReadU16(what) : 0;
    // Only strings opening with the byte 0xFF and the word 0xFFFE are accepted; any other opening
    // throws with the offset where the string began.
    if (marker != 0xFF || wide != 0xFFFE)
        Throw(L"holds no wide-string marker FF FE FF for " + what + Offset(at));
    // The length grows from 8 to 16 to 32 bits, each all-ones value escaping to the next: FF then
    // 300 gives 300 UTF-16 units, 600 bytes.
    std::uint32_t length = ReadU8(what);
    if (length == 0xFF) {
        length = ReadU16(what);
        if (length == 0xFFFF)
            length = ReadU32(what);
    }
    // Widening before doubling keeps a 32-bit length from wrapping; Take then rejects any length
    // that runs past the end.
    const std::span<const std::uint8_t> bytes = Take(static_cast<std::size_t>(length) * 2, what);
    std::wstring text;
    text.reserve(length);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto unit = static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8);
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The i + 3 check makes sure a second unit
        // exists.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const auto low = static_cast<std::uint32_t>(bytes[i + 2] | bytes[i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 2;
                continue;
            }
        }
        // A surrogate left without its partner becomes U+FFFD instead of an invalid character.
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? L'\xFFFD' : static_cast<wchar_t>(unit));
    }
    return text;
}

CArchiveReader::Tag CArchiveReader::ReadTag(const std::wstring& what)
{
    const std::uint16_t tag = ReadU16(what);
    if (tag == kNullTag)
        return {Tag::Kind::Null, 0, Hex4(tag)};
    if (tag == kNewClassTag)
        return {Tag::Kind::NewClass, 0, Hex4(tag)};
    // The 32-bit form: 7FFF followed by 0x80000005 names class 5, and followed by 0x00000005 names
    // object 5.
    if (tag == kBigIndexTag) {
        const std::uint32_t index = ReadU32(what);
        const std::wstring text = Hex4(tag) + L" " + Hex8(index);
        if ((index & kBigClassTag) != 0)
            return {Tag::Kind::Class, index & ~kBigClassTag, text};
        return {Tag::Kind::Object, index, text};
    }
    // 0x8003 names class 3, and 0x0003 names object 3.
    if ((tag & kClassTag) != 0)
        return {Tag::Kind::Class, tag & 0x7FFFu, Hex4(tag)};
    return {Tag::Kind::Object, tag, Hex4(tag)};
}

const CArchiveReader::Entry* CArchiveReader::FindEntry(std::uint32_t index) const
{
    // Class records and objects share one numbering in read order, so an index can name either;
    // callers tell them apart by whether object is set.
    return index >= 1 && index < m_entries.size() ? &m_entries[index] : nullptr;
}

std::uint16_t CArchiveReader::SchemaOf(const CArchiveClass& archiveClass) const
{
    const auto found = m_schemas.find(&archiveClass);
    // Zero for a class that has no record in this stream.
    return found == m_schemas.end() ? 0 : found->second;
}

// Called after a new-class tag: reads the schema, the name length and the name bytes, then matches
// the name against the classes given to the constructor. The class takes the next index in the
// numbering it shares with objects.
const CArchiveClass& CArchiveReader::ReadNewClassRecord(std::size_t at)
{
    const std::uint16_t schema = ReadU16(L"the schema of a class record");
    const std::uint16_t length = ReadU16(L"the length of a class name");
    const std::span<const std::uint8_t> name = Take(length, L"a class name");
    const std::string found(name.begin(), name.end());
    const CArchiveClass* archiveClass = nullptr;
    for (const CArchiveClass* known : m_classes)
        if (found == known->name)
            archiveClass = known;
    if (archiveClass == nullptr)
        Throw(L"holds the unknown class '" + Widen(found.c_str()) + L"'" + Offset(at));
    // Each class may be recorded only once per stream; later uses must refer to its index.
    if (m_schemas.contains(archiveClass))
        Throw(L"records the class '" + Widen(archiveClass->name) + L"' a second time" + Offset(at));
    // A stored schema newer than the class's own is refused. With a class schema of 2, a stored 3
    // throws and a stored 1 is kept for SchemaOf to report.
    if (schema > archiveClass->schema)
        Throw(L"has the schema " + std::to_wstring(schema) + L" for the class '" + Widen(archiveClass->name) + L"'"
              + Offset(at) + L", expected " + std::to_wstring(archiveClass->schema) + L" or below");
    m_entries.push_back({archiveClass, schema, nullptr});
    m_schemas.emplace(archiveClass, schema);
    return *archiveClass;
}

// Returns the schema stored for the expected class, whether the stream holds a new record or
// refers to one read before; any other class is refused.
std::uint16_t CArchiveReader::ReadClass(const CArchiveClass& expected)
{
    const std::size_t at = m_position;
    const Tag tag = ReadTag(L"the class record of '" + Widen(expected.name) + L"'");
    if (tag.kind == Tag::Kind::NewClass) {
        const CArchiveClass& found = ReadNewClassRecord(at);
        if (&found != &expected)
            Throw(L"holds the class '" + Widen(found.name) + L"'" + Offset(at) + L", expected '" + Widen(expected.name)
                  + L"'");
        return SchemaOf(found);
    }
    const Entry* entry = tag.kind == Tag::Kind::Class ? FindEntry(tag.index) : nullptr;
    // An object or null tag gives no entry, and an index that names an object has one with object
    // set; both are refused.
    if (entry == nullptr || entry->object != nullptr)
        Throw(L"has the tag " + tag.text + Offset(at) + L", expected the class record of '" + Widen(expected.name)
              + L"'");
    if (entry->archiveClass != &expected)
        Throw(L"refers to the class '" + Widen(entry->archiveClass->name) + L"'" + Offset(at) + L", expected '"
              + Widen(expected.name) + L"'");
    return entry->schema;
}

// A null tag yields null. A new-class or class tag creates an object through the class's factory
// and loads it; a tag naming an object read before is refused here.
std::unique_ptr<CArchivable> CArchiveReader::ReadNewObject(const CArchiveClass& expected)
{
    const std::size_t at = m_position;
    const Tag tag = ReadTag(L"an object of class '" + Widen(expected.name) + L"'");
    if (tag.kind == Tag::Kind::Null)
        return nullptr;
    const CArchiveClass* archiveClass = nullptr;
    if (tag.kind == Tag::Kind::NewClass) {
        archiveClass = &ReadNewClassRecord(at);
    } else if (tag.kind == Tag::Kind::Class) {
        const Entry* entry = FindEntry(tag.index);
        if (entry == nullptr || entry->object != nullptr)
            Throw(L"refers to class number " + std::to_wstring(tag.index) + Offset(at)
                  + L", which names no class read before");
        archiveClass = entry->archiveClass;
    } else {
        Throw(L"refers again to object number " + std::to_wstring(tag.index) + Offset(at) + L", expected a new '"
              + Widen(expected.name) + L"'");
    }
    if (!archiveClass->IsDerivedFrom(expected))
        Throw(L"holds the class '" + Widen(archiveClass->name) + L"'" + Offset(at) + L", expected '"
              + Widen(expected.name) + L"' or a class derived from it");
    if (archiveClass->create == nullptr)
        Throw(L"holds the class '" + Widen(archiveClass->name) + L"'" + Offset(at) + L", which has no objects of its own");
    // Bounds the recursion, because a loaded object may read nested objects through this same
    // reader.
    if (m_depth >= kMaxDepth)
        Throw(L"nests objects deeper than " + std::to_wstring(kMaxDepth) + Offset(at));
    std::unique_ptr<CArchivable> object = archiveClass->create();
    // Registered before Load, so a back reference to this object met while its own fields are read
    // can find it.
    m_entries.push_back({archiveClass, SchemaOf(*archiveClass), object.get()});
    ++m_depth;
    object->Load(*this);
    --m_depth;
    return object;
}

// Accepts only null or an object tag naming an object already read whose class derives from the
// expected one; it returns a pointer the reader does not own.
CArchivable* CArchiveReader::ReadBackReference(const CArchiveClass& expected)
{
    const std::size_t at = m_position;
    const Tag tag = ReadTag(L"a reference to an object of class '" + Widen(expected.name) + L"'");
    if (tag.kind == Tag::Kind::Null)
        return nullptr;
    if (tag.kind != Tag::Kind::Object)
        Throw(L"holds a new object" + Offset(at) + L", expected a reference to a '" + Widen(expected.name)
              + L"' read before");
    const Entry* entry = FindEntry(tag.index);
    if (entry == nullptr || entry->object == nullptr)
        Throw(L"refers to object number " + std::to_wstring(tag.index) + Offset(at)
              + L", which names no object read before");
    if (!entry->archiveClass->IsDerivedFrom(expected))
        Throw(L"refers to an object of class '" + Widen(entry->archiveClass->name) + L"'" + Offset(at) + L", expected '"
              + Widen(expected.name) + L"' or a class derived from it");
    return entry->object;
}
