// CReportValue: a memo that shows one of its report's value texts.
#include "reports/CReportValue.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"

#include <utility>

// Schema 1, with CReportMemo as base, so this class's archived data follows all of the memo's.
const CArchiveClass CReportValue::kArchiveClass = {
    "CReportValue", 1, &CReportMemo::kArchiveClass, [] { return std::unique_ptr<CArchivable>(new CReportValue); }};

CReportValue::CReportValue(QPoint position, QSize size, std::wstring name, int valueId)
    : CReportMemo(position, size, L"", std::move(name)), m_valueId(valueId)
{
}

// The band is checked before its report, so the error text names the link that is missing.
const CReport* CReportValue::FindReport(std::wstring& error) const
{
    if (m_band == nullptr) {
        error = L"[Error: no parent]";
        return nullptr;
    }
    if (m_band->GetReport() == nullptr) {
        error = L"[Error: no report]";
        return nullptr;
    }
    return m_band->GetReport();
}

std::wstring CReportValue::GetText() const
{
    std::wstring error;
    const CReport* report = FindReport(error);
    // The text is fetched from the report on every call rather than kept, so each draw shows the
    // report's current value text.
    return report == nullptr ? error : report->GetValueText(m_valueId);
}

void CReportValue::Store(CArchiveWriter& archive)
{
    CReportMemo::Store(archive);
    archive.WriteClass(kArchiveClass);
    // Written after the memo's fields and read back at the same place by Load.
    archive.WriteI32(m_valueId);
}

void CReportValue::Load(CArchiveReader& archive)
{
    CReportMemo::Load(archive);
    archive.ReadClass(kArchiveClass);
    m_valueId = archive.ReadI32(L"the value id");
}
