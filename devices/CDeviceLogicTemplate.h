// CDeviceLogicTemplate: a logical-parameter template of a device type (a DEVTEMPLATE row) bound to its variable.
#pragma once

#include "database/CDBDevTemplateDescr.h"
#include "database/CDBDevVarDescr.h"

// Value class; seeds the logical parameters of new loggers of its type. An unbound template has a default
// variable (ID 0, address -1).
class CDeviceLogicTemplate : public CDBDevTemplateDescr
{
public:
    CDeviceLogicTemplate() = default;
    explicit CDeviceLogicTemplate(const CDBDevTemplateDescr& row) : CDBDevTemplateDescr(row) {}
    CDeviceLogicTemplate(const CDeviceLogicTemplate&) = default;
    CDeviceLogicTemplate& operator=(const CDeviceLogicTemplate&) = default;
    ~CDeviceLogicTemplate() override = default;

    CDBDevVarDescr GetVariable() const { return m_variable; }
    void SetVariable(const CDBDevVarDescr& variable) { m_variable = variable; }

    // ID, unit, archival flag or display text differ (the text exactly); type, variable, element index and the
    // bound variable are not compared.
    bool IsDifferent(const CDeviceLogicTemplate& other) const;

    CDBDevVarDescr m_variable;
};
