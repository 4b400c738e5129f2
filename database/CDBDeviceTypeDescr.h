// CDBDeviceTypeDescr: one row of SUPDEVTYPE, a supported device type, with its DATA blob.
#pragma once

#include "database/CBinaryData.h"

#include <cstdint>
#include <string>

// Value class whose base holds the DATA blob. A device type of the device domain derives from it.
// Copy construction copies the columns but not the blob, which starts empty; assignment copies the blob too.
class CDBDeviceTypeDescr : public CBinaryData
{
public:
    CDBDeviceTypeDescr() = default;
    // The blob starts empty.
    CDBDeviceTypeDescr(std::int32_t id, std::int32_t protocolVers, const std::wstring& devName,
        const std::wstring& devVers, std::int32_t hasVars, std::int32_t hasTemplate);
    CDBDeviceTypeDescr(const CDBDeviceTypeDescr& other);
    CDBDeviceTypeDescr& operator=(const CDBDeviceTypeDescr& other);
    ~CDBDeviceTypeDescr() override = default;

    std::wstring GetName() const { return m_devName; }
    std::wstring GetVersion() const { return m_devVers; }

    std::int32_t m_id = 0;           // ID
    std::int32_t m_protocolVers = 0; // PROTOCOL_VERS
    std::wstring m_devName;          // DEV_NAME
    std::wstring m_devVers;          // DEV_VERS
    std::int32_t m_hasVars = 0;      // HAS_VARS
    std::int32_t m_hasTemplate = 0;  // HAS_TEMPLATE
};
