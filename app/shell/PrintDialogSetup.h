// The program's settings of Qt's print and print preview dialogs: the folder of a print to a file, the preview's size.
#pragma once

class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;

// Qt's print dialog offers a print to a file as "print.pdf" in the process's current folder (the source folder of a
// program started from there) or the home folder. This offers "print.pdf" in the folder used last for printing to a
// file, else the user's documents folder (CFileDialogFolders, kind Printing). A printer that names a file of its own
// keeps it. Call before the dialog is shown.
void OfferPrintFileFolder(QPrintDialog& dialog, const QPrinter& printer);

// After an accepted print dialog: the folder of the file that `printer` writes becomes the one used last for
// printing. A printer that prints on paper changes nothing.
void RememberPrintFolder(const QPrinter& printer);

// Opens the preview at a size that reads: most of the screen it opens on, the page fitted to the preview's width.
// Its Print button asks through the shell's hooks (CShellHooks::ExecPrintDialog) and, when accepted, prints what the
// preview shows on `printer` and closes the preview as accepted. Call before the dialog is shown.
void SetUpPrintPreview(QPrintPreviewDialog& dialog, QPrinter& printer);
