// Running the print set-up and applying the chosen printer, paper and orientation to a later printer.
#include "app/shell/CPrintSetup.h"

#include "app/shell/CShellHooks.h"

CPrintSetup& CPrintSetup::Instance()
{
    static CPrintSetup setup;
    return setup;
}

bool CPrintSetup::Run(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyTo(printer);
    if (!CShellHooks::Current().ExecPrintSetup(parent, printer))
        return false;
    const QPageLayout layout = printer.pageLayout();
    m_choice = Choice{printer.outputFormat(), printer.printerName(), printer.outputFileName(), layout.pageSize(),
                      layout.orientation()};
    return true;
}

void CPrintSetup::ApplyTo(QPrinter& printer) const
{
    if (!m_choice)
        return;
    // The printer first: choosing one puts its own paper in place.
    if (m_choice->format == QPrinter::PdfFormat) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_choice->outputFileName);
    } else if (!m_choice->printerName.isEmpty()) {
        printer.setPrinterName(m_choice->printerName);
    }
    printer.setPageSize(m_choice->pageSize);
    printer.setPageOrientation(m_choice->orientation);
}
