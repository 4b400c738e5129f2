/*
 * Drives CReportView over a document holding one two-channel device. It checks the view's scroll
 * sizes and keys, the grey gaps with page captions between pages, and the page set-up dialog. It
 * also checks printing and preview into PDF files, section switches, shipped languages and
 * headings wider than their columns. The fixture loads data the way the main frame does:
 * BeginPeriod, records into the document's report, events through the view, then EndPeriod.
 * Dialogs, message boxes, print and preview are answered through the application fixture's hooks.
 * PDFs are read back with pdfinfo, pdftotext and pdftoppm, so page numbers and word positions in
 * millimetres can be compared with the layout.
 */
#include "app/shell/CDialogOpeners.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CSwitchPane.h"
#include "devices/CDevice.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportBandItemBase.h"
#include "reports/CReportGraphic.h"
#include "reports/CReportMemo.h"
#include "reports/CReportPageSetupDialog.h"
#include "reports/CReportView.h"
#include "reports/RegisterReportOpeners.h"
#include "reports/tests/ReportTestSupport.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/screenshot/SaveScreenshot.h"

#include <QDir>
#include <QTextDocumentFragment>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// 1 June 2026 00:00:00 in Kyiv.
constexpr CTime kStart = 1780261200;

CDeviceLogic Channel(int id, const std::wstring& text)
{
    CDeviceLogic logic;
    logic.m_id = id;
    logic.m_showText = text;
    logic.m_archival = 1;
    return logic;
}

// The "Page k of N" line of each page of the PDF, in page order.
QStringList PageNumbers(const QString& path)
{
    // pdftotext writes the pages in order, so the matches come out page by page.
    const QString text = QString::fromStdString(RunCommand("pdftotext '" + path.toStdString() + "' - 2>/dev/null"));
    QStringList numbers;
    const QRegularExpression line(QStringLiteral("Page \\d+ of \\d+"));
    for (auto match = line.globalMatch(text); match.hasNext();)
        numbers.append(match.next().captured());
    return numbers;
}

// A word of a PDF page and its box on the sheet, in mm from the sheet's top-left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

std::vector<PdfWord> FirstPageWords(const QString& path)
{
    // With -bbox, pdftotext gives page 1 as HTML, one word element per word with its box in
    // points; stderr is dropped.
    const QString html =
        QString::fromStdString(RunCommand("pdftotext -bbox -f 1 -l 1 '" + path.toStdString() + "' - 2>/dev/null"));
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // 1 pt is 25.4 / 72 mm, so a yMax of 72 pt is 25.4 mm below the sheet's top.
    constexpr double kMmPerPoint = 25.4 / 72;
    std::vector<PdfWord> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QPointF from(m.captured(1).toDouble() * kMmPerPoint, m.captured(2).toDouble() * kMmPerPoint);
        const QPointF to(m.captured(3).toDouble() * kMmPerPoint, m.captured(4).toDouble() * kMmPerPoint);
        // Word texts come HTML-escaped and are decoded before comparing, so "&amp;" becomes "&".
        words.push_back({QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText(), QRectF(from, to)});
    }
    return words;
}

class ReportViewTest : public CApplicationFixture
{
protected:
    // Each test starts with a new document, one device SN-20417 with archival channels 100
    // Temperature and 101 Humidity, and a 600 x 500 view.
    ReportViewTest()
    {
        RegisterReportOpeners();
        m_document.OnNewDocument();
        CDBDeviceDescr row;
        row.m_id = 1;
        row.m_serialNo = L"SN-20417";
        auto device = std::make_unique<CDevice>(row);
        device->m_logic = {Channel(100, L"Temperature"), Channel(101, L"Humidity")};
        device->m_logicLoaded = true;
        m_device = m_document.AddDevice(std::move(device), false);
        m_view = std::make_unique<CReportView>(&m_document);
        m_view->resize(600, 500);
        m_view->InitialUpdate();
    }
    ~ReportViewTest() override
    {
        // The view goes before the document's contents are deleted. The openers and the report
        // maker are cleared so no later test inherits them.
        m_view.reset();
        m_document.DeleteContents();
        CDialogOpeners::Clear();
        CDocumentReport::InstallMaker({});
    }

    CReport& Report() { return *m_view->Report(); }

