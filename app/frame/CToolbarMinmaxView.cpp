// The summary strip's rows per archival parameter and the minimum, maximum and average gathered over a period.
#include "app/frame/CToolbarMinmaxView.h"

#include "app/document/CKelvaroDoc.h"
#include "app/frame/CSwitchPane.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/ShellLocale.h"
#include "database/CDBArchRecord.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/MeasurementVocabulary.h"

#include <QTimer>

namespace {

// Only records whose state equals this value are counted.
constexpr std::int16_t kStateValid = 0;

QString SummaryText(const CSummaryArchInfo& row, double value)
{
    // A row without values shows "---" rather than the starting limits or an average of 0.
    return row.m_count > 0 ? FormatNumber(value) : QStringLiteral("---");
}

}

// The count and sum run on and the average is worked out again after each value; for example, 3, 5
// and 10 give a minimum of 3, a maximum of 10 and an average of 18/3 = 6.
void CSummaryArchInfo::Add(double data)
{
    ++m_count;
    m_sum += data;
    if (data > m_maximum)
        m_maximum = data;
    if (data < m_minimum)
        m_minimum = data;
    m_average = m_sum / static_cast<double>(m_count);
}

void CSummaryArchInfo::Reset()
{
    m_sum = 0;
    m_count = 0;
    // Starting the minimum at the highest limit and the maximum at the lowest means the first
    // value replaces both.
    m_minimum = kNoMinimum;
    m_maximum = kNoMaximum;
    m_average = 0;
}

CToolbarMinmaxView::CToolbarMinmaxView(CKelvaroDoc* document, QWidget* parent)
    : QWidget(parent), m_document(document), m_grid(new MyDgArchSummaryInfo)
{
    resize(kInitialWidth, kInitialHeight);
    // A placeholder child numbered kGridControlId covers the form before AttachGrid is given the
    // same number.
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(QString::number(kGridControlId));
    placeholder->setGeometry(rect());
    m_grid->setParent(this);
    m_grid->AttachGrid(this, kGridControlId);
    // Without a document no hints arrive, so the rows are never rebuilt.
    if (m_document != nullptr)
        connect(m_document, &CKelvaroDoc::UpdateHint, this, &CToolbarMinmaxView::OnUpdate);
}

CToolbarMinmaxView::~CToolbarMinmaxView() = default;

QSize CToolbarMinmaxView::sizeHint() const
{
    // Only the height is the strip's own; the width is whatever QWidget proposes.
    return {QWidget::sizeHint().width(), m_stripHeight};
}

void CToolbarMinmaxView::resizeEvent(QResizeEvent*)
{
    m_grid->setGeometry(rect());
    // The grid's own resize may still wait for it to be shown: lay it out now, so the columns fit the new width.
    m_grid->LayoutChildren();
    m_grid->FitColumns();
}

void CToolbarMinmaxView::InitialUpdate()
{
    m_rows.clear();
    ComputeHeight();
    BuildRows(m_document != nullptr ? m_document->GetCurrentDevice() : nullptr);
}

void CToolbarMinmaxView::OnUpdate(const CUpdateHint& hint)
{
    if (hint.Number() == CDocumentServices::kHintCurrentDataReset) {
        BuildRows(hint.Device());
    } else if (hint.Number() == CKelvaroDoc::kHintLanguageChanged) {
        m_grid->SetHeadingTexts();
        for (const auto& row : m_rows)
            row->m_unit = QString::fromStdWString(GetMeasureUnitSymbol(row->m_unitCode));
        ShowValues();
    }
}

void CToolbarMinmaxView::BuildRows(CDevice* device)
{
    m_rows.clear();
    // The grid is emptied first; if the device's parameters fail to load, the method returns with
    // no rows and skips the height and layout steps.
    m_grid->SetRowCount(0);
    if (device != nullptr) {
        CDeviceSynchronizeTool tool;
        if (!tool.LoadDeviceLogic(*device))
            return;
        for (const CDeviceLogic& logic : device->m_logic) {
            // Only archival parameters get a row, one per parameter in the device's order.
            if (logic.m_archival == 0)
                continue;
            auto row = std::make_unique<CSummaryArchInfo>(logic.m_id);
            row->m_name = QString::fromStdWString(logic.m_showText);
            row->m_unitCode = static_cast<std::uint16_t>(logic.m_measUnitId);
            row->m_unit = QString::fromStdWString(GetMeasureUnitSymbol(row->m_unitCode));
            m_rows.push_back(std::move(row));
        }
    }
    m_grid->SetRowCount(static_cast<std::int32_t>(m_rows.size()));
    ShowValues();
    ComputeHeight();
    // The switch pane lays out again once the change is through, as command 1081 asks.
    if (auto* pane = qobject_cast<CSwitchPane*>(parentWidget())) {
        // Posted with zero delay, the layout runs after the current event completes; the pane as
        // context drops the call if the pane is gone by then.
        QTimer::singleShot(0, pane, [pane] { pane->OnCommand(CSwitchPane::kRecalcLayoutCommand); });
    }
}

void CToolbarMinmaxView::ComputeHeight()
{
    // For example, a 20-pixel heading, 18-pixel rows and 3 rows give 20 + 54 + 8 = 82.
    m_stripHeight = m_grid->GetTopHeadingHeight()
                    + m_grid->GetRowHeight(0) * static_cast<int>(m_rows.size()) + kExtraHeight;
    // updateGeometry makes the parent see the new sizeHint height.
    updateGeometry();
}

void CToolbarMinmaxView::ResetValues()
{
    for (const auto& row : m_rows)
        row->Reset();
}

void CToolbarMinmaxView::AddValue(const CDBArchRecord& value)
{
    if (value.m_state != kStateValid)
        return;
    for (const auto& row : m_rows) {
        // Every row with the record's parameter id counts the value, so duplicate rows would each
        // count it.
        if (row->m_paramId == value.m_paramId)
            row->Add(value.m_data);
    }
}

void CToolbarMinmaxView::ShowValues()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const CSummaryArchInfo& row = *m_rows[i];
        const auto r = static_cast<std::int32_t>(i);
        // The name goes in column -1, the unit in column 0, and the minimum, maximum and average
        // in columns 1 to 3.
        m_grid->SetCellText(-1, r, row.m_name);
        m_grid->SetCellText(0, r, row.m_unit);
        m_grid->SetCellText(1, r, SummaryText(row, row.m_minimum));
        m_grid->SetCellText(2, r, SummaryText(row, row.m_maximum));
        m_grid->SetCellText(3, r, SummaryText(row, row.m_average));
    }
    m_grid->RedrawAll();
}

void CToolbarMinmaxView::BeginPeriod(CTime, CTime)
{
    // A new period clears the rows and shows "---" at once, before any value arrives.
    ResetValues();
    ShowValues();
}

void CToolbarMinmaxView::EndPeriod()
{
    // Values are only redrawn at the end of the period, not as each record is added.
    ShowValues();
}
