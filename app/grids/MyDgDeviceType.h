// The supported device types: internal name, firmware version, and whether variables and a template exist.
#pragma once

#include "app/grids/MyDgCatalogueBase.h"
#include "database/CDBDeviceTypeDescr.h"

#include <ranges>
#include <deque>

// Virtual rows drawn from the grid's own array of device types, each with its DATA bytes. Starts no editing.
// The right-click menu of a data row passes its commands to the host with the row; deleting asks the host first.
class MyDgDeviceType : public MyDgCatalogueBase
{
public:
    static constexpr unsigned kIdDeleteDeviceType = 1000;
    static constexpr unsigned kIdEditVariables = 1001;
    static constexpr unsigned kIdEditTemplate = 1002;
    static constexpr unsigned kIdDeleteTemplate = 1003;
    static constexpr unsigned kIdDeleteVariables = 1004;
    static constexpr unsigned kIdExportData = 1005;

    void OnSetup() override;
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;
    bool OnMenuStart(int col, std::int32_t row, int section) override;
    void OnMenuCommand(int col, std::int32_t row, int section, unsigned id) override;

    // Replaces the rows with copies of the list's device types (their DATA bytes too), in order.
    template <std::ranges::input_range List>
    void SetDeviceTypeList(const List& list)
    {
        m_rows.clear();
        for (const CDBDeviceTypeDescr& type : list)
            Append(type);
        ListReplaced(m_rows.size());
    }
    // A copy of the row with its DATA bytes; std::out_of_range for a row outside the rows.
    CDBDeviceTypeDescr GetDeviceType(std::int32_t row) const;
    // Overwrites the row and redraws it; std::out_of_range for a row outside the rows.
    void SetDeviceType(std::int32_t row, const CDBDeviceTypeDescr& type);
    // Asks the host (kMsgDeleteDeviceType); on an answer that is not negative removes the row.
    void DeleteRow(std::int32_t row);

private:
    void Append(const CDBDeviceTypeDescr& type);

    // The copy constructor of a device type leaves its DATA bytes behind and only assignment takes them, so
    // rows are made default and assigned, in an array that never relocates them as it grows.
    std::deque<CDBDeviceTypeDescr> m_rows;
};