    // The data-reset hint makes the views take the current device; the first test checks that the
    // report then has both channels.
    void MakeCurrent()
    {
        m_document.SetCurrentDevice(m_device);
        m_document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, m_device));
    }

    // A period load of `rows` rows 10 s apart for both channels and `events` events, as the main frame makes it.
    void Load(int rows, int events)
    {
        // Rows are 10 s apart. Channel 100 starts at 20.0 and 101 at 55.0, rising 0.1 a row and
        // repeating every 50 rows; events are 60 s apart.
        m_view->BeginPeriod(kStart, kStart + 10 * rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 2; ++c) {
                CDBArchRecord record;
                record.m_paramId = 100 + c;
                record.m_dateTime = kStart + 10 * r;
                record.m_state = 0;
                record.m_data = (c == 0 ? 20.0 : 55.0) + (r % 50) * 0.1;
                m_document.GetReport()->AddArchRecord(record);
            }
        }
        for (int e = 0; e < events; ++e) {
            CDBDeviceEventRecord event;
            event.m_dateTime = kStart + 60 * e;
            event.m_text = L"Event " + std::to_wstring(e + 1);
            m_view->AddEvent(event);
        }
        // The page counts the tests read are taken after EndPeriod.
        m_view->EndPeriod();
    }

    QString Artifact(const QString& name) const
    {
        // PDFs and rendered pages go next to the test program.
        const QDir dir(QString::fromStdString(ProgramFolder().string()));
        return dir.filePath(name);
    }

    CKelvaroDoc m_document;
    CDevice* m_device = nullptr;
    std::unique_ptr<CReportView> m_view;
};

}

TEST_F(ReportViewTest, ThreePagesOnA4GiveTheScrollSizesAndPageDownMovesOnePage)
{
    MakeCurrent();
    ASSERT_EQ(2u, Report().GetChannels().size());
    Load(300, 6);
    ASSERT_EQ(3, m_view->PageCount());
    EXPECT_EQ(2100, m_view->TotalWidth());
    // Three pages of 2970 with gaps of 100: 3 x 3070 + 100 = 9310. A page step is one page plus
    // its gap.
    EXPECT_EQ(9310, m_view->TotalHeight());
    QScrollBar& vertical = *m_view->verticalScrollBar();
    EXPECT_EQ(3070, vertical.pageStep());
    EXPECT_EQ(38, vertical.singleStep());
    EXPECT_EQ(210, m_view->horizontalScrollBar()->singleStep());

    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    // PageDown moves one page step and Down moves 38; PageUp then goes back one page: 3070 + 38 -
    // 3070 = 38.
    QTest::keyClick(m_view.get(), Qt::Key_PageDown);
    EXPECT_EQ(3070, vertical.value());
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    EXPECT_EQ(3108, vertical.value());
    QTest::keyClick(m_view.get(), Qt::Key_PageUp);
    EXPECT_EQ(38, vertical.value());
    QTest::keyClick(m_view.get(), Qt::Key_End);
    EXPECT_EQ(vertical.maximum(), vertical.value());
    QTest::keyClick(m_view.get(), Qt::Key_Home);
    EXPECT_EQ(0, vertical.value());
}

