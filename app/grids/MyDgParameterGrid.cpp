// The logical-parameter grid: its columns, the unit and "Logged" drop lists and the changes they make.
#include "app/grids/MyDgParameterGrid.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/ShellText.h"
#include "devices/CDeviceLogic.h"
#include "devices/CDeviceLogicTemplate.h"
#include "devices/MeasurementVocabulary.h"
#include "grid/CDGCell.h"
#include "grid/CDGDropListType.h"

#include <array>

namespace {

// Text ids for the permissions and the yes/no texts; the Logged drop list compares the chosen text
// against the IDS_YES text.
constexpr std::uint32_t IDS_READ_ONLY = 40172;
constexpr std::uint32_t IDS_READ_AND_WRITE = 40173;
constexpr std::uint32_t IDS_NO = 40184;
constexpr std::uint32_t IDS_YES = 40185;

// A code no unit has: the text of a MEASUNIT_ID that does not fit a unit code.
constexpr std::uint16_t kUndefinedUnitCode = 0xFFFE;

// The order matches OnGetCell's cases 0 to 6: column 0 is edited in place, 1 and 2 are drop lists,
// and 3 to 6 are greyed in OnSetup.
constexpr std::array<MyDgCatalogueBase::ColumnDescr, 7> kColumns{{
    {40167, 20}, // Display Name
    {40164, 15}, // Units
    {40191, 10}, // Logged
    {40192, 15}, // Variable Name
    {40193, 5},  // Array Index
    {40169, 15}, // Data Type
    {40171, 10}, // Permissions
}};

// The drop-list order is the array order, and FindUnitCode returns the first code whose text
// matches.
constexpr std::array<std::uint16_t, 2> kTemperatureAndHumidity{0, 10};
constexpr std::array<std::uint16_t, 12> kAllUnits{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

QString UnitText(std::uint16_t code)
{
    return QString::fromStdWString(GetMeasureUnitText(code));
}

QString UnitTextOfId(std::int32_t measUnitId)
{
    // Example: a MEASUNIT_ID of -1 or 70000 shows the text of 0xFFFE, while 5 shows the text of
    // unit code 5.
    const bool fits = measUnitId >= 0 && measUnitId <= 0xFFFF;
    return UnitText(fits ? static_cast<std::uint16_t>(measUnitId) : kUndefinedUnitCode);
}

}

template <typename Row>
std::span<const std::uint16_t> MyDgParameterGrid<Row>::UnitCodesOfMode(std::int32_t mode)
{
    // Any other mode gives an empty span, so the unit choice list is empty and FindUnitCode
    // returns kMeasureUnitNotSet.
    switch (mode) {
    case 0: return kTemperatureAndHumidity;
    case 1: return kAllUnits;
    default: return {};
    }
}

template <typename Row>
void MyDgParameterGrid<Row>::OnSetup()
{
    CDGResizingCtrl::OnSetup();
    this->SetUpCatalogueColumns(kColumns);
    CDGCell cell;
    // Only column 2's default alignment is changed: it is read, edited and written back.
    this->GetColumnDefault(2, &cell);
    cell.SetAlignment(36);
    this->SetColumnDefault(2, &cell);
    for (int col = 3; col <= 6; ++col)
        this->SetColumnGrey(col);
    // Each choice ends in a newline, the same shape BuildUnitChoiceList gives the unit list.
    m_loggedChoices = QStringLiteral("%1\n%2\n").arg(ShellText(IDS_YES), ShellText(IDS_NO));
    // The unit list stays empty until the host sets m_unitMode and calls BuildUnitChoiceList.
    m_unitChoices.clear();
}

template <typename Row>
void MyDgParameterGrid<Row>::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!this->PrepareCatalogueRow(col, row, m_rows.size(), cell))
        return;
    const Row& parameter = m_rows[static_cast<std::size_t>(row)];
    const CDBDevVarDescr& variable = parameter.m_variable;
    switch (col) {
    case 0: cell->SetText(QString::fromStdWString(parameter.m_showText)); break;
    case 1:
        cell->SetCellType(kDropListType);
        // Each drop-list cell gets the current choice list as its label text and the row's value
        // as its text.
        cell->SetLabelText(m_unitChoices);
        cell->SetText(UnitTextOfId(parameter.m_measUnitId));
        break;
    case 2:
        cell->SetCellType(kDropListType);
        cell->SetLabelText(m_loggedChoices);
        // Any nonzero m_archival shows the yes text.
        cell->SetText(ShellText(parameter.m_archival != 0 ? IDS_YES : IDS_NO));
        break;
    case 3: cell->SetText(QString::fromStdWString(variable.m_varName)); break;
    case 4: cell->SetText(QString::number(parameter.m_devVarIndex)); break;
    case 5: cell->SetText(QString::fromStdWString(CKelvaroApp::GetDataTypeText(variable.m_varType))); break;
    case 6: cell->SetText(ShellText(variable.m_writable != 0 ? IDS_READ_AND_WRITE : IDS_READ_ONLY)); break;
    default: cell->SetText(this->UnknownColumnText()); break;
    }
}

