// The drop-list cell type: a text cell with a drop-down list of choices.
#pragma once

#include "grid/CDGCellType.h"

// Built into the control at index 1. Keeps the open cell of its one open list. User-interface thread only.
class CDGDropListType : public CDGCellType
{
public:
    CDGDropListType();

    QString GetTypeName() const override;
};