TEST_F(ReportViewTest, PageCaptionsAboveEachPageAndACentredColumn)
{
    MakeCurrent();
    Load(300, 6);
    ASSERT_EQ(3, m_view->PageCount());
    // Wider than the page: grey strips left and right; high enough for the gaps above pages 2 and 3.
    m_view->resize(1400, 1300);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    // Scrolled so that the gap above page 2 is at the top.
    m_view->verticalScrollBar()->setValue(3070);
    const QImage shot = m_view->viewport()->grab().toImage();
    Screenshot(*m_view, QStringLiteral("reports/report-view-pages-2-and-3"));

    const double scale = m_view->Scale();
    const int pageWidth = static_cast<int>(2100 * scale);
    // The page column is centred, with (shot width - page width) / 2 of grey on each side.
    const int left = (shot.width() - pageWidth) / 2;
    ASSERT_GT(left, 20);
    EXPECT_EQ(QColor(128, 128, 128), shot.pixelColor(left / 2, shot.height() / 2));
    EXPECT_EQ(QColor(128, 128, 128), shot.pixelColor(shot.width() - left / 2, shot.height() / 2));
    // 150 units down, just right of the centre, is white page below the gap.
    EXPECT_EQ(QColor(255, 255, 255), shot.pixelColor(left + pageWidth / 2 + 20, static_cast<int>(150 * scale)));

    // Each gap carries its caption: rendered apart in the same font at the same place, the strips match.
    const auto caption = [&](int page, int yUnits) {
        QImage expected(pageWidth, static_cast<int>(std::ceil((yUnits + 100) * scale)) + 1, QImage::Format_RGB32);
        expected.fill(QColor(128, 128, 128));
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(scale, scale);
        QFont font(QStringLiteral("Arial"));
        // Dividing by the image's logical DPI keeps the glyph height in painter units the same on
        // any screen.
        font.setPointSizeF(3048.0 / expected.logicalDpiY());
        font.setBold(true);
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, yUnits, 2100, 100), Qt::AlignCenter,
                         QStringLiteral("---  Page %1 of 3  ---").arg(page));
        painter.end();
        const int top = static_cast<int>(yUnits * scale) + 1;
        // Dropping one row at the top and three from the height skips edge rows where rounding of
        // the scale can differ.
        return expected.copy(0, top, pageWidth, static_cast<int>(100 * scale) - 3);
    };
    // Counts pixels whose lightness differs by more than 40, so small anti-aliasing differences
    // are ignored.
    const auto differing = [](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                count += std::abs(QColor(a.pixel(x, y)).lightness() - QColor(b.pixel(x, y)).lightness()) > 40;
        return count;
    };
    const auto strip = [&](int yUnits) {
        return shot.copy(left, static_cast<int>(yUnits * scale) + 1, pageWidth, static_cast<int>(100 * scale) - 3);
    };
    const QImage gap2 = strip(0);
    const QImage gap3 = strip(3070);
    int white = 0;
    for (int y = 0; y < gap2.height(); ++y)
        for (int x = 0; x < gap2.width(); ++x)
            white += QColor(gap2.pixel(x, y)).lightness() > 200;
    EXPECT_GT(white, 50) << "white text in the gap";
    EXPECT_LT(differing(gap2, caption(2, 0)), 20) << "\"---  Page 2 of 3  ---\" above page 2";
    EXPECT_LT(differing(gap3, caption(3, 3070)), 20) << "\"---  Page 3 of 3  ---\" above page 3";
    // The page-3 caption must differ from gap 2, which shows the comparison can tell the page
    // numbers apart.
    EXPECT_GT(differing(gap2, caption(3, 0)), 20) << "the page number makes a difference";
}

TEST_F(ReportViewTest, PageSetUpAppliesRefusesAndTurnsThePaper)
{
    MakeCurrent();
    Load(100, 5);
    // The hook answers the page set-up dialog: all four margins 20 mm, then OK.
    Hooks().ExpectDialog(CReportView::kPageSetupDialogId, [](QDialog& dialog) {
        auto& setup = static_cast<CReportPageSetupDialog&>(dialog);
        for (QSpinBox* box : {&setup.TopMargin(), &setup.BottomMargin(), &setup.LeftMargin(), &setup.RightMargin()})
            box->setValue(20);
        setup.Buttons().button(QDialogButtonBox::Ok)->click();
    });
    m_view->OnPageSetup();
    CPageParameters parameters = Report().GetPageParameters();
    // 20 mm is 200 units, so the printable width 2100 - 2 x 200 = 1700 reaches the data band and
    // the graph.
    EXPECT_EQ(200, parameters.m_topMargin);
    EXPECT_EQ(200, parameters.m_rightMargin);
    EXPECT_EQ(1700, Report().GetPrintableWidth());
    EXPECT_EQ(1700, Report().GetBand(CReport::kData).m_width);
    EXPECT_EQ(1700, Report().GetGraphItem()->m_width);
    for (const auto& item : Report().GetBand(CReport::kReportHeader).GetItems()) {
        // The Humidity summary is placed 300 short of the printable width, at 1400.
        if (item->m_name == L"agv_Humidity") {
            EXPECT_EQ(1700 - 300, item->m_x) << "the summary follows the width";
        }
    }

    // 140 mm top and bottom leave no room: the message names what fits, nothing changes.
    Hooks().ExpectDialog(CReportView::kPageSetupDialogId, [this](QDialog& dialog) {
        auto& setup = static_cast<CReportPageSetupDialog&>(dialog);
        setup.TopMargin().setValue(140);
        setup.BottomMargin().setValue(140);
        Hooks().ExpectBox(QStringLiteral("These margins leave no room for one page of the report. Top and bottom may "
                                         "take at most 219 mm together, left and right at most 161 mm together."),
                          QMessageBox::Warning);
        setup.Buttons().button(QDialogButtonBox::Ok)->click();
        // The warning leaves the dialog open rather than accepting the margins.
        EXPECT_TRUE(dialog.isVisible());
    });
    m_view->OnPageSetup();
    // The parameters stay as the 20 mm set-up left them, and the report still has pages.
    EXPECT_TRUE(parameters == Report().GetPageParameters());
    EXPECT_GT(m_view->PageCount(), 0);

    Hooks().ExpectDialog(CReportView::kPageSetupDialogId, [](QDialog& dialog) {
        auto& setup = static_cast<CReportPageSetupDialog&>(dialog);
        // Landscape swaps paper width and height to 2970 x 2100.
        setup.Landscape().setChecked(true);
        setup.Buttons().button(QDialogButtonBox::Ok)->click();
    });
    m_view->OnPageSetup();
    EXPECT_EQ(2970, Report().GetPageParameters().m_paperWidth);
    EXPECT_EQ(2100, Report().GetPageParameters().m_paperHeight);
    const int width = 2970 - 400;
    // The graph height follows the new printable width: 2570 / 2 - 100 = 1185.
    EXPECT_EQ(width / 2 - 100, Report().GetGraphItem()->m_height);
    EXPECT_EQ(2970, m_view->TotalWidth());
}

