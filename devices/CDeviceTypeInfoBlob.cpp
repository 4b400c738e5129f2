// CDeviceTypeInfoBlob: the stored form of CDeviceTypeInfo.
#include "devices/CDeviceTypeInfoBlob.h"

#include "foundation/CharacterSetConvertTool.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kNameLength = sizeof CDeviceTypeInfoBlob::kClassName - 1;

void PutU16(std::vector<std::uint8_t>& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutI32(std::vector<std::uint8_t>& bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
}

std::wstring Hex4(unsigned value)
{
    wchar_t text[8];
    std::swprintf(text, 8, L"0x%04X", value & 0xFFFFu);
    return text;
}

// Reads fields in order; the first read that would pass the end records what it needed and fails.
class BlobReader
{
public:
    explicit BlobReader(std::span<const std::uint8_t> blob) : m_blob(blob) {}

    bool Take(std::size_t count, const wchar_t* what, std::span<const std::uint8_t>& bytes, std::wstring& error)
    {
        if (m_blob.size() - m_position < count) {
            error = L"Device-type blob of " + std::to_wstring(m_blob.size()) + L" bytes ends inside " + what
                    + L" at offset " + std::to_wstring(m_position) + L", which needs " + std::to_wstring(count)
                    + L" bytes";
            return false;
        }
        bytes = m_blob.subspan(m_position, count);
        m_position += count;
        return true;
    }

    bool U16(const wchar_t* what, std::uint16_t& value, std::wstring& error)
    {
        std::span<const std::uint8_t> bytes;
        if (!Take(2, what, bytes, error))
            return false;
        value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
        return true;
    }

    bool I32(const wchar_t* what, std::int32_t& value, std::wstring& error)
    {
        std::span<const std::uint8_t> bytes;
        if (!Take(4, what, bytes, error))
            return false;
        const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
                                   | static_cast<std::uint32_t>(bytes[2]) << 16
                                   | static_cast<std::uint32_t>(bytes[3]) << 24;
        value = static_cast<std::int32_t>(bits);
        return true;
    }

    std::size_t Position() const { return m_position; }

private:
    std::span<const std::uint8_t> m_blob;
    std::size_t m_position = 0;
};

}

std::vector<std::uint8_t> CDeviceTypeInfoBlob::Write(const CDeviceTypeInfo& info)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kSize);
    PutU16(bytes, kNewClassTag);
    PutU16(bytes, kSchema);
    PutU16(bytes, static_cast<std::uint16_t>(kNameLength));
    bytes.insert(bytes.end(), kClassName, kClassName + kNameLength);
    // The object's own serialisation names its class again, by reference to class 1 of the stream.
    PutU16(bytes, kClassReference);
    PutI32(bytes, info.m_labelVariableId);
    PutI32(bytes, info.m_dateTimeVariableId);
    PutI32(bytes, info.m_timeZoneVariableId);
    PutI32(bytes, info.m_dstVariableId);
    PutI32(bytes, info.m_timeZoneSupported);
    PutI32(bytes, info.m_dateTime6ByteSupported);
    bytes.push_back(info.m_unitSet);
    return bytes;
}

bool CDeviceTypeInfoBlob::Read(std::span<const std::uint8_t> blob, CDeviceTypeInfo& info, std::wstring& error)
{
    if (blob.empty()) {
        error = L"Device-type blob is empty, expected a stored CDeviceTypeInfo";
        return false;
    }
    BlobReader reader(blob);
    std::uint16_t tag = 0;
    if (!reader.U16(L"the class tag", tag, error))
        return false;
    if (tag != kNewClassTag) {
        error = L"Device-type blob starts with the tag " + Hex4(tag) + L", expected the new-class tag "
                + Hex4(kNewClassTag);
        return false;
    }
    std::uint16_t schema = 0;
    std::uint16_t nameLength = 0;
    std::span<const std::uint8_t> name;
    if (!reader.U16(L"the schema", schema, error) || !reader.U16(L"the class name's length", nameLength, error)
        || !reader.Take(nameLength, L"the class name", name, error))
        return false;
    if (name.size() != kNameLength || std::memcmp(name.data(), kClassName, kNameLength) != 0) {
        const std::string found(name.begin(), name.end());
        error = L"Device-type blob holds the class '" + CharacterSetConvertTool::ToWide(found) + L"', expected '"
                + CharacterSetConvertTool::ToWide(kClassName) + L"'";
        return false;
    }
    if (schema > kSchema) {
        error = L"Device-type blob has the schema " + std::to_wstring(schema) + L", expected "
                + std::to_wstring(kSchema) + L" or below";
        return false;
    }
    std::uint16_t reference = 0;
    if (!reader.U16(L"the class reference", reference, error))
        return false;
    if (reference != kClassReference) {
        error = L"Device-type blob has the class reference " + Hex4(reference) + L", expected "
                + Hex4(kClassReference);
        return false;
    }

    CDeviceTypeInfo read;
    std::int32_t unused = 0;
    if (!reader.I32(L"the label variable", read.m_labelVariableId, error)
        || (schema == 1 && !reader.I32(L"the unused value of schema 1", unused, error))
        || !reader.I32(L"the date-time variable", read.m_dateTimeVariableId, error)
        || !reader.I32(L"the time-zone variable", read.m_timeZoneVariableId, error)
        || !reader.I32(L"the daylight-saving variable", read.m_dstVariableId, error)
        || !reader.I32(L"the time-zone flag", read.m_timeZoneSupported, error)
        || !reader.I32(L"the 6-byte time flag", read.m_dateTime6ByteSupported, error))
        return false;
    if (schema == kSchema) {
        std::span<const std::uint8_t> unitSet;
        if (!reader.Take(1, L"the unit set", unitSet, error))
            return false;
        read.m_unitSet = unitSet[0];
    }
    if (reader.Position() != blob.size()) {
        error = L"Device-type blob of " + std::to_wstring(blob.size())
                + L" bytes goes on after its fields, which end at " + std::to_wstring(reader.Position())
                + L" bytes for schema " + std::to_wstring(schema);
        return false;
    }
    read.m_modified = 0;
    info = read;
    return true;
}
