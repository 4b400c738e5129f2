// The shell's hooks answering from a test's script: boxes, dialogs, file names, printing and menus.
#pragma once

#include "app/shell/CShellHooks.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QPrinter;

// Each kind of request takes the next expectation of its kind, in order. A request that no expectation matches
// fails the test, naming the box's text, the dialog's number or the menu's texts, and gets the answer a user who
// dismissed it would give. User-interface thread only.
class CScriptedShellHooks : public CShellHooks
{
public:
    struct BoxRecord {
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };
    struct MenuRecord {
        // The menu's number (its objectName).
        QString number;
        // The texts of its commands, separators left out.
        QStringList texts;
    };

    // A box with exactly this text and icon, answered by `answer`.
    void ExpectBox(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButton answer = QMessageBox::Ok);
    // A box with exactly this text and icon, answered with OK once `look` has looked at the program as the box
    // finds it (the windows, the status, what the database holds).
    void ExpectBoxAndLook(const QString& text, QMessageBox::Icon icon, std::function<void()> look);
    // A box whose text begins with `beginning` (the rest counts what only the run knows), answered by `answer`.
    void ExpectBoxBeginning(const QString& beginning, QMessageBox::Icon icon,
                            QMessageBox::StandardButton answer = QMessageBox::Ok);
    // The dialog whose objectName is `number`: it is shown, pending events run (its first-idle loads), then `act`
    // works it like a user (clicks OK, types); a dialog still open after `act` is rejected.
    void ExpectDialog(int number, std::function<void(QDialog&)> act);
    // A file dialog answered with `path` (empty: cancelled) and, when not negative, the filter of that index.
    void ExpectFileName(const QString& path, int filterIndex = -1);
    // The print dialog, accepted with the printer writing the PDF file `pdfPath`; an empty path cancels it.
    void ExpectPrint(const QString& pdfPath);
    // The print preview; what it draws goes to the PDF file `pdfPath`.
    void ExpectPreview(const QString& pdfPath);
    // The page set-up dialog: `change` sets the printer as the user would, then it is accepted or cancelled.
    void ExpectPageSetup(std::function<void(QPrinter&)> change, bool accept = true);
    // The print set-up: `change` sets the printer as the user would, then it is accepted or cancelled.
    void ExpectPrintSetup(std::function<void(QPrinter&)> change, bool accept = true);
    // A popup menu, answered with the command whose QAction::data is `command`; a negative one chooses nothing.
    void ExpectMenu(int command);

    // Fails the test for every expectation still waiting. The expectations are dropped.
    void VerifyAllUsed();

    const std::vector<BoxRecord>& Boxes() const { return m_boxes; }
    const std::vector<MenuRecord>& Menus() const { return m_menus; }
    const std::vector<FileRequest>& FileRequests() const { return m_fileRequests; }
    int DialogCount() const { return m_dialogCount; }

    QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) override;
    int ExecDialog(QDialog& dialog) override;
    QString AskFileName(QWidget* parent, FileRequest& request) override;
    bool ExecPrintDialog(QWidget* parent, QPrinter& printer) override;
    void ExecPrintPreview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint) override;
    bool ExecPageSetup(QWidget* parent, QPrinter& printer) override;
    bool ExecPrintSetup(QWidget* parent, QPrinter& printer) override;
    QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPoint) override;

private:
    struct BoxAnswer {
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton answer;
        // False: `text` is the beginning of the box's text.
        bool wholeText = true;
        // Runs when the box opens, before it is answered.
        std::function<void()> look;
    };
    struct DialogAnswer {
        int number;
        std::function<void(QDialog&)> act;
    };
    struct FileAnswer {
        QString path;
        int filterIndex;
    };
    struct PageSetupAnswer {
        std::function<void(QPrinter&)> change;
        bool accept;
    };

    std::deque<BoxAnswer> m_boxAnswers;
    std::deque<DialogAnswer> m_dialogAnswers;
    std::deque<FileAnswer> m_fileAnswers;
    std::deque<QString> m_printAnswers;
    std::deque<QString> m_previewAnswers;
    std::deque<PageSetupAnswer> m_pageSetupAnswers;
    std::deque<PageSetupAnswer> m_printSetupAnswers;
    std::deque<int> m_menuAnswers;

    std::vector<BoxRecord> m_boxes;
    std::vector<MenuRecord> m_menus;
    std::vector<FileRequest> m_fileRequests;
    int m_dialogCount = 0;
};