TEST_F(ReportViewTest, PageSetUpWithoutAReport)
{
    // With the document's contents deleted there is no report, so page set-up shows a critical box
    // and the layout gives no pages.
    m_document.DeleteContents();
    Hooks().ExpectBox(QStringLiteral("Not specified report"), QMessageBox::Critical);
    m_view->OnPageSetup();
    m_view->UpdateLayout();
    EXPECT_EQ(0, m_view->PageCount());
}

TEST_F(ReportViewTest, PrintAndPreviewThroughTheHooksHoldTheViewsPages)
{
    MakeCurrent();
    Load(2880, 30);
    const int pages = m_view->PageCount();
    const CPageParameters paper = Report().GetPageParameters();

    // Laid out again for the printable area of the printer Print makes, the report would take another page count.
    QPrinter printer(QPrinter::HighResolution);
    m_view->PreparePrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    // The probe is a default report with the same channels, sections, rows and events, and paper
    // the size of the printer's printable area in 0.1 mm.
    auto probe = MakeDefaultReport();
    for (const CDeviceLogic& channel : Report().GetChannels())
        probe->AddChannel(channel);
    probe->m_showGraph = Report().m_showGraph;
    probe->m_showEventLog = Report().m_showEventLog;
    probe->SetPaperSize(static_cast<int>(std::lround(printable.width() * 10)),
                        static_cast<int>(std::lround(printable.height() * 10)));
    for (const CArchRow& row : Report().GetRows())
        for (const CDBArchRecord& record : row.GetValues())
            probe->AddArchRecord(record);
    for (const CDBDeviceEventRecord& event : Report().GetEvents())
        probe->AddEvent(event);
    probe->Paginate();
    // The probe's page count must differ, so equal counts below show that the view's own pages
    // were printed, not a layout made for the printer.
    ASSERT_NE(pages, probe->GetPageCount()) << "enough pages for the drift to show";

    // Cancelled at the print dialog: nothing changes.
    Hooks().ExpectPrint(QString());
    m_view->Print();
    EXPECT_TRUE(paper == Report().GetPageParameters());
    EXPECT_EQ(pages, m_view->PageCount());

    const QString printed = Artifact(QStringLiteral("report.pdf"));
    Hooks().ExpectPrint(printed);
    m_view->Print();
    const QString previewed = Artifact(QStringLiteral("preview.pdf"));
    Hooks().ExpectPreview(previewed);
    m_view->PrintPreview();
    // Both PDFs hold exactly the view's pages, numbered "Page 1 of N" to "Page N of N" in order.
    for (const QString& pdf : {printed, previewed}) {
        SCOPED_TRACE(pdf.toStdString());
        EXPECT_EQ(pages, PdfPageCount(pdf));
        const QStringList numbers = PageNumbers(pdf);
        ASSERT_EQ(pages, numbers.size());
        for (int page = 1; page <= pages; ++page)
            EXPECT_EQ(QStringLiteral("Page %1 of %2").arg(page).arg(pages), numbers[page - 1]);
    }
    // Printing and preview leave the view's paper and pagination untouched.
    EXPECT_TRUE(paper == Report().GetPageParameters());
    EXPECT_EQ(pages, m_view->PageCount());
}

