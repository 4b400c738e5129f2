// Checks the checksum of a raw archive record against its time and decodes its field values.
#include "comm/CArchRecordCodec.h"

#include "comm/ArchTime.h"
#include "comm/QBusChecksum.h"

#include <bit>
#include <cmath>

namespace {

constexpr double kMissingValue = -999.0;
constexpr std::uint8_t kFirstDeviceOrderVersion = 4;
constexpr std::uint8_t kTypeUnsigned32 = 4;
constexpr std::uint8_t kTypeSigned32 = 5;
constexpr std::uint8_t kTypeFloat = 6;

// value / 10^divisor * 10^multiplier with one rounding.
double Scale(double value, int divisorExponent, int multiplierExponent)
{
    // One power of ten from the net exponent. Divisor 2 and multiplier 1 give -1, so 1234 becomes
    // 123.4; dividing by 10 rather than multiplying by an inexact 0.1 keeps it to one rounding.
    const int exponent = multiplierExponent - divisorExponent;
    const double factor = std::pow(10.0, std::abs(exponent));
    return exponent < 0 ? value / factor : value * factor;
}

}

CArchRecordCodec::CArchRecordCodec(const CArchiveDescr& descr, std::uint8_t protocolVersion, bool bigEndian)
    : m_descr(descr)
    , m_protocolVersion(protocolVersion)
    , m_bigEndian(bigEndian)
{
}

bool CArchRecordCodec::DeviceOrder() const
{
    // Both conditions are needed; a big-endian device below protocol version 4 keeps the other
    // order.
    return m_bigEndian && m_protocolVersion >= kFirstDeviceOrderVersion;
}

std::uint16_t CArchRecordCodec::StoredChecksum(std::span<const std::uint8_t> bytes) const
{
    // The CRC-16 goes to a little-endian device high byte first, to a big-endian one low byte first.
    return DeviceOrder() ? static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8))
                         : static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

std::uint32_t CArchRecordCodec::ReadUnsigned(std::span<const std::uint8_t> bytes) const
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // In device order the first byte is the most significant: {0x12, 0x34} reads as 0x1234,
        // and otherwise as 0x3412.
        const std::size_t shift = DeviceOrder() ? bytes.size() - 1 - i : i;
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * shift);
    }
    return value;
}

CArchRecordCodec::CheckResult CArchRecordCodec::Check(std::span<const std::uint8_t> record,
                                                      const FBC::Timestamp& time) const
{
    CheckResult result;
    // Computed before the length test, so even a record too short for a checksum reports the
    // expected time checksum.
    result.timeChecksum = ArchTimeChecksum(time, m_descr.m_period);
    if (record.size() < CArchiveDescr::kChecksumSize)
        return result;
    const std::size_t dataEnd = record.size() - CArchiveDescr::kChecksumSize;
    // Both ends are read whatever the layout; the callers decide which pair to compare.
    result.storedHead = StoredChecksum(record.first(CArchiveDescr::kChecksumSize));
    // The CRC starts from the time checksum instead of 0xFFFF, so it covers the time and every
    // byte but the last two, the first two included.
    result.dataChecksum = CalcCRC16(result.timeChecksum, record.first(dataEnd));
    result.storedTail = StoredChecksum(record.subspan(dataEnd));
    return result;
}

CArchRecordCodec::CheckResult CArchRecordCodec::CheckEitherForm(std::span<const std::uint8_t> record,
                                                                const FBC::Timestamp& time) const
{
    CheckResult result = Check(record, time);
    if (record.size() < CArchiveDescr::kChecksumSize)
        return result;
    // When both forms match, the head form is taken.
    if (result.storedHead == result.timeChecksum)
        result.form = Form::Time;
    else if (result.storedTail == result.dataChecksum)
        result.form = Form::TimeAndData;
    return result;
}

CArchRecordCodec::CheckResult CArchRecordCodec::CheckLayoutForm(std::span<const std::uint8_t> record,
                                                                const FBC::Timestamp& time) const
{
    CheckResult result = Check(record, time);
    if (record.size() < CArchiveDescr::kChecksumSize)
        return result;
    // Any layout other than kChecksumOfTimeFirst, not only kChecksumOfTimeAndDataLast, is checked
    // at the tail.
    if (m_descr.m_checksumLayout == CArchiveDescr::kChecksumOfTimeFirst) {
        if (result.storedHead == result.timeChecksum)
            result.form = Form::Time;
    } else if (result.storedTail == result.dataChecksum) {
        result.form = Form::TimeAndData;
    }
    return result;
}

bool CArchRecordCodec::ReadValue(const CArchFieldDescr& field, std::span<const std::uint8_t> bytes,
                                 double& value) const
{
    const std::uint32_t raw = ReadUnsigned(bytes);
    switch (bytes.size()) {
    case 1:
        // A byte is sign-extended unless the kind is unsigned: 0xFF gives 255 for kinds 3 and 4,
        // and -1 for the others.
        value = field.IsUnsignedKind() ? static_cast<double>(raw) : static_cast<double>(static_cast<std::int8_t>(raw));
        return true;
    case 2:
        // Below protocol version 4 a 2-byte value is always signed, even for kinds 3 and 4.
        if (m_protocolVersion >= kFirstDeviceOrderVersion && field.IsUnsignedKind())
            value = raw;
        else
            value = static_cast<std::int16_t>(raw);
        return true;
    // A 4-byte field's element type, not its kind, picks signed, unsigned or float; a float keeps
    // its bit pattern as stored.
    case 4:
        if (field.m_elementType == kTypeUnsigned32)
            value = raw;
        else if (field.m_elementType == kTypeSigned32)
            value = static_cast<std::int32_t>(raw);
        else if (field.m_elementType == kTypeFloat)
            value = std::bit_cast<float>(raw);
        else
            return false;
        return true;
    default:
        return false;
    }
}

std::vector<CArchRecordCodec::FieldValue> CArchRecordCodec::Decode(std::span<const std::uint8_t> record, Form form,
                                                                   std::vector<std::uint32_t>& unsupportedSizes) const
{
    std::vector<FieldValue> values;
    if (form == Form::None || record.size() < CArchiveDescr::kChecksumSize)
        return values;
    // In the time form the checksum comes before the fields, so they start two bytes in; in the
    // time-and-data form they end two bytes before the record does.
    const std::span<const std::uint8_t> data = form == Form::Time
                                                   ? record.subspan(CArchiveDescr::kChecksumSize)
                                                   : record.first(record.size() - CArchiveDescr::kChecksumSize);
    std::size_t offset = 0;
    for (const CArchFieldDescr& field : m_descr.m_fields) {
        const std::uint32_t size = field.GetSize();
        // The offset still moves by an unsupported size, so the fields after it stay on their
        // bytes; a size of 0 from an unknown kind moves nothing.
        if (size != 1 && size != 2 && size != 4) {
            unsupportedSizes.push_back(size);
            offset += size;
            continue;
        }
        // The fields run past the record's end from here on, so no later field is read.
        if (offset + size > data.size())
            break;
        double value = 0.0;
        const bool hasValue = ReadValue(field, data.subspan(offset, size), value);
        offset += size;
        // The offset has already moved, so a skipped value does not shift the next field.
        if (!hasValue || value == kMissingValue)
            continue;
        if (field.IsScaled())
            value = Scale(value, field.m_divisorExponent, field.m_multiplierExponent);
        // Points into m_descr.m_fields, so it is valid only while that vector is left unchanged.
        values.push_back({&field, value});
    }
    return values;
}
