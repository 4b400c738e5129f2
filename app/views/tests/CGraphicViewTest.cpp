// The graph view: channels of the current data logger, period loads and the printed page.
#include "app/views/CGraphicView.h"

#include "app/document/CKelvaroDoc.h"
#include "app/views/CShellGraphWnd.h"
#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Unit codes given to the logical parameters. Parameters sharing a code share one axis in the
// graph, as the first test checks.
constexpr std::int32_t kCelsius = 0;
constexpr std::int32_t kPercent = 10;
constexpr std::int32_t kVolt = 7;
constexpr CTime kFrom = 1'772'316'000; // 2026-02-28 22:00 UTC

// A logical parameter to add: its shown text, its archival flag (0 gives no channel) and its unit
// code.
struct Param {
    const wchar_t* text;
    std::int32_t archival;
    std::int32_t unit;
};

// A data logger in the database and the document, with its logical parameters.
struct Logger {
    CDevice* device = nullptr;
    // Ids of the archival parameters only, in the order given.
    std::vector<std::int32_t> paramIds;
};

class GraphicViewTest : public CApplicationFixture
{
protected:
    // Each test starts the application, requires its database connection and gets a fresh 900 by
    // 500 view on the current document.
    void SetUp() override
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        m_view = std::make_unique<CGraphicView>(&Document());
        m_view->resize(900, 500);
    }

    // The view is destroyed here, before the fixture itself.
    void TearDown() override { m_view.reset(); }

    CKelvaroDoc& Document() { return *App().GetCurrentDocument(); }
    CdbLoggers& Database() { return *App().GetDatabase(); }

    Logger AddLogger(const std::wstring& serialNo, const std::vector<Param>& params)
    {
        Logger logger;
        // The device row is added first, so its id can own the parameters added next.
        CDBDeviceDescr row(0, 1, serialNo, 0, 1);
        row.m_id = Database().AddDevice(row);
        EXPECT_NE(0, row.m_id);
        for (const Param& param : params) {
            const std::int32_t id = Database().AddDevLogic(
                CDBDevLogicDescr(0, row.m_id, 0, 0, param.text, param.archival, param.unit), true);
            EXPECT_NE(0, id);
            // Only archival ids are kept, so paramIds lines up with the view's channels.
            if (param.archival != 0)
                logger.paramIds.push_back(id);
        }
        logger.device = Document().AddDevice(std::make_unique<CDevice>(row), false);
        return logger;
    }

    // The logger the main frame makes current, with its hint.
    void MakeCurrent(CDevice* device)
    {
        // The hint is what reaches the views; the test sends it by hand after making the logger
        // current.
        ASSERT_TRUE(Document().SetCurrentDevice(device));
        Document().UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    }

    // Three archival parameters and one that is not archived.
    Logger ThreeChannelLogger()
    {
        // Battery is not archived and gets no channel. T1 and T2 share a unit and so one axis; H
        // has its own.
        return AddLogger(L"SN-301", {{L"T1", 1, kCelsius}, {L"Battery", 0, kVolt}, {L"T2", 1, kCelsius},
                                     {L"H", 1, kPercent}});
    }

    CShellGraphWnd& Graph() { return m_view->Graph(); }

    std::vector<int> Channels()
    {
        // The vector is sized to the channel count first, and getAllChannelsId fills it.
        std::vector<unsigned int> ids(static_cast<std::size_t>(Graph().getChannelsCount()));
        Graph().getAllChannelsId(ids);
        return {ids.begin(), ids.end()};
    }

    QStringList AxisNames()
    {
        std::vector<unsigned int> ids(static_cast<std::size_t>(Graph().getAxesCount()));
        Graph().getAllAxesId(ids);
        QStringList names;
        for (unsigned int id : ids)
            names << Graph().getAxisName(static_cast<int>(id));
        return names;
    }

    // A period of an hour logged every 30 s, with a different wave on each channel of the map.
    void FeedHour()
    {
        m_view->BeginPeriod(kFrom, kFrom + 3600);
        // A 60 s logging period gives each channel a 30 s step, matching the samples fed below.
        m_view->SetLoggingPeriod(60);
        int wave = 0;
        // Each channel shifts the sine phase by 1 and the level by 8 more than the one before. The
        // curves lie apart, so each colour can be counted on its own.
        for (const auto& [paramId, channel] : m_view->ChannelMap()) {
            // 121 points per channel: every 30 s from the start to the end inclusive.
            for (CTime t = kFrom; t <= kFrom + 3600; t += 30) {
                const double phase = static_cast<double>(t - kFrom) / 600.0 + wave;
                Graph().addNextPoint(channel, static_cast<float>(20.0 + 5.0 * std::sin(phase) + 8.0 * wave), t);
            }
            ++wave;
        }
        m_view->EndPeriod();
    }

    std::unique_ptr<CGraphicView> m_view;
};

