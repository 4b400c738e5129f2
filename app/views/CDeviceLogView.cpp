// The device log view: its grid filled with a period's events, emptied with the current logger, and printed.
#include "app/views/CDeviceLogView.h"

#include "app/document/CKelvaroDoc.h"
#include "app/document/CUpdateHint.h"
#include "app/grids/GridPrinting.h"

CDeviceLogView::CDeviceLogView(CKelvaroDoc* document, QWidget* parent)
    : QWidget(parent), m_document(document), m_grid(new MyDgDeviceLog)
{
    // The empty rectangle is replaced at the first resizeEvent, which makes the grid fill the
    // view.
    m_grid->CreateGrid(DGRect{}, this, kGridId);
    // Without a document the view gets no update hints.
    if (m_document != nullptr)
        connect(m_document, &CKelvaroDoc::UpdateHint, this, &CDeviceLogView::OnUpdate);
}

CDeviceLogView::~CDeviceLogView() = default;

void CDeviceLogView::resizeEvent(QResizeEvent*)
{
    m_grid->setGeometry(rect());
}

void CDeviceLogView::InitialUpdate()
{
    SetArchivePrintOptions(*m_grid);
    m_grid->FitColumns();
}

void CDeviceLogView::OnUpdate(const CUpdateHint& hint)
{
    if (hint.Number() == CDocumentServices::kHintCurrentDataReset) {
        RemoveRows();
    } else if (hint.Number() == CKelvaroDoc::kHintLanguageChanged) {
        m_grid->SetHeadingTexts();
        m_grid->RedrawAll();
    }
}

void CDeviceLogView::RemoveRows()
{
    // The row count drops to 0 before the events go, so the grid never counts more rows than
    // m_events holds.
    m_grid->SetRowCount(0);
    m_grid->m_events.clear();
}

void CDeviceLogView::BeginPeriod(CTime, CTime)
{
    // Emptied before repainting is suspended, so the events of the load before go at once.
    RemoveRows();
    // The flag keeps a second period start without an end from disabling updates twice; EndPeriod
    // enables them only when it is set.
    if (!m_suspended) {
        m_grid->EnableUpdate(false);
        m_suspended = true;
    }
}

void CDeviceLogView::AddEvent(const CDBDeviceEventRecord& event)
{
    m_grid->m_events.push_back(event);
    // The row count follows the vector, so the third event gives 3 rows.
    m_grid->SetRowCount(static_cast<std::int32_t>(m_grid->m_events.size()));
}

void CDeviceLogView::EndPeriod()
{
    if (m_suspended) {
        m_grid->EnableUpdate(true);
        m_suspended = false;
    }
    // The columns are fitted and the grid is redrawn even when updates were never suspended.
    m_grid->FitColumns();
    m_grid->RedrawAll();
}

void CDeviceLogView::Print()
{
    PrintGridWithDialog(this, *m_grid);
}

void CDeviceLogView::PrintDirect()
{
    PrintGridDirect(*m_grid);
}

void CDeviceLogView::PrintPreview()
{
    PreviewGrid(this, *m_grid);
}
