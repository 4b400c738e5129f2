// The table view: a column per archival parameter, a period's values gathered then filled in, and printing.
#include "app/views/CTableView.h"

#include "app/document/CKelvaroDoc.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/CWaitCursor.h"
#include "app/grids/GridPrinting.h"
#include "app/shell/ShellText.h"
#include "database/CDBArchRecord.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/MeasurementVocabulary.h"
#include "grid/CDGCell.h"

#include <utility>

namespace {

constexpr std::uint32_t IDS_UNKNOWN_STATE = 41000;
constexpr std::uint32_t IDS_STATE_OFF = 41001;
constexpr std::uint32_t IDS_STATE_ALARM = 41002;

}

// The state texts are loaded at construction so cells can be drawn before any language change
// calls SetTexts.
CTableGrid::CTableGrid()
    : m_stateTexts{ShellText(IDS_STATE_OFF), ShellText(IDS_STATE_ALARM), ShellText(IDS_UNKNOWN_STATE)}
{
}

// Runs on every language change, so the cached state texts follow the current language while the
// rows stay loaded.
void CTableGrid::SetTexts()
{
    SetCornerHeading();
    m_stateTexts = {ShellText(IDS_STATE_OFF), ShellText(IDS_STATE_ALARM), ShellText(IDS_UNKNOWN_STATE)};
}

void CTableGrid::OnGetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!PrepareVirtualRow(col, row, m_rows.RowCount(), cell))
        return;
    const auto index = static_cast<std::size_t>(row);
    // A negative column is the row-heading column, which shows the row's time.
    if (col < 0) {
        cell->SetText(CTableRows::TimeText(m_rows.TimeAt(index)));
        return;
    }
    const CTableRows::Value* value = m_rows.ValueAt(index, col);
    // A cell without a value gets empty text, not the unknown-state text.
    cell->SetText(value != nullptr ? CTableRows::ValueText(*value, m_stateTexts) : QString());
}

CTableView::CTableView(CKelvaroDoc* document, QWidget* parent)
    : QWidget(parent), m_document(document), m_grid(new CTableGrid)
{
    // DGRect{} gives no size here; resizeEvent sets the grid to the whole view.
    m_grid->CreateGrid(DGRect{}, this, kGridId);
    // Grid reports go to OnGridReport, which handles the print and preview commands.
    m_grid->SetHost([this](unsigned message, std::intptr_t parameter) { return OnGridReport(message, parameter); });
    // Without a document no update hints arrive, and InitialUpdate passes a null device, so no
    // columns are ever built.
    if (m_document != nullptr)
        connect(m_document, &CKelvaroDoc::UpdateHint, this, &CTableView::OnUpdate);
}

CTableView::~CTableView() = default;

void CTableView::resizeEvent(QResizeEvent*)
{
    m_grid->setGeometry(rect());
}

void CTableView::InitialUpdate()
{
    SetArchivePrintOptions(*m_grid);
    BuildColumns(m_document != nullptr ? m_document->GetCurrentDevice() : nullptr);
}

void CTableView::OnUpdate(const CUpdateHint& hint)
{
    // Only the current-data reset and the language change are handled; any other hint leaves the
    // grid as it is.
    if (hint.Number() == CDocumentServices::kHintCurrentDataReset)
        BuildColumns(hint.Device());
    else if (hint.Number() == CKelvaroDoc::kHintLanguageChanged)
        SetHeadingTexts();
}

void CTableView::SetHeadingTexts()
{
    m_grid->SetTexts();
    for (std::size_t col = 0; col < m_headings.size(); ++col) {
        const ColumnHeading& heading = m_headings[col];
        // The unit symbol is looked up again from the stored code on each call, alongside the
        // stored name.
        const QString unit = QString::fromStdWString(GetMeasureUnitSymbol(heading.unitCode));
        m_grid->SetColumnHeading(static_cast<int>(col), QStringLiteral("%1, %2").arg(heading.name, unit));
    }
    m_grid->RedrawAll();
}

int CTableView::ColumnOf(std::int32_t paramId) const
{
    const auto found = m_columnMap.find(paramId);
    return found == m_columnMap.end() ? -1 : found->second;
}

void CTableView::BuildColumns(CDevice* device)
{
    // The cursor lives for the whole method and covers loading the device's parameters.
    const CDatabaseWaitCursor wait;
    // Everything is emptied before the device checks. A null device or a failed load therefore
    // leaves no columns, no rows and no column map.
    m_grid->ResetGrid();
    m_grid->Rows().Reset(0);
    m_columnMap.clear();
    m_headings.clear();
    m_gathered.Reset(0);
    if (device == nullptr)
        return;
    CDeviceSynchronizeTool tool;
    if (!tool.LoadDeviceLogic(*device))
        return;
    for (const CDeviceLogic& logic : device->m_logic) {
        if (logic.m_archival == 0)
            continue;
        // Columns follow the order of the device's archival parameters. Parameters with m_archival
        // 0 get no column, so a device without archival ones has zero columns.
        m_columnMap[logic.m_id] = static_cast<int>(m_headings.size());
        m_headings.push_back(
            {QString::fromStdWString(logic.m_showText), static_cast<std::uint16_t>(logic.m_measUnitId)});
    }
    const int columns = static_cast<int>(m_headings.size());
    // The grid, the rows and the gathering get the same column count. Fill and ValueAt ignore
    // columns beyond the smaller of their counts.
    m_grid->SetColumnCount(columns, false);
    m_grid->Rows().Reset(columns);
    m_gathered.Reset(columns);
    SetHeadingTexts();
}

void CTableView::ClearTable()
{
    // The count comes from the rows, which BuildColumns sets together with the gathering.
    m_gathered.Reset(m_grid->Rows().ColumnCount());
}

void CTableView::AddRecord(const CDBArchRecord& record)
{
    const auto found = m_columnMap.find(record.m_paramId);
    if (found != m_columnMap.end())
        m_gathered.Add(found->second, record.m_dateTime, record.m_data, record.m_state);
}

void CTableView::FillGrid()
{
    const CWaitCursor wait;
    // The move hands the gathered blocks to the rows without copying them. ClearTable at the end
    // resets m_gathered, so it is usable again.
    m_grid->Rows().Fill(std::move(m_gathered));
    m_grid->SetRowCount(static_cast<std::int32_t>(m_grid->Rows().RowCount()), false);
    m_grid->RedrawAll();
    ClearTable();
}

void CTableView::BeginPeriod(CTime, CTime)
{
    // The rows of the load before go at once: an empty gathering is shown.
    ClearTable();
    // Filling from an empty gathering gives zero rows, so the grid stays empty while the new
    // period loads.
    FillGrid();
}

void CTableView::EndPeriod()
{
    // Shows what AddRecord gathered since BeginPeriod.
    FillGrid();
}

long CTableView::OnGridReport(unsigned message, std::intptr_t parameter)
{
    // Anything other than a command is left to the grid.
    if (message != CDGResizingCtrl::kMsgCommand)
        return CDGResizingCtrl::kHostNothingToDo;
    if (parameter == MyDgTableView::kCmdFilePrint)
        Print();
    else if (parameter == MyDgTableView::kCmdFilePrintPreview)
        PrintPreview();
    else
        return CDGResizingCtrl::kHostNothingToDo;
    return CDGResizingCtrl::kHostDone;
}

void CTableView::Print()
{
    PrintGridWithDialog(this, *m_grid);
}

void CTableView::PrintDirect()
{
    PrintGridDirect(*m_grid);
}

void CTableView::PrintPreview()
{
    PreviewGrid(this, *m_grid);
}
