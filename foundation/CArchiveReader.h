// CArchiveReader: the framework's object stream, read.
#pragma once

#include "foundation/CArchiveClass.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Reads what CArchiveWriter writes, from a byte span it never reads past. Every failure throws a
// CArchiveException whose text begins with the stream's subject ("Report archive") and names the offset and
// what was expected: a field cut short, a class where another is expected, an unknown class, a newer schema
// than the class writes, a class recorded twice, a reference to a number not yet read, nesting deeper than
// kMaxDepth objects. Nothing is allocated for a length before that many bytes are there. After a failure the
// reader and the objects it made are only fit to be destroyed. One thread at a time.
class CArchiveReader
{
public:
    static constexpr int kMaxDepth = 16;

    // `bytes` are not copied and must outlive the reader; `classes` are the classes the stream may create
    // objects of, found by name.
    CArchiveReader(std::span<const std::uint8_t> bytes, std::wstring subject,
                   std::vector<const CArchiveClass*> classes = {});

    // `what` names the field in an error text ("the paper size").
    std::uint8_t ReadU8(const std::wstring& what);
    bool ReadBool(const std::wstring& what) { return ReadU8(what) != 0; }
    std::uint16_t ReadU16(const std::wstring& what);
    std::int32_t ReadI32(const std::wstring& what);
    std::uint32_t ReadU32(const std::wstring& what);
    std::pair<std::int32_t, std::int32_t> ReadPair(const std::wstring& what);
    std::uint32_t ReadCount(const std::wstring& what);
    // Wide strings only; unpaired surrogates become U+FFFD.
    std::wstring ReadString(const std::wstring& what);
    std::span<const std::uint8_t> Take(std::size_t count, const std::wstring& what);

    // The class record an object's own class writes before its fields: exactly `expected`, new or by
    // reference. Returns the schema the stream holds for it.
    std::uint16_t ReadClass(const CArchiveClass& expected);

    // An object that the caller will own: null or a new object of `expected` or a class derived from it.
    template <typename T>
    std::unique_ptr<T> ReadOwnedObject(const CArchiveClass& expected)
    {
        std::unique_ptr<CArchivable> object = ReadNewObject(expected);
        if (object == nullptr)
            return nullptr;
        T* typed = dynamic_cast<T*>(object.get());
        if (typed == nullptr)
            Throw(L"made an object of class '" + Widen(object->GetArchiveClass().name) + L"' that is no '"
                  + Widen(expected.name) + L"'");
        object.release();
        return std::unique_ptr<T>(typed);
    }

    // An object read before (a back reference) or null; a new object here is refused.
    template <typename T>
    T* ReadObjectReference(const CArchiveClass& expected)
    {
        CArchivable* object = ReadBackReference(expected);
        if (object == nullptr)
            return nullptr;
        T* typed = dynamic_cast<T*>(object);
        if (typed == nullptr)
            Throw(L"refers to an object of class '" + Widen(object->GetArchiveClass().name) + L"' that is no '"
                  + Widen(expected.name) + L"'");
        return typed;
    }

    std::size_t GetPosition() const { return m_position; }
    std::size_t GetSize() const { return m_bytes.size(); }
    // Throws CArchiveException with "<subject> <text>".
    [[noreturn]] void Throw(const std::wstring& text) const;

    static std::wstring Widen(const char* text);

private:
    struct Entry
    {
        const CArchiveClass* archiveClass = nullptr;
        std::uint16_t schema = 0;
        // Null for a class entry.
        CArchivable* object = nullptr;
    };

    // A tag: null, a new class record, or a class or an object by its number.
    struct Tag
    {
        enum class Kind { Null, NewClass, Class, Object };
        Kind kind = Kind::Null;
        std::uint32_t index = 0;
        // The tag's bytes as hexadecimal numbers, for error texts.
        std::wstring text;
    };

    // Takes the 32-bit number after the escape 0x7FFF, a class's with its top bit set.
    Tag ReadTag(const std::wstring& what);
    // Reads the record after a new-class tag found at `at` and numbers the class.
    const CArchiveClass& ReadNewClassRecord(std::size_t at);
    std::unique_ptr<CArchivable> ReadNewObject(const CArchiveClass& expected);
    CArchivable* ReadBackReference(const CArchiveClass& expected);
    const Entry* FindEntry(std::uint32_t index) const;
    std::uint16_t SchemaOf(const CArchiveClass& archiveClass) const;

    std::span<const std::uint8_t> m_bytes;
    std::wstring m_subject;
    std::vector<const CArchiveClass*> m_classes;
    std::size_t m_position = 0;
    // Numbered entries from 1; index 0 stands for null.
    std::vector<Entry> m_entries;
    // The schema of each class recorded so far.
    std::map<const CArchiveClass*, std::uint16_t> m_schemas;
    int m_depth = 0;
};