template <typename Row>
bool MyDgParameterGrid<Row>::OnCellTypeNotify(std::int32_t typeId, int col, std::int32_t row, std::int32_t msg,
                                              std::intptr_t param)
{
    // Other cell types, other messages and rows outside the array are ignored; every path through
    // this method returns true.
    if (typeId != kDropListType || msg != CDGDropListType::kCodeChosen || !this->IsRowOf(row, m_rows.size()))
        return true;
    Row changed;
    // The copy takes the choice while the stored row is kept unchanged, so the two can be
    // compared.
    changed = m_rows[static_cast<std::size_t>(row)];
    QString text;
    // A nonzero param is read as the address of the chosen text; with 0, the cell's own text is
    // copied instead.
    if (param != 0)
        text = *reinterpret_cast<const QString*>(param);
    else
        this->CopyCellText(col, row, &text);
    // Any text other than the yes text, including an empty one, stores 0; a unit text not in the
    // current mode stores kMeasureUnitNotSet.
    if (col == 2)
        changed.m_archival = text == ShellText(IDS_YES) ? 1 : 0;
    else if (col == 1)
        changed.m_measUnitId = FindUnitCode(text);
    // The change is reported only when a field differs, so picking the value already shown stores
    // nothing.
    if (changed.IsDifferent(m_rows[static_cast<std::size_t>(row)]))
        this->StoreChangedRow(m_rows, row, changed);
    return true;
}

template <typename Row>
void MyDgParameterGrid<Row>::BuildUnitChoiceList()
{
    // The list is rebuilt from scratch, so a mode change followed by this call replaces the old
    // list; mode 0 gives two lines.
    m_unitChoices.clear();
    for (const std::uint16_t code : UnitCodesOfMode(m_unitMode))
        m_unitChoices += UnitText(code) + QLatin1Char('\n');
}

template <typename Row>
std::uint16_t MyDgParameterGrid<Row>::FindUnitCode(const QString& text) const
{
    for (const std::uint16_t code : UnitCodesOfMode(m_unitMode)) {
        // The comparison is exact and case-sensitive. A text shown for a code outside the mode,
        // such as the 0xFFFE text, falls through to kMeasureUnitNotSet.
        if (UnitText(code) == text)
            return code;
    }
    return kMeasureUnitNotSet;
}

template <typename Row>
void MyDgParameterGrid<Row>::ChangeDisplayName(std::int32_t row, const std::wstring& name)
{
    // An out-of-range row makes RowAt throw before the copy is made; StoreChangedRow stores and
    // reports the changed copy.
    Row changed = this->RowAt(m_rows, row);
    changed.m_showText = name;
    this->StoreChangedRow(m_rows, row, changed);
}

// The members are defined in this file, so both row types are instantiated here to match the
// extern template declarations in the header.
template class MyDgParameterGrid<CDeviceLogicTemplate>;
template class MyDgParameterGrid<CDeviceLogic>;
