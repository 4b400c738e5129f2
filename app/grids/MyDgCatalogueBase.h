// What the grids of the device-type catalogue share: the "#" side heading with row numbers, the column set-up,
// the messages to the host and checked access to the rows the grid holds as values.
#pragma once

#include "app/grids/CDGResizingCtrl.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class MyDgCatalogueBase : public CDGResizingCtrl
{
public:
    // Reports to the host, each with the row: a row was changed by an edit or a choice; and the device type
    // grid's menu commands (delete type, edit template, delete template, edit variables, delete variables).
    static constexpr unsigned kMsgRowChanged = kMsgUser + 0x33;
    static constexpr unsigned kMsgDeleteDeviceType = kMsgUser + 0x34;
    static constexpr unsigned kMsgEditTemplate = kMsgUser + 0x35;
    static constexpr unsigned kMsgDeleteTemplate = kMsgUser + 0x36;
    static constexpr unsigned kMsgEditVariables = kMsgUser + 0x37;
    static constexpr unsigned kMsgDeleteVariables = kMsgUser + 0x38;

    static constexpr COLORREF kGreyText = DGRgb(80, 80, 80);

    // A column's heading string and its initial width weight.
    struct ColumnDescr {
        std::uint32_t heading;
        int weight;
    };

    // Each column as wide as its heading and the texts of its rows need; the room beyond that shared by the
    // columns' weights. Runs again at every size.
    void FitColumns() override;

protected:
    // The base look, then the side heading "#" 30 pixels wide, one heading row aligned 34, the columns with
    // their headings (aligned 33) and width weights fitted to the width, scrolling, full-width row highlight,
    // single selection and the right-click menu. Column defaults are the caller's, after this.
    void SetUpCatalogueColumns(std::span<const ColumnDescr> columns);
    // Grey text in the column's default cell.
    void SetColumnGrey(int col);

    // The row conventions of the catalogue: the side heading shows the row number from 1. False where the
    // cell is not a data cell of an existing row (nothing more to fill in).
    bool PrepareCatalogueRow(int col, std::int32_t row, std::size_t count, CDGCell* cell);

    // After a new list: the row count without redraw, then the columns fitted.
    void ListReplaced(std::size_t count);

    void resizeEvent(QResizeEvent* event) override;

    static bool IsRowOf(std::int32_t row, std::size_t count)
    {
        return row >= 0 && static_cast<std::size_t>(row) < count;
    }

    template <typename Rows>
    static auto& RowAt(Rows& rows, std::int32_t row)
    {
        if (!IsRowOf(row, rows.size()))
            throw std::out_of_range("grid row " + std::to_string(row) + " is outside the "
                                    + std::to_string(rows.size()) + " rows");
        return rows[static_cast<std::size_t>(row)];
    }

    // Stores the changed row, tells the host and puts the old row back on a negative answer; the row is
    // redrawn with what it then holds. A host that shrank the rows meanwhile gets nothing put back.
    template <typename Row>
    void StoreChangedRow(std::vector<Row>& rows, std::int32_t row, const Row& changed)
    {
        Row old;
        old = rows[static_cast<std::size_t>(row)];
        rows[static_cast<std::size_t>(row)] = changed;
        RedrawRow(row);
        if (SendToHost(kMsgRowChanged, row) < 0 && IsRowOf(row, rows.size()))
            rows[static_cast<std::size_t>(row)] = old;
        RedrawRow(row);
    }

private:
    std::vector<int> m_weights;
};
