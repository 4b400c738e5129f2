// One decoded archive value.
#pragma once

#include "dbclient/values/FBCTimestamp.h"

#include <cstdint>
#include <string>

// A value of one field of one archive record, as the download hands it to the archive-save worker.
// Copied by value between threads.
class CoDevArchRecord
{
public:
    CoDevArchRecord() = default;
    CoDevArchRecord(const CoDevArchRecord&) = default;
    CoDevArchRecord(CoDevArchRecord&&) = default;
    CoDevArchRecord& operator=(const CoDevArchRecord&) = default;
    CoDevArchRecord& operator=(CoDevArchRecord&&) = default;
    virtual ~CoDevArchRecord() = default;

    FBC::Timestamp GetTimestamp() const { return m_timestamp; }

    double m_value = 0.0;
    // The field's variable address (protocol versions 0-3) or variable index (version 4).
    std::uint32_t m_address = 0;
    FBC::Timestamp m_timestamp;
    // The device-map variable of the value, code page 1251; empty when unknown.
    std::string m_name;
    // Element position within the variable, or the field's channel on protocol version 4.
    std::uint8_t m_channel = 0;
};
