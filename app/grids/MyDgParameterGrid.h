// The logical parameters of a device type's template or of one logger: display name (editable), unit and
// "Logged" drop lists, and the bound variable's name, array index, data type and permissions.
#pragma once

#include "app/grids/MyDgDisplayNameBase.h"

#include <QString>

#include <cstdint>
#include <ranges>
#include <span>
#include <vector>

// One implementation for the two row types (CDeviceLogicTemplate, CDeviceLogic), whose fields are the same.
// A drop-list choice is stored into a copy of the row and reported only when the copy differs (IsDifferent).
// The unit choices are those of the unit mode, which the host sets before BuildUnitChoiceList.
template <typename Row>
class MyDgParameterGrid : public MyDgDisplayNameBase
{
public:
    static constexpr int kDropListType = 1;

    void OnSetup() override;
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;
    bool OnCellTypeNotify(std::int32_t typeId, int col, std::int32_t row, std::int32_t msg,
                          std::intptr_t param) override;

    // The unit choices of the current unit mode, one "text\n" per unit code.
    void BuildUnitChoiceList();
    // The first unit code of the current mode whose text equals the text exactly; kMeasureUnitNotSet for none.
    std::uint16_t FindUnitCode(const QString& text) const;

    const QString& GetUnitChoiceList() const { return m_unitChoices; }
    const QString& GetLoggedChoiceList() const { return m_loggedChoices; }

    // The unit codes a unit mode offers, in order: 0 and 10 for mode 0, 0 to 11 for mode 1, none otherwise.
    static std::span<const std::uint16_t> UnitCodesOfMode(std::int32_t mode);

    std::int32_t m_unitMode = 0;

protected:
    template <std::ranges::input_range List>
    void SetRows(const List& list)
    {
        m_rows.assign(std::ranges::begin(list), std::ranges::end(list));
        ListReplaced(m_rows.size());
    }
    Row GetRow(std::int32_t row) const { return RowAt(m_rows, row); }

    std::size_t RowCount() const override { return m_rows.size(); }
    std::wstring DisplayNameOf(std::size_t row) const override { return m_rows[row].m_showText; }
    void ChangeDisplayName(std::int32_t row, const std::wstring& name) override;

private:
    std::vector<Row> m_rows;
    QString m_loggedChoices;
    QString m_unitChoices;
};

class CDeviceLogicTemplate;
class CDeviceLogic;
extern template class MyDgParameterGrid<CDeviceLogicTemplate>;
extern template class MyDgParameterGrid<CDeviceLogic>;
