// The default hooks: real message boxes, dialogs, file and print dialogs and popup menus; installing others.
#include "app/shell/CShellHooks.h"

#include "app/shell/CFileDialogTexts.h"
#include "app/shell/PrintDialogSetup.h"
#include "app/shell/ShellText.h"
#include "toolkit/TkWindowTitle.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPoint>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include <atomic>

namespace {

constexpr std::uint32_t IDS_APPLICATION_TITLE = 57344;
constexpr std::uint32_t IDS_PRINT_SETUP_TITLE = 47440;
constexpr std::uint32_t IDS_PRINT_SETUP_OK = 46502;

// Used whenever no hooks are installed.
CShellHooks g_defaultHooks;
// Atomic, so Current may read it while another thread installs. Install only stores the pointer
// and never deletes it; null returns to the defaults.
std::atomic<CShellHooks*> g_installedHooks{nullptr};

}

CShellHooks& CShellHooks::Current()
{
    CShellHooks* installed = g_installedHooks.load();
    return installed != nullptr ? *installed : g_defaultHooks;
}

void CShellHooks::Install(CShellHooks* hooks)
{
    g_installedHooks = hooks;
}

QMessageBox::StandardButton CShellHooks::ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, ShellText(IDS_APPLICATION_TITLE), text, buttons, parent);
    KeepWindowTitleWhole(box);
    box.setDefaultButton(defaultButton);
    // Escape also answers with the default button, so Esc on a Yes/No box gives No.
    box.setEscapeButton(defaultButton);
    const int answer = box.exec();
    // exec gives the button pressed; a box closed by the window manager counts as its default.
    return buttons.testFlag(static_cast<QMessageBox::StandardButton>(answer))
               ? static_cast<QMessageBox::StandardButton>(answer)
               : defaultButton;
}

int CShellHooks::ExecDialog(QDialog& dialog)
{
    return dialog.exec();
}

QString CShellHooks::AskFileName(QWidget* parent, FileRequest& request)
{
    QFileDialog dialog(parent, request.caption, request.folder);
    CFileDialogTexts::Install(dialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    // An out-of-range filterIndex, such as -1, is ignored here.
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancelled, or accepted with no file: the result is an empty name, and request is left as it
    // was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // filterIndex is written back for the next request. It is -1 when the chosen filter is not one
    // of request.filters.
    request.filterIndex = static_cast<int>(request.filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().constFirst();
}

bool CShellHooks::ExecPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    // The file folder is offered before the dialog and remembered only when the dialog is
    // accepted.
    OfferPrintFileFolder(dialog, printer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    RememberPrintFolder(printer);
    return true;
}

void CShellHooks::ExecPrintPreview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { paint(*target); });
    SetUpPrintPreview(dialog, printer);
    dialog.exec();
}

bool CShellHooks::ExecPageSetup(QWidget* parent, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent);
    // True only when the dialog is accepted.
    return dialog.exec() == QDialog::Accepted;
}

bool CShellHooks::ExecPrintSetup(QWidget* parent, QPrinter& printer)
{
    // The print dialog chooses the printer and, through its properties, the paper and orientation; nothing of what
    // to print is asked.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(ShellText(IDS_PRINT_SETUP_TITLE));
    // setOptions replaces the whole option set, so PrintToFile is the only option enabled.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    // The OK button is found among the dialog's children and relabelled. If none is found, it
    // keeps Qt's text.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(ShellText(IDS_PRINT_SETUP_OK));
    }
    OfferPrintFileFolder(dialog, printer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    RememberPrintFolder(printer);
    return true;
}

QAction* CShellHooks::ExecPopupMenu(QMenu& menu, const QPoint& globalPoint)
{
    // The chosen action, or null when the menu closes without a choice.
    return menu.exec(globalPoint);
}

void ShellMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    // Goes through Current, so installed hooks see these boxes too.
    CShellHooks::Current().ShowMessageBox(parent, text, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool ShellAskYesNo(QWidget* parent, const QString& text)
{
    // No is both the default and the escape answer, so only an explicit Yes returns true.
    return CShellHooks::Current().ShowMessageBox(parent, text, QMessageBox::Question,
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}