// Pixels of `image` inside `area` within a small distance of `colour`.
int CountColour(const QImage& image, const QRect& area, QColor colour)
{
    // The distance is the sum of the red, green and blue differences. Anything under 40 counts, so
    // shaded edges close to the colour count too.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

// Pages and media boxes of a PDF file, read from its page objects.
struct PdfPages {
    int count = 0;
    std::vector<QRectF> mediaBoxes;
};

PdfPages ReadPdfPages(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // Latin-1 maps each byte to one character, so binary streams in the file cannot break the text
    // search.
    const QString text = QString::fromLatin1(file.readAll());
    PdfPages pages;
    // The lookahead excludes /Type /Pages, the page tree node, so only page objects are counted.
    pages.count = static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
    // Captures the four numbers of each MediaBox: the lower-left and upper-right corners.
    const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
    for (auto match = box.globalMatch(text); match.hasNext();) {
        const auto m = match.next();
        pages.mediaBoxes.emplace_back(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return pages;
}

// Kilobytes of the process's resident set: now, or its peak since the last reset.
long StatusKb(const char* key)
{
    // Linux only; the process status file holds the values in kB after each key.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 is a prefix test. stol skips the spaces after the key and stops
        // before the unit.
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    }
    // -1 when the key is absent or the file cannot be read.
    return -1;
}

}

TEST_F(GraphicViewTest, ChannelsFollowTheCurrentLogger)
{
    const Logger first = ThreeChannelLogger();
    MakeCurrent(first.device);
    // The graph's title is the logger's serial number.
    EXPECT_EQ(QStringLiteral("SN-301"), Graph().getTitle());
    const std::vector<int> channels = Channels();
    ASSERT_EQ(3u, channels.size());
    QStringList names;
    for (int channel : channels)
        names << Graph().getChannelName(channel);
    EXPECT_EQ((QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("H")}), names);
    // Two axes for three channels, since T1 and T2 share a unit.
    EXPECT_EQ((QStringList{QStringLiteral("Temperature, °C"), QStringLiteral("Humidity, %")}), AxisNames());
    EXPECT_EQ(Graph().getAxisId(channels[0]), Graph().getAxisId(channels[1]));
    EXPECT_NE(Graph().getAxisId(channels[0]), Graph().getAxisId(channels[2]));
    ASSERT_EQ(3u, m_view->ChannelMap().size());
    // The i-th archival parameter id maps to the i-th channel.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(channels[i], m_view->ChannelOf(first.paramIds[i]));

    // Another logger: its own channels only, the axes of the first one stay.
    const Logger second = AddLogger(L"SN-302", {{L"U", 1, kVolt}, {L"T", 1, kCelsius}});
    MakeCurrent(second.device);
    // The second logger replaces the channels, while the axes are only added to.
    EXPECT_EQ(2, Graph().getChannelsCount());
    EXPECT_EQ((QStringList{QStringLiteral("Temperature, °C"), QStringLiteral("Humidity, %"),
                           QStringLiteral("Voltage, V")}),
              AxisNames());
    // None of the former logger's parameters keeps a channel.
    for (std::int32_t stale : first.paramIds)
        EXPECT_EQ(-1, m_view->ChannelOf(stale));
    EXPECT_NE(-1, m_view->ChannelOf(second.paramIds[1]));

    // Other hints change nothing; no current logger drops the channels and keeps the title.
    Document().UpdateAllViews(CUpdateHint(CDocumentServices::kHintDeviceLinked, first.device));
    // A hint other than the current-data reset leaves the two channels.
    EXPECT_EQ(2, Graph().getChannelsCount());
    MakeCurrent(nullptr);
    EXPECT_EQ(0, Graph().getChannelsCount());
    EXPECT_TRUE(m_view->ChannelMap().empty());
    EXPECT_EQ(QStringLiteral("SN-302"), Graph().getTitle());

    // A new view starts from the document's current logger.
    MakeCurrent(first.device);
    // A view made later picks up the current logger in InitialUpdate, without any hint.
    CGraphicView fresh(&Document());
    fresh.InitialUpdate();
    EXPECT_EQ(3, fresh.Graph().getChannelsCount());
}

