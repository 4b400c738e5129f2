// The logical parameters of one logger.
#pragma once

#include "app/grids/MyDgParameterGrid.h"
#include "devices/CDeviceLogic.h"

class MyDgDeviceLogic : public MyDgParameterGrid<CDeviceLogic>
{
public:
    // Replaces the rows with copies of the list's parameters, in order.
    template <std::ranges::input_range List>
    void SetDeviceLogicList(const List& list)
    {
        SetRows(list);
    }
    // A copy of the row; std::out_of_range for a row outside the rows.
    CDeviceLogic GetDeviceLogic(std::int32_t row) const { return GetRow(row); }
};
