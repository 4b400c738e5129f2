// The document's object for one text label.
#pragma once

#include "database/CDBLabelDescr.h"

class CDevice;

// Made from its LABEL row and owned by the document; its link to a device starts empty. User-interface
// thread only.
class CLabel : public CDBLabelDescr
{
public:
    explicit CLabel(const CDBLabelDescr& row) : CDBLabelDescr(row) {}

    // The logger that carries the label; not owned.
    CDevice* m_deviceLink = nullptr;
};
