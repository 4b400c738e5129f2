// The folder a print to a file is offered in, and the print preview's size, zoom and Print button.
#include "app/shell/PrintDialogSetup.h"

#include "app/shell/CFileDialogFolders.h"
#include "app/shell/CShellHooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

namespace {

// The file name Qt's print dialog offers.
constexpr char kPrintFileName[] = "print.pdf";
// The share of the screen's free room, across and down, that the preview takes.
constexpr double kPreviewScreenShare = 0.85;

}

void OfferPrintFileFolder(QPrintDialog& dialog, const QPrinter& printer)
{
    if (!printer.outputFileName().isEmpty())
        return;
    // The field of Qt's own dialog that holds the file printed to.
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) {
        const QString folder = CFileDialogFolders::FolderFor(CFileDialogFolders::Kind::Printing);
        field->setText(QDir(folder).filePath(QString::fromLatin1(kPrintFileName)));
    }
}

void RememberPrintFolder(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        CFileDialogFolders::Remember(CFileDialogFolders::Kind::Printing, printer.outputFileName());
}

void SetUpPrintPreview(QPrintPreviewDialog& dialog, QPrinter& printer)
{
    if (const QScreen* screen = dialog.screen()) {
        const QSize room = screen->availableGeometry().size();
        dialog.resize((room * kPreviewScreenShare).expandedTo(dialog.sizeHint()).boundedTo(room));
    }
    // The dialog's own command, so that its zoom buttons show the choice.
    if (auto* fitWidth = dialog.findChild<QAction*>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();

    // Qt's Print button runs a print dialog of its own; the program's goes through the hooks. The button is found by
    // the text Qt gives it, in the language Qt's texts are in.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text() != printText)
            continue;
        QObject::disconnect(action, nullptr, &dialog, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, [&dialog, &printer] {
            if (!CShellHooks::Current().ExecPrintDialog(&dialog, printer))
                return;
            if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
                preview->print();
            dialog.accept();
        });
    }
}
