// CDeviceLogic: a logical parameter of a logger (a DEVICELOGIC row) bound to the device variable it measures.
#pragma once

#include "database/CDBDevLogicDescr.h"
#include "database/CDBDevVarDescr.h"

// Value class; an unbound parameter has a default variable (ID 0, address -1).
class CDeviceLogic : public CDBDevLogicDescr
{
public:
    CDeviceLogic() = default;
    explicit CDeviceLogic(const CDBDevLogicDescr& row) : CDBDevLogicDescr(row) {}
    CDeviceLogic(const CDeviceLogic&) = default;
    CDeviceLogic& operator=(const CDeviceLogic&) = default;
    ~CDeviceLogic() override = default;

    CDBDevVarDescr GetVariable() const { return m_variable; }
    void SetVariable(const CDBDevVarDescr& variable) { m_variable = variable; }

    // Whether the parameter must be written back: ID, unit, archival flag or display text differ (the text
    // exactly). Device, variable, element index and the bound variable are not compared.
    bool IsDifferent(const CDeviceLogic& other) const;

    CDBDevVarDescr m_variable;
};