TEST_F(ReportViewTest, EveryPrinterPrintsTheViewsPagesWithinItsPrintableArea)
{
    MakeCurrent();
    Load(1000, 10);
    const int pages = m_view->PageCount();
    const CPageParameters paper = Report().GetPageParameters();
    struct Case {
        const char* name;
        QPrinter::PrinterMode mode;
        std::optional<QMarginsF> margins;
        // The paper fits the sheet as it is: the page-number line prints where the view shows it on the paper.
        bool trueSize;
    };
    const Case cases[] = {
        {"high-resolution", QPrinter::HighResolution, std::nullopt, true},
        {"screen-resolution", QPrinter::ScreenResolution, std::nullopt, true},
        {"printable-203x289", QPrinter::HighResolution, QMarginsF(3.5, 4, 3.5, 4), true},
        {"margins-wider-than-the-reports", QPrinter::HighResolution, QMarginsF(15, 15, 15, 15), false},
    };
    // The page-number line of the page footer on the paper, in mm: the footer's last 6 mm above the bottom margin.
    const double footerTop = (paper.m_paperHeight - paper.m_bottomMargin - 60) / 10.0;
    // With a bottom margin of 100, for example, the line runs from 281 to 287 mm.
    const double footerBottom = (paper.m_paperHeight - paper.m_bottomMargin) / 10.0;
    constexpr double kSlack = 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(c.mode);
        // PreparePrinter sets the printer up from the report's paper. Margins set afterwards stand
        // for a printer with a smaller printable area.
        m_view->PreparePrinter(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = Artifact(QStringLiteral("printed-%1.pdf").arg(QLatin1String(c.name)));
        printer.setOutputFileName(pdf);
        if (c.margins) {
            ASSERT_TRUE(printer.setPageMargins(*c.margins, QPageLayout::Millimeter));
        }
        const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Millimeter);
        // PrintPages must print the view's pages whatever the printer's resolution and margins.
        ASSERT_TRUE(m_view->PrintPages(printer));
        EXPECT_EQ(pages, PdfPageCount(pdf));
        EXPECT_EQ(QStringLiteral("Page 1 of %1").arg(pages), PageNumbers(pdf).value(0));
        EXPECT_TRUE(paper == Report().GetPageParameters());
        EXPECT_EQ(pages, m_view->PageCount());

        const std::vector<PdfWord> words = FirstPageWords(pdf);
        ASSERT_GT(words.size(), 20u);
        // Every word of page 1 must lie in the printer's printable area, within the slack.
        for (const PdfWord& word : words)
            EXPECT_TRUE(printable.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(word.box))
                << word.text.toStdString() << " lies outside the printable area";
        const auto number = std::find_if(words.begin(), words.end(),
                                         [](const PdfWord& word) { return word.text == QStringLiteral("Page"); });
        ASSERT_NE(words.end(), number);
        // True-size cases keep the page number on the footer line. With 15 mm printer margins the
        // page is shrunk, so the word moves off the line.
        const bool onTheLine = number->box.top() >= footerTop - kSlack && number->box.bottom() <= footerBottom + kSlack;
        EXPECT_EQ(c.trueSize, onTheLine) << "the page number at " << number->box.top() << " to "
                                         << number->box.bottom() << " mm";
    }
}

TEST_F(ReportViewTest, AReportOnLandscapePaperPrintsInLandscape)
{
    CPageParameters parameters = Report().GetPageParameters();
    // Swapping width and height makes the report's paper landscape A4.
    std::swap(parameters.m_paperWidth, parameters.m_paperHeight);
    Report().SetPageParameters(parameters);
    QPrinter printer;
    m_view->PreparePrinter(printer);
    EXPECT_EQ(QPageLayout::Landscape, printer.pageLayout().orientation());
    EXPECT_EQ(QPageSize::A4, printer.pageLayout().pageSize().id());
}

