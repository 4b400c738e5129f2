// CReportPrintBackupInfo: the page parameters a report had before printing changed them.
#pragma once

#include "reports/CPageParameters.h"

#include <memory>

// Kept by the report view from the beginning to the end of printing.
class CReportPrintBackupInfo
{
public:
    explicit CReportPrintBackupInfo(const CPageParameters& parameters)
        : m_pageParameters(std::make_unique<CPageParameters>(parameters))
    {
    }

    const CPageParameters& GetPageParameters() const { return *m_pageParameters; }

private:
    std::unique_ptr<CPageParameters> m_pageParameters;
};
