// The SUPDEVTYPE row.
#include "database/CDBDeviceTypeDescr.h"

// The CBinaryData base is made by its default constructor, so DATA holds no bytes and the buffer
// size is 256.
CDBDeviceTypeDescr::CDBDeviceTypeDescr(std::int32_t id, std::int32_t protocolVers, const std::wstring& devName,
    const std::wstring& devVers, std::int32_t hasVars, std::int32_t hasTemplate)
    : m_id(id), m_protocolVers(protocolVers), m_devName(devName), m_devVers(devVers), m_hasVars(hasVars),
      m_hasTemplate(hasTemplate)
{
}

// The base is a fresh holder: a copy made this way carries no DATA bytes.
CDBDeviceTypeDescr::CDBDeviceTypeDescr(const CDBDeviceTypeDescr& other)
    : CBinaryData(), m_id(other.m_id), m_protocolVers(other.m_protocolVers), m_devName(other.m_devName),
      m_devVers(other.m_devVers), m_hasVars(other.m_hasVars), m_hasTemplate(other.m_hasTemplate)
{
}

CDBDeviceTypeDescr& CDBDeviceTypeDescr::operator=(const CDBDeviceTypeDescr& other)
{
    // Self-assignment returns at once; the base assignment makes the same check itself.
    if (this == &other)
        return *this;
    // The base goes first and copies the blob's column name, buffer size and bytes; without it
    // this object would keep its old blob.
    CBinaryData::operator=(other);
    m_id = other.m_id;
    m_protocolVers = other.m_protocolVers;
    m_devName = other.m_devName;
    m_devVers = other.m_devVers;
    m_hasVars = other.m_hasVars;
    m_hasTemplate = other.m_hasTemplate;
    return *this;
}
