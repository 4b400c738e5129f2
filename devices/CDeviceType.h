// CDeviceType: a device type (a SUPDEVTYPE row) with its variable list and extended information.
#pragma once

#include "database/CDBDevVarDescr.h"
#include "database/CDBDeviceTypeDescr.h"
#include "devices/CDeviceTypeInfo.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

// The row's base holds the DATA blob, read from the database on demand (CdbLoggers::LoadDeviceTypeData) and
// turned into the extended information by ReadTypeInfo. Built on demand by the synchronisation and the
// device-type dialogs and used by one thread at a time.
class CDeviceType : public CDBDeviceTypeDescr
{
public:
    CDeviceType() = default;
    // The row's columns; the blob starts empty.
    explicit CDeviceType(const CDBDeviceTypeDescr& row);
    // The columns (not the blob), a copy of the other's extended information and its variables.
    CDeviceType(const CDeviceType& other);
    CDeviceType& operator=(const CDeviceType&) = delete;
    ~CDeviceType() override;

    // Takes a copy of the other's extended information (none when it has none) in place of this one's and
    // appends copies of its variables, in order, to these.
    void CopyInfoAndVariables(const CDeviceType& other);

    // Replaces the extended information by the one stored in the blob: none when the blob is empty or cannot be
    // read (GetTypeInfoError then says why).
    void ReadTypeInfo();
    // Writes the extended information into the blob in place of its bytes; nothing when there is none.
    void StoreTypeInfo();
    void DeleteTypeInfo();
    // A new default information in place of the old one.
    CDeviceTypeInfo* ResetTypeInfo();
    // Clears each variable ID of the information that names no variable of the type, and marks the
    // information modified when it clears one. Nothing without information.
    void ValidateTypeInfo();

    // A copy of the variable with that DEVVAR ID, or a default variable (ID 0).
    CDBDevVarDescr FindVariableById(std::int32_t id) const;

    // Null until read or created.
    CDeviceTypeInfo* GetTypeInfo() const { return m_typeInfo.get(); }
    // Why the last ReadTypeInfo gave no information; empty when it gave one or the blob was empty.
    const std::wstring& GetTypeInfoError() const { return m_typeInfoError; }

    // The type's DEVVAR rows.
    std::list<CDBDevVarDescr> m_variables;

private:
    std::unique_ptr<CDeviceTypeInfo> m_typeInfo;
    std::wstring m_typeInfoError;
};
