// Checks the checksum of a raw archive record against its time and decodes its field values.
#pragma once

#include "comm/CArchiveDescr.h"
#include "dbclient/values/FBCTimestamp.h"

#include <cstdint>
#include <span>
#include <vector>

// Works on the records of one device: its archive geometry, protocol version and byte order. Multi-byte
// values (and the stored checksum) are in the device's order only on a big-endian device of protocol
// version 4; every other device keeps values least significant byte first and the checksum most
// significant byte first. Holds a reference to the geometry, which must outlive it; no state of its own.
class CArchRecordCodec
{
public:
    // The checksum form a record matched.
    enum class Form { None, Time, TimeAndData };

    // What a check found; the expected and stored words are kept for the trace.
    struct CheckResult {
        Form form = Form::None;
        std::uint16_t timeChecksum = 0;    // expected at the record's start
        std::uint16_t storedHead = 0;
        std::uint16_t dataChecksum = 0;    // expected at the record's end
        std::uint16_t storedTail = 0;
        bool IsGood() const { return form != Form::None; }
    };

    // One value decoded from a record.
    struct FieldValue {
        const CArchFieldDescr* field = nullptr;
        double value = 0.0;
    };

    CArchRecordCodec(const CArchiveDescr& descr, std::uint8_t protocolVersion, bool bigEndian);

    // Protocol versions 0-3: good when the first two bytes are the time checksum, or else when the
    // last two are the CRC-16 of the data continued from the time checksum. A record shorter than a
    // checksum is bad.
    CheckResult CheckEitherForm(std::span<const std::uint8_t> record, const FBC::Timestamp& time) const;

    // Protocol version 4: only the form the geometry's checksum layout names is checked.
    CheckResult CheckLayoutForm(std::span<const std::uint8_t> record, const FBC::Timestamp& time) const;

    // The values of a good record's fields, in field order. A field gives no value when it carries the
    // missing-value marker -999 (tested before scaling), when a 4-byte field has an element type other
    // than 4, 5 or 6, or when the record ends before the field does (so do the fields after it). A field
    // whose size is unsupported gives none either; its size is appended to `unsupportedSizes`.
    std::vector<FieldValue> Decode(std::span<const std::uint8_t> record, Form form,
                                   std::vector<std::uint32_t>& unsupportedSizes) const;

private:
    bool DeviceOrder() const;
    std::uint16_t StoredChecksum(std::span<const std::uint8_t> bytes) const;
    std::uint32_t ReadUnsigned(std::span<const std::uint8_t> bytes) const;
    CheckResult Check(std::span<const std::uint8_t> record, const FBC::Timestamp& time) const;
    bool ReadValue(const CArchFieldDescr& field, std::span<const std::uint8_t> bytes, double& value) const;

    const CArchiveDescr& m_descr;
    std::uint8_t m_protocolVersion;
    bool m_bigEndian;
};
