// The measurement archive of an emulated logger: a ring of records made as the logger makes them.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

// One measurement field of an emulated record.
struct CEmuArchField {
    std::int8_t kind = 2;
    std::uint8_t bits = 0;              // kinds 3 and 4: more than 8 takes 2 bytes
    std::uint8_t elementType = 3;       // of a 4-byte field: 4 unsigned, 5 signed, 6 float
    std::uint32_t address = 0;          // variable sampled (protocol versions 0-3)
    std::uint16_t index = 0;            // variable sampled (protocol version 4)
    std::uint8_t channel = 0;           // protocol version 4
    std::uint8_t divisorExponent = 0;   // 0..15
    std::int8_t multiplierExponent = 0; // -8..7

    // Bytes in a record; 0 for a kind no record carries.
    std::size_t Size() const;
    // Whether the raw value is read back unsigned: 1-byte fields of kinds 3 and 4, and 4-byte fields of
    // element type 4. 2-byte fields are signed on protocol versions 0 to 3.
    bool IsUnsigned() const;
};

// Record numbers count periods from 1 January 2000 00:00:00 UTC; the ring keeps the newest `capacity`
// records of those written, record r in slot r mod capacity. A slot never written holds 0xFF bytes.
// The test gives the raw values (before any scaling); a record's checksum binds its values to its time.
// Plain data for one thread (the emulator's lock guards it inside a device).
class CEmuArchive
{
public:
    enum class Layout {
        TimeFirst,          // CRC-16 of the time, then the fields
        TimeAndDataLast,    // the fields, then the CRC-16 continued from the time's over them
    };
    // The raw value of field `field` of record `record`: an integer (a 4-byte float field takes it as
    // a float).
    using ValueSource = std::function<double(std::uint32_t record, std::size_t field)>;

    static constexpr std::uint16_t kDay2000 = 36526;    // 1 January 2000 on the OLE day scale
    static constexpr std::uint32_t kHalfSecondsPerDay = 172800;

    CEmuArchive(std::vector<CEmuArchField> fields, std::uint16_t periodHalfSeconds, std::uint32_t capacity,
                Layout layout);

    const std::vector<CEmuArchField>& Fields() const { return m_fields; }
    std::uint16_t Period() const { return m_period; }
    std::uint32_t Capacity() const { return m_capacity; }
    Layout GetLayout() const { return m_layout; }
    // Fields plus the 2 checksum bytes.
    std::size_t RecordSize() const;

    // Big-endian device of protocol version 4: values most significant byte first, checksum least
    // significant byte first. Otherwise values little-endian and checksum most significant byte first.
    void SetDeviceOrder(bool deviceOrder) { m_deviceOrder = deviceOrder; }
    void SetValueSource(ValueSource source) { m_values = std::move(source); }

    // Writes records first..last; with more than the ring holds, the oldest are overwritten.
    void Write(std::uint32_t first, std::uint32_t last);
    bool IsEmpty() const { return m_empty; }
    std::uint32_t Oldest() const { return m_oldest; }
    std::uint32_t Newest() const { return m_newest; }
    bool Holds(std::uint32_t record) const;

    // The record is stored with an inverted checksum, so that neither checksum form matches.
    void Corrupt(std::uint32_t record) { m_corrupt.insert(record); }

    // The bytes of a held record, or of the slot's current content for any other number.
    std::vector<std::uint8_t> Record(std::uint32_t record) const;
    std::vector<std::uint8_t> Slot(std::uint32_t slot) const;

    // The raw value of a field, as the value source gives it (the default gives small numbers that
    // differ between records and fields, never -999).
    double RawValue(std::uint32_t record, std::size_t field) const;

    // Time of a record: OLE day and half-seconds within the day, UTC.
    void TimeOf(std::uint32_t record, std::uint16_t& day, std::uint32_t& halfSeconds) const;
    // The first record number at or after a time (before 2000: record 0).
    std::uint32_t RecordAtOrAfter(std::uint16_t day, std::uint32_t halfSeconds) const;
    // CRC-16 over the low bytes of ten-thousandths, seconds, minutes, hours, day, month and year - 2000.
    std::uint16_t TimeChecksum(std::uint32_t record) const;

private:
    void PutValue(std::vector<std::uint8_t>& out, const CEmuArchField& field, double value) const;
    void PutChecksum(std::vector<std::uint8_t>& out, std::uint16_t checksum) const;

    std::vector<CEmuArchField> m_fields;
    std::uint16_t m_period;
    std::uint32_t m_capacity;
    Layout m_layout;
    bool m_deviceOrder = false;
    ValueSource m_values;
    bool m_empty = true;
    std::uint32_t m_oldest = 0;
    std::uint32_t m_newest = 0;
    std::set<std::uint32_t> m_corrupt;
};
