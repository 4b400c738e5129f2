// CReportGroupValue: a memo that shows a statistic of one channel of its report.
#pragma once

#include "reports/CReportValue.h"

// The value id is the channel's logical-parameter id. UI thread only.
class CReportGroupValue : public CReportValue
{
public:
    static const CArchiveClass kArchiveClass;

    static constexpr int kMaximum = 1;
    static constexpr int kMinimum = 2;
    static constexpr int kAverage = 3;

    CReportGroupValue() = default;
    CReportGroupValue(QPoint position, QSize size, std::wstring name, int valueId, int kind);

    // The error texts of CReportValue; the report's maximum, minimum or average of the channel; any other kind
    // "[Error: wrong type]".
    std::wstring GetText() const override;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    void Load(CArchiveReader& archive) override;

    int m_kind = 0;
};
