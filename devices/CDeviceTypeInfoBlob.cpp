// CDeviceTypeInfoBlob: the stored form of CDeviceTypeInfo.
#include "devices/CDeviceTypeInfoBlob.h"

#include "foundation/CArchiveException.h"
#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "foundation/CharacterSetConvertTool.h"

#include <cstdio>
#include <cstring>

namespace {

// The class name's length without the literal's terminating null, so a stored name matches only
// with no trailing zero byte.
constexpr std::size_t kNameLength = sizeof CDeviceTypeInfoBlob::kClassName - 1;
// Describes the class to the writer under its name and schema 3; the same description is passed to
// both BeginObject and WriteClass in Write.
const CArchiveClass kArchiveClass = {CDeviceTypeInfoBlob::kClassName, CDeviceTypeInfoBlob::kSchema, nullptr, nullptr};

// Gives the low 16 bits as 0x and four uppercase hex digits, for example 0x8001 gives "0x8001";
// the 8-character buffer holds those six characters and the terminator.
std::wstring Hex4(unsigned value)
{
    wchar_t text[8];
    std::swprintf(text, 8, L"0x%04X", value & 0xFFFFu);
    return text;
}

// The checks of a stored CDeviceTypeInfo; throws CArchiveException.
CDeviceTypeInfo ReadInfo(CArchiveReader& reader)
{
    // Fields are read in stream order, and each read passes a label naming the field for the
    // reader's error text.
    const std::uint16_t tag = reader.ReadU16(L"the class tag");
    if (tag != CDeviceTypeInfoBlob::kNewClassTag)
        reader.Throw(L"starts with the tag " + Hex4(tag) + L", expected the new-class tag "
                     + Hex4(CDeviceTypeInfoBlob::kNewClassTag));
    const std::uint16_t schema = reader.ReadU16(L"the schema");
    const std::uint16_t nameLength = reader.ReadU16(L"the class name's length");
    const std::span<const std::uint8_t> name = reader.Take(nameLength, L"the class name");
    // The length is compared first, so memcmp never runs over a name shorter than the expected
    // one.
    if (name.size() != kNameLength || std::memcmp(name.data(), CDeviceTypeInfoBlob::kClassName, kNameLength) != 0) {
        const std::string found(name.begin(), name.end());
        reader.Throw(L"holds the class '" + CharacterSetConvertTool::ToWide(found) + L"', expected '"
                     + CharacterSetConvertTool::ToWide(CDeviceTypeInfoBlob::kClassName) + L"'");
    }
    // The schema is read before the name but checked after it, so a blob of another class is
    // reported as such before its schema is judged.
    if (schema > CDeviceTypeInfoBlob::kSchema)
        reader.Throw(L"has the schema " + std::to_wstring(schema) + L", expected "
                     + std::to_wstring(CDeviceTypeInfoBlob::kSchema) + L" or below");
    const std::uint16_t reference = reader.ReadU16(L"the class reference");
    if (reference != CDeviceTypeInfoBlob::kClassReference)
        reader.Throw(L"has the class reference " + Hex4(reference) + L", expected "
                     + Hex4(CDeviceTypeInfoBlob::kClassReference));

    CDeviceTypeInfo read;
    read.m_labelVariableId = reader.ReadI32(L"the label variable");
    // Schema 1 holds an extra 32-bit value after the label variable; it is read and dropped so
    // that the following fields are taken from the right offsets.
    if (schema == 1)
        reader.ReadI32(L"the unused value of schema 1");
    read.m_dateTimeVariableId = reader.ReadI32(L"the date-time variable");
    read.m_timeZoneVariableId = reader.ReadI32(L"the time-zone variable");
    read.m_dstVariableId = reader.ReadI32(L"the daylight-saving variable");
    read.m_timeZoneSupported = reader.ReadI32(L"the time-zone flag");
    read.m_dateTime6ByteSupported = reader.ReadI32(L"the 6-byte time flag");
    // Only schema 3 holds the unit byte; older schemas leave m_unitSet at its default 0.
    if (schema == CDeviceTypeInfoBlob::kSchema)
        read.m_unitSet = reader.ReadU8(L"the unit set");
    // A worked size: the header is 2+2+2+15+2 = 23 bytes and the six 32-bit fields bring it to 47,
    // so schema 3 ends at 48; a 48-byte blob marked schema 2 ends its fields at 47 and is rejected
    // here.
    if (reader.GetPosition() != reader.GetSize())
        reader.Throw(L"of " + std::to_wstring(reader.GetSize()) + L" bytes goes on after its fields, which end at "
                     + std::to_wstring(reader.GetPosition()) + L" bytes for schema " + std::to_wstring(schema));
    // What was just read matches the stored form, so the information starts unmodified.
    read.m_modified = 0;
    return read;
}

}

std::vector<std::uint8_t> CDeviceTypeInfoBlob::Write(const CDeviceTypeInfo& info)
{
    CArchiveWriter writer;
    writer.BeginObject(kArchiveClass, &info);
    // The object's own serialisation names its class again, by reference to class 1 of the stream.
    writer.WriteClass(kArchiveClass);
    // Fields go out in the order ReadInfo reads them for schema 3; m_modified is not written.
    writer.WriteI32(info.m_labelVariableId);
    writer.WriteI32(info.m_dateTimeVariableId);
    writer.WriteI32(info.m_timeZoneVariableId);
    writer.WriteI32(info.m_dstVariableId);
    writer.WriteI32(info.m_timeZoneSupported);
    writer.WriteI32(info.m_dateTime6ByteSupported);
    writer.WriteU8(info.m_unitSet);
    return writer.GetBytes();
}

bool CDeviceTypeInfoBlob::Read(std::span<const std::uint8_t> blob, CDeviceTypeInfo& info, std::wstring& error)
{
    // Checked before a reader is made, so an empty blob gets its own message.
    if (blob.empty()) {
        error = L"Device-type blob is empty, expected a stored CDeviceTypeInfo";
        return false;
    }
    CArchiveReader reader(blob, L"Device-type blob");
    // ReadInfo fills a local object, so `info` is assigned only after every check has passed; a
    // thrown CArchiveException leaves it untouched.
    try {
        info = ReadInfo(reader);
    } catch (const CArchiveException& e) {
        error = e.GetErrorMessage();
        return false;
    }
    return true;
}