TEST_F(GraphicViewTest, LoggerWhoseParametersCannotBeLoadedLeavesNoChannel)
{
    // A view without a document, so only the BuildChannels calls here change its channels.
    CGraphicView view(nullptr);
    const Logger first = ThreeChannelLogger();
    view.BuildChannels(first.device);
    ASSERT_EQ(3, view.Graph().getChannelsCount());
    ASSERT_EQ(3u, view.ChannelMap().size());
    // The database goes: the parameters of a logger not loaded yet cannot be read.
    const std::int32_t otherId = AddLogger(L"SN-303", {{L"T", 1, kCelsius}}).device->m_id;
    // The shared view goes before the application stops. The logger SN-303 is in the database, but
    // its parameters are not loaded anywhere.
    m_view.reset();
    StopApplication();
    // A CDevice made from the row alone has no parameters loaded, so BuildChannels must read them
    // from the stopped database.
    CDevice device(CDBDeviceDescr(otherId, 1, L"SN-303", 0, 1));
    view.BuildChannels(&device);
    // The failed load still drops the former logger's three channels and their map.
    EXPECT_EQ(0, view.Graph().getChannelsCount());
    EXPECT_TRUE(view.ChannelMap().empty());
    for (std::int32_t stale : first.paramIds)
        EXPECT_EQ(-1, view.ChannelOf(stale));
    EXPECT_FALSE(device.m_logicLoaded);
}

TEST_F(GraphicViewTest, PeriodSetsTimeLabelsAndTheChannelStepFollowsTheLoggingPeriod)
{
    MakeCurrent(ThreeChannelLogger().device);

    // Just under 12 hours gives time format 1 and exactly 12 hours gives 4. The channel step is
    // half the logging period (60 gives 30, 7200 gives 3600), and a period of 0 gives a step of 1.
    const struct {
        CTime from;
        std::int64_t length;
        int timeFormat;
        std::int32_t loggingPeriod;
        float step;
    } cases[] = {
        {kFrom, 11 * 3600 + 59 * 60, 1, 60, 30.0f},
        {kFrom, 12 * 3600, 4, 60, 30.0f},
        {kFrom + 2 * 86400, 86400, 4, 7200, 3600.0f},
        // A logger without a recorded logging period: one second.
        {kFrom, 3600, 1, 0, 1.0f},
    };
    for (const auto& c : cases) {
        // The length identifies the failing case.
        SCOPED_TRACE(c.length);
        m_view->BeginPeriod(c.from, c.from + c.length);
        m_view->SetLoggingPeriod(c.loggingPeriod);
        m_view->EndPeriod();
        EXPECT_EQ(c.timeFormat, Graph().getTimeFormat());
        // The shown and held intervals all equal the period's length, and the view starts at the
        // period's start.
        EXPECT_EQ(c.length, m_view->ShowInterval());
        EXPECT_EQ(c.length, Graph().getShowTimeInterval());
        EXPECT_EQ(c.length, Graph().getHoldTimeInterval());
        EXPECT_EQ(c.from, Graph().getStartShowTime());
        for (const auto& [paramId, channel] : m_view->ChannelMap())
            EXPECT_FLOAT_EQ(c.step, Graph().getChannelStepTimeInterval(channel));
    }
}

TEST_F(GraphicViewTest, TwoYearPeriodKeepsEveryPoint)
{
    MakeCurrent(ThreeChannelLogger().device);
    // Two 365-day years.
    const CTime to = kFrom + 2 * 365 * 86400;
    const int first = m_view->ChannelMap().begin()->second;
    m_view->BeginPeriod(kFrom, to);
    // The points of a former period are gone.
    EXPECT_EQ(0, Graph().getStoredTimeInterval());
    // A point every 3 hours, 5841 in all. t % 17 only makes the values vary.
    for (CTime t = kFrom; t <= to; t += 3 * 3600)
        Graph().addNextPoint(first, static_cast<float>(t % 17), t);
    m_view->EndPeriod();
    // The data span from the period's first point to its last, and the whole period is shown.
    EXPECT_EQ(kFrom, Graph().getStartDataTime());
    EXPECT_EQ(to, Graph().getEndDataTime());
    EXPECT_EQ(2 * 365 * 86400, Graph().getShowTimeInterval());
}