TEST_F(ReportViewTest, ThePrintedReportHoldsItsTextsAndTheGraph)
{
    // A label with non-ASCII text checks that such text reaches the PDF's text.
    m_device->m_labelLink = m_document.AddLabel(std::make_unique<CLabel>(CDBLabelDescr(9, L"Склад 'Північ'")), false);
    MakeCurrent();
    Load(300, 6);
    const QString pdf = Artifact(QStringLiteral("texts.pdf"));
    Hooks().ExpectPrint(pdf);
    m_view->Print();
    const int count = PdfPageCount(pdf);
    ASSERT_GT(count, 1);
    // -layout keeps each line's words together, so multi-word texts such as the label can be
    // found.
    const std::string text = RunCommand("pdftotext -layout '" + pdf.toStdString() + "' - 2>/dev/null");
    // 300 rows 10 s apart end the period at 00:50:00.
    for (const std::string& expected :
         {std::string("Report"), std::string("SN-20417"), std::string("Склад 'Північ'"), std::string("01.06.2026"),
          std::string("00:50:00"),
          std::string("Page 1 of ") + std::to_string(count)})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected;
    // Each channel's minimum, maximum and average, as the report formats them, must appear in the
    // printed text.
    for (const int id : {100, 101})
        for (const std::wstring& value :
             {Report().GetChannelMinimum(id), Report().GetChannelMaximum(id), Report().GetChannelAverage(id)})
            EXPECT_NE(std::string::npos, text.find(QString::fromStdWString(value).toStdString()))
                << QString::fromStdWString(value).toStdString();

    // The last page rendered: it ends with the graph, whose curves and legend are its only coloured pixels.
    const QString prefix = Artifact(QStringLiteral("last"));
    // Renders only the last page at 50 dpi to a PNG whose name starts with "last"; the single
    // match is that page.
    RunCommand("pdftoppm -r 50 -png -f " + std::to_string(count) + " -l " + std::to_string(count) + " '" +
        pdf.toStdString() + "' '" + prefix.toStdString() + "'");
    QDir folder(QString::fromStdString(ProgramFolder().string()));
    const QStringList found = folder.entryList({QStringLiteral("last*.png")});
    ASSERT_EQ(1, found.size());
    const QImage page(folder.filePath(found.front()));
    ASSERT_FALSE(page.isNull());
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Same test as in the pagination test: colour components differing by more than 60.
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    }
    EXPECT_GT(coloured, 50);
}

TEST_F(ReportViewTest, ChannelChoiceAndSwitchesReachTheViewThroughTheRebuild)
{
    MakeCurrent();
    Load(300, 120);
    CDocumentReport& report = *m_document.GetReport();
    const int all = m_view->PageCount();

    // What the report toolbar does when a channel row is unticked: the others in their list order.
    report.RemoveAllChannels();
    report.AddChannel(Channel(101, L"Humidity"));
    // Rebuild returns 0, and the data band then holds date, time and the one channel left.
    EXPECT_EQ(0, m_view->OnRebuildReport());
    const auto titles = [this] {
        std::vector<std::wstring> names;
        for (const auto& item : Report().GetBand(CReport::kData).GetItems())
            names.push_back(item->m_name);
        return names;
    };
    EXPECT_EQ((std::vector<std::wstring>{L"Value_DateItem", L"Value_TimeItem", L"Humidity"}), titles());

    // The period is loaded again before page counts are compared.
    Load(300, 120);
    const int oneChannel = m_view->PageCount();
    // Dropping the table and then the event log each lowers the page count; with only the graph
    // left the report is one page.
    report.SetSectionOn(CDocumentReport::Section::kTable, false);
    m_view->OnRebuildReport();
    const int noTable = m_view->PageCount();
    EXPECT_LT(noTable, oneChannel);
    report.SetSectionOn(CDocumentReport::Section::kEventLog, false);
    m_view->OnRebuildReport();
    EXPECT_LT(m_view->PageCount(), noTable);
    EXPECT_EQ(1, m_view->PageCount());
    EXPECT_NE(nullptr, Report().GetGraphItem());
    // Turning the graph off removes the graph item altogether.
    report.SetSectionOn(CDocumentReport::Section::kGraph, false);
    m_view->OnRebuildReport();
    EXPECT_EQ(nullptr, Report().GetGraphItem());
    // One channel never takes more pages than two.
    EXPECT_GE(all, oneChannel);
}

TEST_F(ReportViewTest, TheSwitchPaneMakesTheViewAndForwardsPageSetUp)
{
    CSwitchPane pane(&m_document);
    pane.resize(900, 700);
    // CreateViews makes the report view inside the pane.
    pane.CreateViews();
    auto* view = qobject_cast<CReportView*>(pane.ReportView());
    ASSERT_NE(nullptr, view);
    pane.ShowReport();
    // No period is loaded, yet the report has one page.
    EXPECT_EQ(1, view->PageCount());
    // The dialog is rejected, and the pane still reports the command as handled.
    Hooks().ExpectDialog(CReportView::kPageSetupDialogId, [](QDialog& dialog) { dialog.reject(); });
    EXPECT_TRUE(pane.OnCommand(CSwitchPane::kPageSetupCommand));
    EXPECT_EQ(0, pane.RebuildReport());
}

