// CReportGroupValue: a memo that shows a statistic of one channel of its report.
#include "reports/CReportGroupValue.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "reports/CReport.h"

#include <utility>

const CArchiveClass CReportGroupValue::kArchiveClass = {
    "CReportGroupValue", 1, &CReportValue::kArchiveClass,
    [] { return std::unique_ptr<CArchivable>(new CReportGroupValue); }};

CReportGroupValue::CReportGroupValue(QPoint position, QSize size, std::wstring name, int valueId, int kind)
    : CReportValue(position, size, std::move(name), valueId), m_kind(kind)
{
}

std::wstring CReportGroupValue::GetText() const
{
    std::wstring error;
    // FindReport fills error when the item has no report, and that text is shown in place of a
    // value.
    const CReport* report = FindReport(error);
    if (report == nullptr)
        return error;
    // m_kind reaches this switch from the constructor or the archive unchecked, so the default 0
    // and any unknown kind fall through to the error text.
    switch (m_kind) {
    case kMaximum:
        return report->GetChannelMaximum(m_valueId);
    case kMinimum:
        return report->GetChannelMinimum(m_valueId);
    case kAverage:
        return report->GetChannelAverage(m_valueId);
    default:
        return L"[Error: wrong type]";
    }
}

void CReportGroupValue::Store(CArchiveWriter& archive)
{
    CReportValue::Store(archive);
    archive.WriteClass(kArchiveClass);
    // The kind follows the base fields and the class tag, and Load reads it back last.
    archive.WriteI32(m_kind);
}

void CReportGroupValue::Load(CArchiveReader& archive)
{
    CReportValue::Load(archive);
    archive.ReadClass(kArchiveClass);
    m_kind = archive.ReadI32(L"the statistic kind");
}
