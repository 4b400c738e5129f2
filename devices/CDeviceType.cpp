// CDeviceType: a device type with its variables and extended information.
#include "devices/CDeviceType.h"

#include "devices/CDeviceTypeInfoBlob.h"

#include <algorithm>
#include <vector>

// Only the row is copied; type information and variables start empty.
CDeviceType::CDeviceType(const CDBDeviceTypeDescr& row) : CDBDeviceTypeDescr(row) {}

CDeviceType::CDeviceType(const CDeviceType& other) : CDBDeviceTypeDescr(other)
{
    CopyInfoAndVariables(other);
}

CDeviceType::~CDeviceType() = default;

// Deep-copies the information into its own object and appends the variables, so the copy
// constructor's empty list ends up equal to the other's.
void CDeviceType::CopyInfoAndVariables(const CDeviceType& other)
{
    m_typeInfo = other.m_typeInfo ? std::make_unique<CDeviceTypeInfo>(*other.m_typeInfo) : nullptr;
    m_variables.insert(m_variables.end(), other.m_variables.begin(), other.m_variables.end());
}

// Both the information and the error are cleared first, so an empty blob leaves neither; a short
// read or a failed parse leaves no information, with the error text set.
void CDeviceType::ReadTypeInfo()
{
    m_typeInfo.reset();
    m_typeInfoError.clear();
    CMemFile& file = GetMemFile();
    const std::uint64_t length = file.GetLength();
    if (length == 0)
        return;
    std::vector<std::uint8_t> blob(static_cast<std::size_t>(length));
    file.SeekToBegin();
    if (file.Read(blob.data(), blob.size()) != static_cast<std::int64_t>(blob.size())) {
        m_typeInfoError = L"Device-type blob of " + std::to_wstring(length) + L" bytes could not be read";
        return;
    }
    auto info = std::make_unique<CDeviceTypeInfo>();
    if (CDeviceTypeInfoBlob::Read(blob, *info, m_typeInfoError))
        m_typeInfo = std::move(info);
}

// Without information the stored bytes stay as they were; truncating first keeps a shorter blob
// from leaving old bytes behind.
void CDeviceType::StoreTypeInfo()
{
    if (!m_typeInfo)
        return;
    const std::vector<std::uint8_t> blob = CDeviceTypeInfoBlob::Write(*m_typeInfo);
    CMemFile& file = GetMemFile();
    file.SetLength(0);
    file.Write(blob.data(), blob.size());
}

void CDeviceType::DeleteTypeInfo()
{
    m_typeInfo.reset();
}

CDeviceTypeInfo* CDeviceType::ResetTypeInfo()
{
    m_typeInfo = std::make_unique<CDeviceTypeInfo>();
    return m_typeInfo.get();
}

// For example, a date/time id of 42 that is not in m_variables becomes 0 and marks the information
// modified, so SyncTypeInfo writes it back.
void CDeviceType::ValidateTypeInfo()
{
    if (!m_typeInfo)
        return;
    for (std::int32_t* id : {&m_typeInfo->m_labelVariableId, &m_typeInfo->m_dateTimeVariableId,
             &m_typeInfo->m_timeZoneVariableId, &m_typeInfo->m_dstVariableId}) {
        if (*id != 0 && FindVariableById(*id).m_id == 0) {
            *id = 0;
            m_typeInfo->m_modified = 1;
        }
    }
}

// A default row (ID 0) when the id is not found.
CDBDevVarDescr CDeviceType::FindVariableById(std::int32_t id) const
{
    const auto found = std::find_if(m_variables.begin(), m_variables.end(),
        [id](const CDBDevVarDescr& variable) { return variable.m_id == id; });
    return found != m_variables.end() ? *found : CDBDevVarDescr{};
}
