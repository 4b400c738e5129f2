// Random report archives, and a valid one with random bytes changed and cut short: loading either succeeds or
// throws CArchiveException, and whatever loads stores into an archive that loads and stores the same.
#include "foundation/CArchiveException.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportGraphic.h"
#include "reports/CReportGroupValue.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<std::uint8_t> ValidArchive()
{
    CReport report(L"Fuzz report");
    report.m_showTable = true;
    CReportBand& header = report.GetBand(CReport::kReportHeader);
    header.AddItem(std::make_unique<CReportMemo>(QPoint(0, 90), QSize(600, 40), L"Title", L"Memo_ReportTitle"));
    header.AddItem(std::make_unique<CReportValue>(QPoint(600, 90), QSize(300, 40), L"Value", 7));
    header.AddItem(std::make_unique<CReportGroupValue>(QPoint(900, 90), QSize(300, 40), L"max_T", 7, 1));
    report.GetBand(CReport::kReportFooter)
        .AddItem(std::make_unique<CReportGraphic>(QPoint(0, 90), QSize(1900, 100), L"Graph", L"[Graph]"));
    return report.StoreArchive();
}

void Load(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<CReport> report;
    try {
        report = CReport::LoadArchive(std::span(data, size));
    } catch (const CArchiveException& e) {
        if (e.GetErrorMessage().empty())
            std::abort();
        return;
    }
    // Anything thrown from here on, a failed store or a refusal of what the store wrote, ends the run as a finding.
    const std::vector<std::uint8_t> stored = report->StoreArchive();
    if (CReport::LoadArchive(stored)->StoreArchive() != stored)
        std::abort();
}

}

// Fontconfig, which Qt's font database loads, keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Load(data, size);
    // The input as edits of a valid archive: a length to cut it to, then pairs of offset and new byte.
    static const std::vector<std::uint8_t> valid = ValidArchive();
    if (size < 2)
        return 0;
    std::vector<std::uint8_t> edited = valid;
    edited.resize(std::min<std::size_t>(edited.size(), (data[0] << 8 | data[1]) % (valid.size() + 1)));
    for (std::size_t i = 2; i + 2 < size && !edited.empty(); i += 3)
        edited[(data[i] << 8 | data[i + 1]) % edited.size()] = data[i + 2];
    Load(edited.data(), edited.size());
    return 0;
}