// The report pane, its toolbar and the report's own texts in each shipped language.
TEST_F(ReportViewTest, ReportPaneFitsItsTextsInEveryShippedLanguage)
{
    // Each shipped language is loaded in turn and a new pane is built under it, so every text
    // comes from that language.
    for (const char* file : kShippedLanguageFiles) {
        SCOPED_TRACE(file);
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        CSwitchPane pane(&m_document);
        pane.resize(1000, 700);
        pane.CreateViews();
        pane.ShowReport();
        MakeCurrent();
        auto* view = qobject_cast<CReportView*>(pane.ReportView());
        ASSERT_NE(nullptr, view);
        view->OnRebuildReport();
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        for (int b = 0; b < CReport::kBandCount; ++b) {
            for (const auto& item : view->Report()->GetBand(static_cast<CReport::BandIndex>(b)).GetItems()) {
                // Each memo's text must fit its box as laid out in the current language.
                if (const auto* memo = dynamic_cast<const CReportMemo*>(item.get())) {
                    EXPECT_TRUE(memo->LayOutText(QPoint()).Fits()) << QString::fromStdWString(memo->GetText()).toStdString();
                }
            }
        }
        ExpectNoMissingTexts(pane);
        // The first ten characters of the language file name the screenshot.
        Screenshot(pane, QStringLiteral("reports/report-pane-%1").arg(QString::fromLatin1(file, 10)));
        EXPECT_TRUE(TextsFit(pane));
    }
}

TEST_F(ReportViewTest, APaperWithoutRoomShowsTheReasonInsteadOfPages)
{
    MakeCurrent();
    Load(50, 2);
    CPageParameters parameters = Report().GetPageParameters();
    // 1400 top and bottom leave no room, as in the pagination test.
    parameters.m_topMargin = 1400;
    parameters.m_bottomMargin = 1400;
    Report().SetPageParameters(parameters);
    m_view->UpdateLayout();
    EXPECT_EQ(0, m_view->PageCount());
    // With no pages the scrollable height falls to 100 units.
    EXPECT_EQ(100, m_view->TotalHeight());
    EXPECT_FALSE(Report().GetPaginationError().empty());
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    const QImage shot = m_view->viewport()->grab().toImage();
    int white = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            white += QColor(shot.pixel(x, y)).lightness() > 200;
    // The reason is drawn light on the grey background, and the corner pixel stays grey.
    EXPECT_GT(white, 100) << "the reason is written on the grey background";
    EXPECT_EQ(QColor(128, 128, 128), shot.pixelColor(2, 2));
}

