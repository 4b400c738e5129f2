// The geometry and record structure of one device's archive.
#pragma once

#include "comm/CArchFieldDescr.h"

#include <cstdint>
#include <vector>

// Where the archive ring lies in the device, how records are made and how often one is written.
// Owned by the bus object for the current download; used by its worker thread only.
class CArchiveDescr
{
public:
    // Where a record keeps its checksum.
    static constexpr std::int32_t kChecksumOfTimeFirst = 0;       // time checksum, then the fields
    static constexpr std::int32_t kChecksumOfTimeAndDataLast = -1; // the fields, then CRC of time and data
    // Bytes of the checksum in every record.
    static constexpr std::uint32_t kChecksumSize = 2;

    virtual ~CArchiveDescr() = default;

    // No fields and every number 0.
    void Reset();

    // Record size from the fields plus the checksum, record count from the memory range. Both become 0
    // when the fields take no bytes, and when a record would not fit the 16-bit record size; the count
    // is 0 when the memory end lies before its start.
    void ComputeGeometry();

    std::uint32_t m_memStart = 0;
    std::uint32_t m_memSize = 0;          // the end of the ring in the device's memory
    std::uint16_t m_period = 0;           // half-seconds
    std::uint16_t m_recordSize = 0;       // bytes, checksum included
    std::uint32_t m_recordCount = 0;
    std::int32_t m_memAreaFlag = 0;       // protocol version 0: read records with 0x42 when set, else 0x12
    std::int32_t m_checksumLayout = kChecksumOfTimeFirst;
    std::vector<CArchFieldDescr> m_fields;    // in record order
};