TEST_F(GraphicViewTest, PrintedPageIsOneA4LandscapeWithTheCurves)
{
    MakeCurrent(ThreeChannelLogger().device);
    FeedHour();
    // A print folder beneath the program folder; mkpath creates it when absent.
    const QString folder = QDir(QString::fromStdString((ProgramFolder()).string())).filePath(QStringLiteral("print"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString printed = folder + QStringLiteral("/graph.pdf");
    const QString previewed = folder + QStringLiteral("/preview.pdf");
    // Each Print and PrintPreview is preceded by naming the PDF file that the test then reads
    // back.
    Hooks().ExpectPrint(printed);
    m_view->Print();
    Hooks().ExpectPreview(previewed);
    m_view->PrintPreview();
    for (const QString& path : {printed, previewed}) {
        SCOPED_TRACE(path.toStdString());
        const PdfPages pages = ReadPdfPages(path);
        // Exactly one page, with one media box, in both files.
        EXPECT_EQ(1, pages.count);
        ASSERT_EQ(1u, pages.mediaBoxes.size());
        // A4 landscape in points: 297 x 210 mm.
        EXPECT_NEAR(841.9, pages.mediaBoxes[0].width(), 1.0);
        EXPECT_NEAR(595.3, pages.mediaBoxes[0].height(), 1.0);
    }

    // The same page drawn into a picture of A4 landscape at 254 dpi, ten pixels a millimetre.
    QImage page(2970, 2100, QImage::Format_ARGB32);
    page.setDotsPerMeterX(10000);
    page.setDotsPerMeterY(10000);
    page.fill(Qt::white);
    {
        // The painter is scoped so it finishes before the image is shown and read.
        QPainter painter(&page);
        m_view->DrawPage(painter);
    }
    QLabel shown;
    shown.setPixmap(QPixmap::fromImage(page));
    shown.resize(page.size());
    // Screenshot saves the label as a picture and gives its path. The printed PDF is copied beside
    // it, replacing one left from before.
    const QString picture = Screenshot(shown, QStringLiteral("app/printed-graph"));
    QFile::remove(QFileInfo(picture).dir().filePath(QStringLiteral("printed-graph.pdf")));
    QFile::copy(printed, QFileInfo(picture).dir().filePath(QStringLiteral("printed-graph.pdf")));
    // The middle of the page: a fifth in from each side and a quarter from top and bottom, 1782 by
    // 1050 pixels.
    const QRect middle(page.width() / 5, page.height() / 4, page.width() * 3 / 5, page.height() / 2);
    for (const auto& [paramId, channel] : m_view->ChannelMap()) {
        SCOPED_TRACE(Graph().getChannelName(channel).toStdString());
        // Over 1000 pixels near each channel's colour show its curve was drawn on the page.
        EXPECT_GT(CountColour(page, middle, QColor::fromRgb(Graph().getChannelColor(channel))), 1000);
    }
}

TEST_F(GraphicViewTest, EmptyGraphPrintsAnEmptyPage)
{
    const QString path = QDir(QString::fromStdString(ProgramFolder().string())).filePath(QStringLiteral("empty.pdf"));
    Hooks().ExpectPrint(path);
    m_view->Print();
    // Printing before any logger is current still writes one page.
    EXPECT_EQ(1, ReadPdfPages(path).count);
    MakeCurrent(ThreeChannelLogger().device);
    m_view->BeginPeriod(kFrom, kFrom + 3600);
    // A period with channels but no points also prints one page.
    m_view->EndPeriod();
    Hooks().ExpectPrint(path);
    m_view->Print();
    EXPECT_EQ(1, ReadPdfPages(path).count);
}

// Run in a process of its own by the test below, so that nothing else the test program did counts.
TEST_F(GraphicViewTest, DISABLED_PrintAt1200DpiForTheMemoryProbe)
{
    MakeCurrent(ThreeChannelLogger().device);
    FeedHour();
    const QString path = QDir(QString::fromStdString(ProgramFolder().string())).filePath(QStringLiteral("hi.pdf"));
    // Peak resident size counted from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The resident size before printing, the base the peak is measured against.
    const long before = StatusKb("VmRSS:");
    ASSERT_GT(before, 0);
    Hooks().ExpectPrint(path);
    m_view->Print();
    const long peak = StatusKb("VmHWM:");
    ASSERT_EQ(1, ReadPdfPages(path).count);
    // The only line of output the parent test parses.
    std::cout << "PEAK_KB_ABOVE_START " << peak - before << std::endl;
}

TEST_F(GraphicViewTest, HighResolutionPrintStaysSmall)
{
    // The address sanitizer's quarantine keeps freed blocks resident; the probe counts what the program holds.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Any options already set are kept, and the new one is appended after a ':'.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':')) +
                           QStringLiteral("quarantine_size_mb=0"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // The same test program, running only the disabled probe test in a process of its own.
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=GraphicViewTest.DISABLED_PrintAt1200DpiForTheMemoryProbe")});
    // Waits up to 300 seconds for the probe to finish.
    ASSERT_TRUE(probe.waitForFinished(300'000));
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    ASSERT_EQ(0, probe.exitCode()) << output.toStdString();
    const auto match = QRegularExpression(QStringLiteral("PEAK_KB_ABOVE_START (\\d+)")).match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    const long aboveStart = match.captured(1).toLong();
    RecordProperty("peak_kb_above_start", std::to_string(aboveStart));
    // The peak while printing must stay under 100 MiB above the start.
    EXPECT_LT(aboveStart, 100 * 1024);
}