// Column headings wider than their columns: four channels "Temperature1" to "Temperature4" in °C print with each
// name whole inside its column and each unit whole inside the unit column, in print and in the preview alike, and
// no text of the report is cut on any page the view draws.
TEST_F(ReportViewTest, HeadingsWiderThanTheirColumnsPrintWholeInsideThem)
{
    CDBDeviceDescr row;
    row.m_id = 2;
    row.m_serialNo = L"SN-4T";
    auto device = std::make_unique<CDevice>(row);
    // Four channels, 200 to 203, named Temperature1 to Temperature4 in unit 0 (°C per the line's
    // note), whose names are wider than their columns.
    for (int i = 0; i < 4; ++i) {
        CDeviceLogic logic = Channel(200 + i, L"Temperature" + std::to_wstring(i + 1));
        logic.m_measUnitId = 0; // °C
        device->m_logic.push_back(logic);
    }
    device->m_logicLoaded = true;
    CDevice* logger = m_document.AddDevice(std::move(device), false);
    m_document.SetCurrentDevice(logger);
    m_document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, logger));
    ASSERT_EQ(4u, Report().GetChannels().size());
    // 60 rows 10 s apart fill the 600 s period. Values start at -12.5, rise 0.25 a row, plus 1 per
    // channel.
    m_view->BeginPeriod(kStart, kStart + 600);
    for (int r = 0; r < 60; ++r) {
        for (int c = 0; c < 4; ++c) {
            CDBArchRecord record;
            record.m_paramId = 200 + c;
            record.m_dateTime = kStart + 10 * r;
            record.m_state = 0;
            record.m_data = -12.5 + c + r * 0.25;
            m_document.GetReport()->AddArchRecord(record);
        }
    }
    m_view->EndPeriod();

    // Every text of every page, each drawn with its own values, fits its box as the view, the preview and the
    // printer draw it.
    ASSERT_EQ(2, m_view->PageCount());
    // Each page is drawn, then every memo of every band is checked with the values that page left
    // in it.
    for (int page = 1; page <= 2; ++page) {
        QImage image = PageImage(2100, 2970);
        QPainter painter(&image);
        Report().PrintPage(painter, page, QPoint());
        for (int b = 0; b < CReport::kBandCount; ++b) {
            for (const auto& item : Report().GetBand(static_cast<CReport::BandIndex>(b)).GetItems()) {
                if (const auto* memo = dynamic_cast<const CReportMemo*>(item.get())) {
                    EXPECT_TRUE(memo->LayOutText(QPoint()).Fits())
                        << page << " " << QString::fromStdWString(memo->GetText()).toStdString();
                }
            }
        }
    }
    Report().Paginate();

    m_view->resize(900, 700);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->verticalScrollBar()->setValue(500);
    Screenshot(*m_view, QStringLiteral("reports/report-view-four-temperatures"));

    const QString printed = ArtifactPath(QStringLiteral("reports/four-temperatures.pdf"));
    // The printed PDF is kept as a named artefact; an empty path stops the test.
    ASSERT_FALSE(printed.isEmpty());
    const QString previewed = Artifact(QStringLiteral("four-temperatures-preview.pdf"));
    Hooks().ExpectPrint(printed);
    m_view->Print();
    Hooks().ExpectPreview(previewed);
    m_view->PrintPreview();
    constexpr double kSlack = 0.2;
    for (const QString& pdf : {printed, previewed}) {
        SCOPED_TRACE(pdf.toStdString());
        const std::vector<PdfWord> words = FirstPageWords(pdf);
        for (const PdfWord& word : words) {
            // Any word containing "emperatur" must be a whole heading, so a cut piece fails.
            if (word.text.contains(QStringLiteral("emperatur"))) {
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^Temperature[1-4]$")).match(word.text).hasMatch())
                    << "a cut name: " << word.text.toStdString();
            }
        }
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("Temperature%1").arg(i + 1);
            // Its column on the paper, in mm: the left margin, then date and time, then 16 mm a channel.
            const double left = (100 + 330 + 160 * i) / 10.0;
            const auto inColumn = std::find_if(words.begin(), words.end(), [&](const PdfWord& word) {
                return word.text == name && word.box.left() >= left - kSlack && word.box.right() <= left + 16 + kSlack;
            });
            EXPECT_NE(words.end(), inColumn) << name.toStdString() << " whole in its column";
        }
        // The unit column of the summary: 80 to 100 mm from the printable area's left edge.
        const int units = static_cast<int>(std::count_if(words.begin(), words.end(), [&](const PdfWord& word) {
            // Units count only between 90 and 110 mm from the sheet's edge: the comment's 80 to
            // 100 mm plus the 10 mm left margin. All four must be there.
            return word.text == QStringLiteral("°C") && word.box.left() >= 90 - kSlack && word.box.right() <= 110 + kSlack;
        }));
        EXPECT_EQ(4, units);
    }
}

TEST_F(ReportViewTest, ANewReportShowsTodayInItsHeaderBeforeAnyLoad)
{
    // Today's date formatted like the header's dates, dd.mm.yyyy.
    const auto today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        wchar_t text[16];
        std::wcsftime(text, std::size(text), L"%d.%m.%Y", &local);
        return std::wstring(text);
    };
    // Taken before and after creating the view, so a midnight rollover in between still passes.
    const std::wstring before = today();
    CKelvaroDoc document;
    document.OnNewDocument();
    CReportView view(&document);
    view.InitialUpdate();
    const std::wstring after = today();

    auto& report = *dynamic_cast<CReport*>(document.GetReport());
    for (const wchar_t* name : {L"Memo_FromDateItem", L"Memo_ToDateItem"}) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        const auto& items = report.GetBand(CReport::kReportHeader).GetItems();
        const auto item = std::find_if(items.begin(), items.end(), [name](const auto& i) { return i->m_name == name; });
        ASSERT_NE(items.end(), item);
        const std::wstring& shown = (*item)->m_caption;
        EXPECT_TRUE(shown == before || shown == after) << QString::fromStdWString(shown).toStdString();
    }
    // Before any load the period is empty: start equals end.
    EXPECT_EQ(report.GetPeriodStart(), report.GetPeriodEnd());
    document.DeleteContents();
}
