// The template of logical parameters of a device type.
#pragma once

#include "app/grids/MyDgParameterGrid.h"
#include "devices/CDeviceLogicTemplate.h"

class MyDgDeviceTemplate : public MyDgParameterGrid<CDeviceLogicTemplate>
{
public:
    // Replaces the rows with copies of the list's templates, in order.
    template <std::ranges::input_range List>
    void SetTemplateList(const List& list)
    {
        SetRows(list);
    }
    // A copy of the row; std::out_of_range for a row outside the rows.
    CDeviceLogicTemplate GetTemplate(std::int32_t row) const { return GetRow(row); }
};
