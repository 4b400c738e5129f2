// The one place through which the program shows boxes, runs modal dialogs, asks for file names, prints and pops up
// menus.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QPrinter;
class QWidget;

// The defaults show Qt's own widgets; tests install scripted answers instead, so no test ever blocks on a real
// modal window. User-interface thread only (message boxes asked by a worker reach it through CQtMessageBoxes).
class CShellHooks
{
public:
    // A file dialog's question and, on return, its answer.
    struct FileRequest {
        bool save = false;
        QString caption;
        // The folder shown first; a file name in it may be proposed.
        QString folder;
        QString fileName;
        // "Profiles (*.pzf)"; the one of `filterIndex` is chosen first and, on return, holds the user's choice.
        QStringList filters;
        int filterIndex = 0;
        // Appended to a typed name without extension when saving.
        QString defaultSuffix;
    };

    virtual ~CShellHooks() = default;

    // The installed hooks, or the defaults.
    static CShellHooks& Current();
    // Null puts the defaults back. The hooks installed must outlive their use.
    static void Install(CShellHooks* hooks);

    // A box titled with the application title; the button pressed, `defaultButton` when it was closed otherwise.
    virtual QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton);
    // Runs `dialog` modally (its number is its objectName) and returns its result code.
    virtual int ExecDialog(QDialog& dialog);
    // The chosen path, empty when the user cancelled; `request.filterIndex` receives the chosen filter.
    virtual QString AskFileName(QWidget* parent, FileRequest& request);
    // The print dialog on `printer`; false when cancelled, the printer then unchanged for the caller's purposes. The
    // defaults offer a print to a file in the folder used last for printing (app/shell/PrintDialogSetup.h).
    virtual bool ExecPrintDialog(QWidget* parent, QPrinter& printer);
    // The preview of what `paint` draws on `printer`, one code path with printing. The default opens over most of
    // the screen, and its Print button asks through ExecPrintDialog.
    virtual void ExecPrintPreview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint);
    // The page set-up dialog on `printer`; false when cancelled.
    virtual bool ExecPageSetup(QWidget* parent, QPrinter& printer);
    // The print set-up on `printer`: the printer, its paper and orientation, nothing printed; false when cancelled.
    virtual bool ExecPrintSetup(QWidget* parent, QPrinter& printer);
    // The command chosen from a popup menu at a screen point; null when none was.
    virtual QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPoint);
};

// Shorthands for the program's boxes through the current hooks.
void ShellMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Information);
bool ShellAskYesNo(QWidget* parent, const QString& text);
