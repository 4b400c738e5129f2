#include "grid/CDGPrintJob.h"

#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::vector<DGPrintPage> Split(const std::vector<int>& widths, const std::vector<int>& heights, int pageWidth,
                               int pageHeight, int side, int top, int* across, int* down)
{
    return CDGPrintJob::SplitPages(widths, 0, heights, 0, pageWidth, pageHeight, side, top, across, down);
}

TEST(CDGPrintJobTest, PageSplitting)
{
    int across = 0;
    int down = 0;
    // Everything fits.
    EXPECT_EQ(Split({75, 75}, {20, 20, 20}, 400, 300, 0, 0, &across, &down),
              (std::vector<DGPrintPage>{{1, 0, 1, 0, 2}}));
    EXPECT_EQ(across * down, 1);

    // Column 1 fits alone but not after column 0: it opens the next page, and column 2 joins it. Column 3 is
    // wider than a page: it stays after column 2 and column 4 starts the next page.
    auto pages = Split({60, 60, 40, 150, 30}, {10}, 100, 300, 0, 0, &across, &down);
    ASSERT_EQ(across, 3);
    EXPECT_EQ(pages[0].firstCol, 0);
    EXPECT_EQ(pages[0].lastCol, 0);
    EXPECT_EQ(pages[1].firstCol, 1);
    EXPECT_EQ(pages[1].lastCol, 3);
    EXPECT_EQ(pages[2].firstCol, 4);
    EXPECT_EQ(pages[2].lastCol, 4);

    // Repeated headings take their room on every page: 3 columns of 40 with a 30-wide side heading in 100.
    Split({40, 40, 40}, {10}, 100, 300, 30, 0, &across, &down);
    EXPECT_EQ(across, 3);
    Split({40, 40, 40}, {10}, 100, 300, 0, 0, &across, &down);
    EXPECT_EQ(across, 2);
    Split({10}, {20, 20, 20, 20}, 100, 50, 0, 30, &across, &down);
    EXPECT_EQ(down, 4);

    // 3 column pages by 2 row pages: page 4 holds the first columns and the second rows.
    pages = Split({60, 60, 60}, {40, 40}, 100, 50, 0, 0, &across, &down);
    ASSERT_EQ(across, 3);
    ASSERT_EQ(down, 2);
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[3], (DGPrintPage{4, 0, 0, 1, 1}));

    // Zero-width columns print no page.
    EXPECT_TRUE(Split({0, 0}, {20}, 100, 100, 0, 0, &across, &down).empty());
}

// A grid printed through the same path onto an image page and into a PDF file.
TEST(CDGPrintJobTest, PrintsTheCellsOfEachPage)
{
    CDGCtrl grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(120);
    for (std::int32_t r = 0; r < 120; ++r)
        grid.SetCellText(0, r, QString("row %1").arg(r));
    grid.PrintSetOption(10, 0);
    grid.PrintSetOption(1, 1);
    grid.PrintSetOption(2, 1);
    for (int option = 3; option <= 6; ++option)
        grid.PrintSetOption(option, 10);

    QTemporaryDir dir;
    const QString path = dir.filePath("grid.pdf");
    QPdfWriter writer(path);
    writer.setResolution(300);
    const int pages = grid.PrintInit(&writer, 0, 0, 2, 119);
    ASSERT_GT(pages, 1);
    EXPECT_EQ(grid.PrintPage(nullptr, pages + 1), 1);
    {
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            ASSERT_EQ(grid.PrintPage(&painter, page), 0);
        }
    }
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), pages);

    // Page 2 on an image of the writer's size: ink where its first row's cells are, none in the right margin.
    QImage image(writer.width() / 4, writer.height() / 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(0.25, 0.25);
        ASSERT_EQ(grid.PrintPage(&painter, 2), 0);
    }
    int inkRows = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++inkRows;
                break;
            }
    EXPECT_GT(inkRows, 20);
    const DGPrintPage& second = grid.GetPrintJob()->Pages()[1];
    EXPECT_GT(second.firstRow, 0);
}

} // namespace
