// CArchiveClass and CArchivable: classes and objects that an object stream can store and load.
#pragma once

#include <cstdint>
#include <memory>

class CArchivable;
class CArchiveReader;
class CArchiveWriter;

// The stored identity of a class: its name, the schema it writes, its base class (null for a root) and, for a
// class the reader may create, its factory. One static instance per class.
struct CArchiveClass
{
    const char* name;
    std::uint16_t schema;
    const CArchiveClass* base;
    std::unique_ptr<CArchivable> (*create)();

    // True for this class and every class derived from `other`.
    bool IsDerivedFrom(const CArchiveClass& other) const
    {
        for (const CArchiveClass* c = this; c != nullptr; c = c->base)
            if (c == &other)
                return true;
        return false;
    }
};

// An object that CArchiveWriter::WriteObject and CArchiveReader::ReadOwnedObject handle. Store and Load
// first store or load their base class, then their own class record and fields.
class CArchivable
{
public:
    virtual ~CArchivable() = default;

    virtual const CArchiveClass& GetArchiveClass() const = 0;
    // May tidy the object before writing it.
    virtual void Store(CArchiveWriter& archive) = 0;
    // Throws CArchiveException; the object is then only fit to be destroyed.
    virtual void Load(CArchiveReader& archive) = 0;
};
