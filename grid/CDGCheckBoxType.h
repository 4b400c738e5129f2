// The check-box cell type: a box with a tick and a caption from the cell's label.
#pragma once

#include "grid/CDGCellType.h"

// Built into the control at index 2; the cell's number above 0 means ticked. User-interface thread only.
class CDGCheckBoxType : public CDGCellType
{
public:
    CDGCheckBoxType();

    QString GetTypeName() const override;
};
