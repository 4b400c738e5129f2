// Helpers of the report tests: page images, the test-artefact folder and the PDF tools.
#include "reports/tests/ReportTestSupport.h"

#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportBandItemBase.h"

#include <QDir>
#include <QPainter>

#include <cstdio>

// Format_RGB32 filled white, so InkIn counts anything drawn on it.
QImage PageImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 254 dots per inch: one pixel is 0.1 mm.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    return image;
}

void PrintBands(CReport& report, QImage& image)
{
    QPainter painter(&image);
    for (int i = 0; i < CReport::kBandCount; ++i) {
        CReportBand& band = report.GetBand(static_cast<CReport::BandIndex>(i));
        if (!band.m_visible)
            continue;
        // Each item prints at the band's origin moved up by the tab height, so bands are placed
        // without their tabs.
        for (const auto& item : band.GetItems())
            item->Print(painter, QPoint(band.m_x, band.m_y - band.m_tabHeight));
    }
}

QString SaveArtifact(const QImage& image, const QString& name)
{
    // KELVARO_TEST_ARTIFACTS overrides the folder; otherwise test-artifacts under the build
    // directory is used, and mkpath creates it if missing.
    const QByteArray folder = qgetenv("KELVARO_TEST_ARTIFACTS");
    const QDir dir(folder.isEmpty() ? QStringLiteral(KELVARO_BUILD_DIR "/test-artifacts") : QString::fromLocal8Bit(folder));
    if (!dir.mkpath(QStringLiteral(".")))
        return {};
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    // Empty when the folder cannot be made or the save fails.
    return image.save(path) ? path : QString();
}

int InkIn(const QImage& image, const QRect& rect)
{
    int ink = 0;
    // Only the part of rect inside the image is scanned, so a rect wholly outside gives 0.
    // Anti-aliased grey edges count as ink too.
    const QRect clipped = rect & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return ink;
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    // Reads standard output in pieces of up to 4095 characters until end of file; if popen fails
    // the result is empty. Standard error is not read.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        pclose(pipe);
    }
    return output;
}

int PdfPageCount(const QString& path)
{
    const std::string info = RunCommand("pdfinfo '" + path.toStdString() + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    // Parses the number after "Pages:" (stoi skips the spaces in between). The result is -1 when
    // pdfinfo printed no such line, for example when its output is empty.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}
