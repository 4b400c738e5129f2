// CDeviceHistory: a logger's event log as downloaded from its memory, and its decoding into events.
#pragma once

#include "database/CMemFile.h"
#include "devices/DeviceEventDescr.h"
#include "devices/DeviceEventRecord.h"
#include "foundation/CLoggable.h"
#include "foundation/CTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Holds the event-log marker, the downloaded log area (`GetImage`, offset 0 = the area's start address) and what
// Parse decodes from it. Formats by the high nibble of the version byte: 0 and 1, a ring of state records with a
// running record counter; 2, the same ring numbered by slot; 15, a plain array of 8-byte event records.
// Embedded in every exchange task: filled on the exchange tool's worker and read after the worker has ended, so it
// takes no lock. Not copyable.
class CDeviceHistory : public CLoggable
{
public:
    // Where the marker lies in logger memory and how long it is (start, length, version byte).
    static constexpr std::uint32_t kMarkerAddress = 22;
    static constexpr std::size_t kMarkerSize = 9;
    // The ring header at the start of the log area of formats 0, 1 and 2.
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kFixedRecordSize = 8;
    // A record's state part holds at most this many bytes: a bit index is 8 bits wide.
    static constexpr std::size_t kMaxStateBytes = 32;
    // One description for each value of a bit index.
    static constexpr std::size_t kMaxDescriptions = 256;

    CDeviceHistory();
    ~CDeviceHistory() override;

    // Zeroes marker, version and ring headers and empties the image; descriptions and records stay.
    void Clear();

    // The first 9 bytes of `marker`, little-endian: start (4), length (4), version (1). False, with nothing
    // changed, when fewer bytes are given.
    bool DecodeMarker(std::span<const std::uint8_t> marker);
    void SetMarker(std::uint32_t start, std::uint32_t length);
    std::uint32_t GetStart() const { return m_start; }
    std::uint32_t GetLength() const { return m_length; }
    void SetVersion(std::uint8_t version) { m_version = version; }
    std::uint8_t GetVersion() const { return m_version; }
    // The high nibble of the version byte.
    int GetFormat() const { return m_version >> 4; }
    // The bus function that reads the log area: 0x42 when the version's low nibble is 1, else 0x12.
    std::uint8_t GetImageReadFunction() const;

    // The downloaded log area; the read task writes it, Parse reads it.
    CMemFile& GetImage() { return m_image; }

    // Empties the records (for formats 0 to 2 the descriptions too) and decodes the image into them by the format.
    // The ring is read record by record: slots the events do not need may lie past the image. Description fields
    // cut by the image's end keep the bytes inside it, and fields past it are empty; of a longer description area
    // the first kMaxDescriptions are made.
    // False, with the reason logged at error level and kept in GetErrorText, for an unknown format, a ring header
    // that cannot be read (shorter than 16 bytes, no record slot, a time and state part below 4 bytes, a state
    // part above 32 bytes), a first description outside the log area, a record whose time or state part lies
    // past the image, or a fixed record with an undefined event code. Records decoded before the fault stay.
    bool Parse();
    // Why the last Parse failed; empty after a successful one.
    const std::wstring& GetErrorText() const { return m_errorText; }

    // Description `bitIndex`'s name, a blank and its set text (bitValue 1) or clear text (any other value), " " for
    // a description past the image; "<No description in the array>" when the description area holds no such one.
    std::wstring GetEventText(std::uint8_t bitIndex, std::uint8_t bitValue) const;

    // Fields of the current format's ring header; 0 for format 15 or any format without one.
    std::uint32_t GetRecordSize() const;
    std::uint8_t GetNameLength() const;
    std::uint8_t GetTextLength() const;
    std::uint32_t GetDescriptionSize() const;
    // The description area's length divided by the description size; 0 when that size is 0.
    std::uint32_t GetDescriptionCount() const;
    // A packed UTC time of a state record in the current format's bit layout, as a CTime; 0 when it names no
    // valid date and time.
    CTime DecodeTime(std::uint32_t packedTime) const;

    const std::vector<DeviceEventDescr>& GetDescriptions() const { return m_descriptions; }
    const std::vector<DeviceEventRecord>& GetRecords() const { return m_records; }

private:
    struct RingHeader;
    struct StateRecord;

    RingHeader GetHeader() const;
    bool ReadHeader(std::span<const std::uint8_t> image);
    bool ReadDescriptions(std::span<const std::uint8_t> image);
    bool ParseRingA(std::span<const std::uint8_t> image);
    bool ParseRingB(std::span<const std::uint8_t> image);
    bool ParseFixedRecords(std::span<const std::uint8_t> image);
    // False (reported) when the slot's time or state part lies past the image; a cut text keeps what is inside.
    bool ReadStateRecord(std::span<const std::uint8_t> image, std::uint32_t slot, StateRecord& record);
    bool DecodeEvents(std::span<const std::uint8_t> image, std::uint32_t initialSlot, std::uint32_t firstNumber,
        std::uint32_t eventCount, bool numberBySlot);
    bool FixedEventText(std::uint8_t source, std::uint8_t code, std::wstring& text) const;
    void LogProgress(const std::wstring& text);
    bool Fail(const std::wstring& reason);

    std::uint32_t m_start = 0;
    std::uint32_t m_length = 0;
    std::uint8_t m_version = 0;
    // The raw ring header of formats 0, 1 and 2; only the current format's is filled.
    std::array<std::array<std::uint8_t, kHeaderSize>, 3> m_headers{};
    CMemFile m_image{1024};
    std::vector<DeviceEventDescr> m_descriptions;
    std::vector<DeviceEventRecord> m_records;
    std::wstring m_errorText;
};
