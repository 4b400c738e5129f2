// CPrintSetup: the printer chosen with File > "Print Setup...", from which every later print and preview starts.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

#include <optional>

class QWidget;

// The application's printer settings: the printer (or PDF file), paper and orientation accepted last in the print
// set-up. Before any choice a printer keeps Qt's defaults. One for the program; user-interface thread only.
class CPrintSetup
{
public:
    static CPrintSetup& Instance();

    // The print set-up through the shell's hooks, on a printer holding the current choice; what the user accepts
    // becomes the choice. False, with the choice unchanged, when cancelled.
    bool Run(QWidget* parent);
    // `printer` takes the chosen printer, then the chosen paper and orientation; nothing before a choice.
    void ApplyTo(QPrinter& printer) const;
    // Forgets the choice.
    void Reset() { m_choice.reset(); }

private:
    struct Choice {
        QPrinter::OutputFormat format = QPrinter::NativeFormat;
        QString printerName;
        QString outputFileName;
        QPageSize pageSize;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
    };

    std::optional<Choice> m_choice;
};
