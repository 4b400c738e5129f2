// Export of a month of 10-second records (267,840 rows, 9 columns) from a grid with virtual rows to a delimited
// file: the time and the growth of the peak resident memory over the export.
#include "app/grids/CDGResizingCtrl.h"
#include "app/shell/CShellHooks.h"

#include "grid/CDGCell.h"

#include <QApplication>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One month of ten-second records: 31 days × 8640 records per day = 267,840.
constexpr std::int32_t kRows = 267'840;
constexpr int kColumns = 9;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "GridExportBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Values in an array of the grid's own, texts made as the grid shows them.
class CMonthGrid : public CDGResizingCtrl
{
public:
    // Builds all 2,410,560 values in the constructor, so the benchmark never times it. The values
    // are i % 5000 shifted and scaled, running from -10.00 (i = 0) to 39.99 (i = 4999) and then
    // repeating.
    CMonthGrid()
    {
        m_values.resize(static_cast<std::size_t>(kRows) * kColumns);
        for (std::size_t i = 0; i < m_values.size(); ++i)
            m_values[i] = static_cast<float>(static_cast<int>(i % 5000) - 1000) / 100.0f;
    }
    // Sets the column headers in row -1 and the corner text at (-1, -1), then only the row count:
    // the cell texts come from OnGetCell when they are asked for.
    void Fill()
    {
        SetColumnCount(kColumns);
        for (int col = 0; col < kColumns; ++col)
            SetCellText(col, -1, QStringLiteral("Channel %1, °C").arg(col + 1));
        SetCellText(-1, -1, QStringLiteral("Date and Time"));
        SetRowCount(kRows);
    }
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override
    {
        // When PrepareVirtualRow returns false, the cell is left as it is.
        if (!PrepareVirtualRow(col, row, static_cast<std::size_t>(kRows), cell))
            return;
        if (col < 0) {
            // Column -1 is the row header: the local date and time of the record, 10 seconds per
            // row after a fixed start. The formatted text is 19 characters, which fits in 32. If
            // strftime returned 0, the text would be empty.
            const std::time_t t = 1'735'689'600 + static_cast<std::time_t>(row) * 10;
            std::tm local{};
            localtime_r(&t, &local);
            char text[32];
            const std::size_t n = std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
            cell->SetText(QString::fromLatin1(text, static_cast<qsizetype>(n)));
            return;
        }
        // Row-major index: row 2, column 3 reads element 2 × 9 + 3 = 21.
        const float value = m_values[static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(col)];
        cell->SetText(QString::number(value, 'f', 2));
    }

private:
    std::vector<float> m_values;
};

// Answers the file dialog with one path and counts the boxes.
class CBenchHooks : public CShellHooks
{
public:
    QString path;
    int successes = 0;
    int failures = 0;

    // Gives the same path every time, so each iteration overwrites one file.
    QString AskFileName(QWidget*, FileRequest&) override { return path; }
    // An Information box counts as a success and any other icon as a failure. Every box is
    // answered with Ok.
    QMessageBox::StandardButton ShowMessageBox(QWidget*, const QString&, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        (icon == QMessageBox::Information ? successes : failures)++;
        return QMessageBox::Ok;
    }
};

// Reads whitespace-separated words from /proc/self/status until one equals key, then returns the
// number after it, in kilobytes. Returns -1 when the key is absent.
long StatusKilobytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    return -1;
}

// Resets the peak resident size to the present one (Linux 4.0 and later).
void ResetPeak()
{
    // Writing 5 to clear_refs resets VmHWM, the peak resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_GridExportMonth(benchmark::State& state)
{
    App();
    QWidget host;
    host.resize(800, 600);
    CMonthGrid grid;
    grid.CreateGrid({0, 0, 800, 600}, &host, 1);
    grid.Fill();
    CBenchHooks hooks;
    // The process id in the file name keeps concurrent runs from writing the same file.
    hooks.path = QString::fromStdString(
        (std::filesystem::temp_directory_path() / ("grid-export-bench-" + std::to_string(::getpid()) + ".csv"))
            .string());
    // Installed before the export so its dialog and message boxes reach these hooks. It is removed
    // again before the hooks object goes out of scope.
    CShellHooks::Install(&hooks);

    long peakGrowthKb = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKilobytes("VmRSS:");
        grid.ExportData();
        // The peak since the reset minus the resident size before the export is the growth caused
        // by the export. The largest growth over all iterations is kept.
        peakGrowthKb = std::max(peakGrowthKb, StatusKilobytes("VmHWM:") - before);
    }
    CShellHooks::Install(nullptr);
    // Size of the file the last iteration wrote.
    const auto bytes = std::filesystem::file_size(hooks.path.toStdString());
    std::filesystem::remove(hooks.path.toStdString());
    if (hooks.failures != 0)
        state.SkipWithError("the export failed");
    state.counters["peak_growth_MB"] = static_cast<double>(peakGrowthKb) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

}

// Real time is used because the export's file writing is wall-clock work that CPU time would miss.
BENCHMARK(BM_GridExportMonth)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
