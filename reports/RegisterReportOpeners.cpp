// The default report with all its sections, and installing the makers of the report and of the report view.
#include "reports/RegisterReportOpeners.h"

#include "app/shell/CDialogOpeners.h"
#include "app/document/CDocumentReport.h"
#include "foundation/ResourceStrings.h"
#include "reports/CReport.h"
#include "reports/CReportView.h"

std::unique_ptr<CReport> MakeDefaultReport()
{
    auto report = std::make_unique<CReport>(LoadResourceString(40040));
    report->BuildHeaderItems();
    report->m_showTable = true;
    report->m_showGraph = true;
    report->m_showEventLog = true;
    report->BuildDataSections();
    report->ResetValues();
    return report;
}

void RegisterReportOpeners()
{
    CDocumentReport::InstallMaker([]() -> std::unique_ptr<CDocumentReport> { return MakeDefaultReport(); });
    CDialogOpeners::InstallReportView(
        [](QWidget* parent, CKelvaroDoc* document) { return new CReportView(document, parent); });
}
