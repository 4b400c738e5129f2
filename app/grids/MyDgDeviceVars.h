// The variables of a device type: display name (editable), internal name, data type, dimension, permissions.
#pragma once

#include "app/grids/MyDgDisplayNameBase.h"
#include "database/CDBDevVarDescr.h"

#include <ranges>
#include <vector>

// Virtual rows drawn from the grid's own array of variables.
class MyDgDeviceVars : public MyDgDisplayNameBase
{
public:
    void OnSetup() override;
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;

    // Replaces the rows with copies of the list's variables, in order.
    template <std::ranges::input_range List>
    void SetVariableList(const List& list)
    {
        m_rows.assign(std::ranges::begin(list), std::ranges::end(list));
        ListReplaced(m_rows.size());
    }
    // A copy of the row; std::out_of_range for a row outside the rows.
    CDBDevVarDescr GetVariable(std::int32_t row) const;

protected:
    std::size_t RowCount() const override { return m_rows.size(); }
    std::wstring DisplayNameOf(std::size_t row) const override { return m_rows[row].m_showText; }
    void ChangeDisplayName(std::int32_t row, const std::wstring& name) override;

private:
    std::vector<CDBDevVarDescr> m_rows;
};
