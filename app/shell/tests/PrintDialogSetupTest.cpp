// Qt's print dialogs as the program sets them up: the folder of a print to a file, the preview's size and Print.
#include "app/shell/PrintDialogSetup.h"

#include "app/shell/CFileDialogFolders.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PrintDialogSetupTest : public CApplicationFixture
{
protected:
    ~PrintDialogSetupTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_elsewhere, ignored);
    }

    // The file the print dialog offers once the program has set it up.
    static QString OfferedFile(const QPrinter& printer)
    {
        QPrinter dialogPrinter(QPrinter::HighResolution);
        if (!printer.outputFileName().isEmpty())
            dialogPrinter.setOutputFileName(printer.outputFileName());
        QPrintDialog dialog(&dialogPrinter);
        OfferPrintFileFolder(dialog, dialogPrinter);
        const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        return field != nullptr ? field->text() : QStringLiteral("<no file field>");
    }

    static QString InDocuments(const std::filesystem::path& folder, const char* file)
    {
        return QString::fromStdString((folder / file).string());
    }

    std::filesystem::path m_elsewhere = DocumentsFolder().string() + "-elsewhere";
};

// Triggers `action`; a real modal dialog it opened instead of asking the hooks fails the test and is closed, so
// the test never waits on it.
void TriggerWithoutRealDialogs(QAction& action)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a real dialog opened: " << modal->metaObject()->className();
            modal->close();
        }
    });
    guard.start(0);
    action.trigger();
}

void PaintAPage(QPrinter& printer)
{
    QPainter painter(&printer);
    painter.drawText(QRect(0, 0, 2000, 400), Qt::AlignLeft, QStringLiteral("Page one"));
}

}

TEST_F(PrintDialogSetupTest, APrintToAFileIsOfferedInTheFolderUsedLastForPrintingElseTheDocumentsFolder)
{
    std::filesystem::create_directories(m_elsewhere / "prints");
    const QPrinter plain(QPrinter::HighResolution);
    EXPECT_EQ(InDocuments(DocumentsFolder(), "print.pdf"), OfferedFile(plain));

    // Printed on paper: nothing remembered.
    RememberPrintFolder(plain);
    EXPECT_EQ(InDocuments(DocumentsFolder(), "print.pdf"), OfferedFile(plain));

    // Printed to a file elsewhere: that folder is offered next time.
    QPrinter toFile(QPrinter::HighResolution);
    toFile.setOutputFormat(QPrinter::PdfFormat);
    toFile.setOutputFileName(InDocuments(m_elsewhere / "prints", "graph.pdf"));
    RememberPrintFolder(toFile);
    EXPECT_EQ(InDocuments(m_elsewhere / "prints", "print.pdf"), OfferedFile(plain));

    // A printer that names its own file (the print set-up chose one) keeps it.
    EXPECT_EQ(InDocuments(m_elsewhere / "prints", "graph.pdf"), OfferedFile(toFile));

    // A folder that is gone: the documents folder again.
    std::filesystem::remove_all(m_elsewhere);
    EXPECT_EQ(InDocuments(DocumentsFolder(), "print.pdf"), OfferedFile(plain));
}

TEST_F(PrintDialogSetupTest, TheOfferedFileIsTheOneAnAcceptedDialogPrintsTo)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog dialog(&printer);
    OfferPrintFileFolder(dialog, printer);
    dialog.show();
    dialog.accept();
    EXPECT_EQ(InDocuments(DocumentsFolder(), "print.pdf"), printer.outputFileName());
}

TEST_F(PrintDialogSetupTest, ThePreviewOpensOverMostOfTheScreenWithThePageAcrossItsWidth)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [](QPrinter* target) {
        PaintAPage(*target);
    });
    SetUpPrintPreview(dialog, printer);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();

    const QRect room = dialog.screen()->availableGeometry();
    EXPECT_GE(dialog.width(), room.width() * 4 / 5);
    EXPECT_GE(dialog.height(), room.height() * 4 / 5);
    EXPECT_LE(dialog.width(), room.width());
    EXPECT_LE(dialog.height(), room.height());
    const auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(QPrintPreviewWidget::FitToWidth, preview->zoomMode());
    // The page as wide as most of the screen, at the screen's resolution.
    const double pageWidth = printer.pageLayout().fullRect(QPageLayout::Inch).width() * dialog.logicalDpiX();
    EXPECT_GE(preview->zoomFactor() * pageWidth, room.width() * 0.7);
    Screenshot(dialog, QStringLiteral("app/print-preview"));
}

TEST_F(PrintDialogSetupTest, ThePreviewsPrintAsksThroughTheHooksAndPrintsWhatItShows)
{
    const QString pdf = InDocuments(DocumentsFolder(), "preview.pdf");
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer);
    int pages = 0;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&pages](QPrinter* target) {
        PaintAPage(*target);
        ++pages;
    });
    SetUpPrintPreview(dialog, printer);
    dialog.show();
    QCoreApplication::processEvents();
    // Qt's Print button: the last of the preview's tool bar.
    const auto* toolBar = dialog.findChild<QToolBar*>();
    ASSERT_NE(nullptr, toolBar);
    QAction* print = toolBar->actions().constLast();
    ASSERT_EQ(QStringLiteral("Print"), print->text());

    // Cancelled: the preview stays, nothing printed.
    Hooks().ExpectPrint(QString());
    const int previewPages = pages;
    TriggerWithoutRealDialogs(*print);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(previewPages, pages);
    EXPECT_FALSE(QFileInfo::exists(pdf));

    Hooks().ExpectPrint(pdf);
    TriggerWithoutRealDialogs(*print);
    EXPECT_EQ(previewPages + 1, pages);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog.result());
}
