// The default report with a month of ten-second values of eight channels (267,840 rows) and 5,000 events, 4,074
// pages: the time of Paginate, of the channel statistics after a change of the rows, of drawing one page (first,
// middle, last) into an image of one pixel per 0.1 mm, and of printing to a PDF file (the whole report, 200 table
// pages, the last page with the graph) with the file's size.
#include "database/CDBArchRecord.h"
#include "database/CDBDeviceEventRecord.h"
#include "devices/CDeviceLogic.h"
#include "reports/CReport.h"
#include "reports/RegisterReportOpeners.h"
#include "reports/ReportPrinting.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 267'840;
constexpr int kChannels = 8;
constexpr int kEvents = 5'000;
constexpr CTime kStart = 1'735'689'600;
constexpr std::int64_t kStep = 10;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "ReportPagesBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

CDBArchRecord Value(int channel, int row)
{
    CDBArchRecord record;
    record.m_paramId = 100 + channel;
    record.m_dateTime = kStart + kStep * row;
    record.m_state = row % 500 == 0 ? 12 : 0;
    record.m_data = 20.0 + channel + (row % 1000) * 0.01;
    return record;
}

// The report, built once for every benchmark.
CReport& FilledReport()
{
    static std::unique_ptr<CReport> report = [] {
        App();
        std::unique_ptr<CReport> made = MakeDefaultReport();
        for (int c = 0; c < kChannels; ++c) {
            CDeviceLogic logic;
            logic.m_id = 100 + c;
            logic.m_showText = L"Channel " + std::to_wstring(c + 1);
            logic.m_archival = 1;
            made->AddChannel(logic);
        }
        made->SetLoggingPeriod(20);
        made->SetPeriod(kStart, kStart + kStep * kRows);
        made->BuildDataSections();
        made->ReloadData();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kChannels; ++c)
                made->AddArchRecord(Value(c, r));
        for (int e = 0; e < kEvents; ++e) {
            CDBDeviceEventRecord event;
            event.m_dateTime = kStart + 1300 * e;
            event.m_text = L"Event " + std::to_wstring(e + 1);
            made->AddEvent(event);
        }
        made->DataReady();
        made->Paginate();
        return made;
    }();
    return *report;
}

void BM_Paginate(benchmark::State& state)
{
    CReport& report = FilledReport();
    for (auto _ : state)
        report.Paginate();
    state.counters["pages"] = report.GetPageCount();
}
BENCHMARK(BM_Paginate)->Unit(benchmark::kMillisecond);

// Every statistic of every channel once after a change of the rows (the first asks for the scan).
void BM_StatisticsAfterAChange(benchmark::State& state)
{
    CReport& report = FilledReport();
    int row = kRows;
    for (auto _ : state) {
        report.AddArchRecord(Value(0, row++));
        for (int c = 0; c < kChannels; ++c) {
            benchmark::DoNotOptimize(report.GetChannelMinimum(100 + c));
            benchmark::DoNotOptimize(report.GetChannelMaximum(100 + c));
            benchmark::DoNotOptimize(report.GetChannelAverage(100 + c));
        }
    }
    report.Paginate();
}
BENCHMARK(BM_StatisticsAfterAChange)->Unit(benchmark::kMillisecond);

// Page 0 of the argument stands for the first, 1 for the middle, 2 for the last page.
void BM_DrawPage(benchmark::State& state)
{
    CReport& report = FilledReport();
    report.Paginate();
    const int count = report.GetPageCount();
    const int page = state.range(0) == 0 ? 1 : state.range(0) == 1 ? count / 2 : count;
    QImage image(2100, 2970, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        report.PrintPage(painter, page, QPoint(0, 0));
    }
    state.counters["page"] = page;
    state.counters["pages"] = count;
}
BENCHMARK(BM_DrawPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Printing as the report view prints, at the printer's high resolution: 0 the whole report, 1 its first 200 pages
// (table rows only), 2 its last page (the graph of every point). The file's size and the process's peak resident
// memory come out as counters.
void BM_PrintToPdf(benchmark::State& state)
{
    CReport& report = FilledReport();
    report.Paginate();
    const int count = report.GetPageCount();
    const int from = state.range(0) == 2 ? count : 1;
    const int to = state.range(0) == 1 ? 200 : count;
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (!PrintReportPages(report, printer, from, to))
            state.SkipWithError("the printer did not print");
        report.Paginate();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["pages"] = to - from + 1;
    state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(path.toStdString())) / 1e6;
    state.counters["peakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1e3;
    state.counters["peakRssBeforeMB"] = static_cast<double>(before.ru_maxrss) / 1e3;
}
BENCHMARK(BM_PrintToPdf)->Arg(2)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}
