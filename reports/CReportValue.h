// CReportValue: a memo that shows one of its report's value texts.
#pragma once

#include "reports/CReportMemo.h"

class CReport;

// UI thread only.
class CReportValue : public CReportMemo
{
public:
    static const CArchiveClass kArchiveClass;

    CReportValue() = default;
    // An empty caption.
    CReportValue(QPoint position, QSize size, std::wstring name, int valueId);

    // "[Error: no parent]" without band, "[Error: no report]" when the band has no report, else the report's
    // value text of the id.
    std::wstring GetText() const override;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    void Load(CArchiveReader& archive) override;

    int m_valueId = 0;

protected:
    // The report of the item's band, or null with the error text in `error`.
    const CReport* FindReport(std::wstring& error) const;
};
