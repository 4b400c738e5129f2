/*
 * Stands in for the shell's user-interaction hooks, answering them from a script. Each Expect call
 * adds an answer to the queue for its kind, and each hook checks only the front of that queue, so
 * answers must arrive in the order they were queued. An unexpected or mismatched call records a
 * test failure and returns a neutral answer: the default button, Rejected, an empty name, false or
 * null. Message boxes, file requests and popup menus are also recorded for the test to inspect.
 * VerifyAllUsed reports every answer left over and empties the queues.
 */
#include "testing/appfixture/CScriptedShellHooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

std::string Quoted(const QString& text)
{
    return "\"" + text.toStdString() + "\"";
}

// Sends printing to a PDF file the test can check; it returns the printer so ExecPrintPreview can
// pass it straight on.
QPrinter& ToPdf(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return printer;
}

}

void CScriptedShellHooks::ExpectBox(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButton answer)
{
    m_boxAnswers.push_back({text, icon, answer});
}

void CScriptedShellHooks::ExpectBoxAndLook(const QString& text, QMessageBox::Icon icon, std::function<void()> look)
{
    // The look callback runs inside the hook, while the code that asked for the box is still
    // waiting for its answer, so the test can inspect the program at that moment.
    m_boxAnswers.push_back({text, icon, QMessageBox::Ok, true, std::move(look)});
}

void CScriptedShellHooks::ExpectBoxBeginning(const QString& beginning, QMessageBox::Icon icon,
                                             QMessageBox::StandardButton answer)
{
    // wholeText is false, so a box matches when its text starts with beginning, for messages whose
    // tail varies.
    m_boxAnswers.push_back({beginning, icon, answer, false});
}

void CScriptedShellHooks::ExpectDialog(int number, std::function<void(QDialog&)> act)
{
    m_dialogAnswers.push_back({number, std::move(act)});
}

void CScriptedShellHooks::ExpectFileName(const QString& path, int filterIndex)
{
    // A negative filterIndex leaves the request's own filter unchanged.
    m_fileAnswers.push_back({path, filterIndex});
}

void CScriptedShellHooks::ExpectPrint(const QString& pdfPath)
{
    // An empty path stands for the user cancelling the print dialog.
    m_printAnswers.push_back(pdfPath);
}

void CScriptedShellHooks::ExpectPreview(const QString& pdfPath)
{
    m_previewAnswers.push_back(pdfPath);
}

void CScriptedShellHooks::ExpectPageSetup(std::function<void(QPrinter&)> change, bool accept)
{
    // When accept is false the dialog counts as cancelled and change is never applied.
    m_pageSetupAnswers.push_back({std::move(change), accept});
}

void CScriptedShellHooks::ExpectPrintSetup(std::function<void(QPrinter&)> change, bool accept)
{
    m_printSetupAnswers.push_back({std::move(change), accept});
}

void CScriptedShellHooks::ExpectMenu(int command)
{
    // A negative command dismisses the menu without choosing anything.
    m_menuAnswers.push_back(command);
}

void CScriptedShellHooks::VerifyAllUsed()
{
    for (const BoxAnswer& box : m_boxAnswers)
        ADD_FAILURE() << "Expected message box never shown: " << Quoted(box.text);
    for (const DialogAnswer& dialog : m_dialogAnswers)
        ADD_FAILURE() << "Expected dialog " << dialog.number << " never opened";
    for (const FileAnswer& file : m_fileAnswers)
        ADD_FAILURE() << "Expected file dialog never opened (answer " << Quoted(file.path) << ")";
    for (const QString& print : m_printAnswers)
        ADD_FAILURE() << "Expected print dialog never opened (answer " << Quoted(print) << ")";
    for (const QString& preview : m_previewAnswers)
        ADD_FAILURE() << "Expected print preview never opened (answer " << Quoted(preview) << ")";
    if (!m_pageSetupAnswers.empty())
        ADD_FAILURE() << m_pageSetupAnswers.size() << " expected page set-up dialog(s) never opened";
    if (!m_printSetupAnswers.empty())
        ADD_FAILURE() << m_printSetupAnswers.size() << " expected print set-up(s) never opened";
    for (int command : m_menuAnswers)
        ADD_FAILURE() << "Expected popup menu never shown (answer " << command << ")";
    // The queues are cleared so that a second call does not report the same leftovers again.
    m_boxAnswers.clear();
    m_dialogAnswers.clear();
    m_fileAnswers.clear();
    m_printAnswers.clear();
    m_previewAnswers.clear();
    m_pageSetupAnswers.clear();
    m_printSetupAnswers.clear();
    m_menuAnswers.clear();
}

QMessageBox::StandardButton CScriptedShellHooks::ShowMessageBox(QWidget*, const QString& text,
                                                                QMessageBox::Icon icon,
                                                                QMessageBox::StandardButtons buttons,
                                                                QMessageBox::StandardButton defaultButton)
{
    // Every box is recorded before it is matched, including unexpected ones.
    m_boxes.push_back({text, icon, buttons});
    const auto matches = [&text, icon](const BoxAnswer& expected) {
        return expected.icon == icon && (expected.wholeText ? text == expected.text : text.startsWith(expected.text));
    };
    // A mismatch does not pop the queue, so the expected entry stays at the front and a later box
    // can still match it.
    if (m_boxAnswers.empty() || !matches(m_boxAnswers.front())) {
        ADD_FAILURE() << "Unexpected message box: " << Quoted(text) << " (icon " << icon << ")"
                      << (m_boxAnswers.empty() ? std::string()
                                               : ", expected " + Quoted(m_boxAnswers.front().text) + " (icon "
                                                     + std::to_string(m_boxAnswers.front().icon) + ")");
        return defaultButton;
    }
    const QMessageBox::StandardButton answer = m_boxAnswers.front().answer;
    // look is moved out before pop_front destroys the entry; because it runs after the pop, a box
    // it triggers is matched against the next entry.
    const std::function<void()> look = std::move(m_boxAnswers.front().look);
    m_boxAnswers.pop_front();
    if (look)
        look();
    // The entry is consumed even when its answer is not one of the offered buttons; the default
    // button is returned instead.
    if (!buttons.testFlag(answer)) {
        ADD_FAILURE() << "Scripted answer " << answer << " is not a button of the box " << Quoted(text);
        return defaultButton;
    }
    return answer;
}

int CScriptedShellHooks::ExecDialog(QDialog& dialog)
{
    ++m_dialogCount;
    bool isNumber = false;
    // The dialog's number is its objectName read as an integer; a name that is not a number never
    // matches.
    const int number = dialog.objectName().toInt(&isNumber);
    if (m_dialogAnswers.empty() || !isNumber || m_dialogAnswers.front().number != number) {
        ADD_FAILURE() << "Unexpected dialog " << Quoted(dialog.objectName()) << " titled "
                      << Quoted(dialog.windowTitle());
        return QDialog::Rejected;
    }
    const DialogAnswer answer = std::move(m_dialogAnswers.front());
    m_dialogAnswers.pop_front();
    // Presetting Rejected means an act that neither accepts nor rejects yields Rejected; the
    // dialog is shown and pending events are processed before act runs.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QCoreApplication::processEvents();
    answer.act(dialog);
    // If act left the dialog open, it is rejected; an act that called accept leaves Accepted as
    // the result.
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

QString CScriptedShellHooks::AskFileName(QWidget*, FileRequest& request)
{
    // The request is recorded before the queue is checked.
    m_fileRequests.push_back(request);
    if (m_fileAnswers.empty()) {
        ADD_FAILURE() << "Unexpected file dialog " << Quoted(request.caption);
        return {};
    }
    const FileAnswer answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    if (answer.filterIndex >= 0)
        request.filterIndex = answer.filterIndex;
    return answer.path;
}

bool CScriptedShellHooks::ExecPrintDialog(QWidget*, QPrinter& printer)
{
    if (m_printAnswers.empty()) {
        ADD_FAILURE() << "Unexpected print dialog";
        return false;
    }
    const QString path = m_printAnswers.front();
    m_printAnswers.pop_front();
    // An empty path answers as a cancelled dialog.
    if (path.isEmpty())
        return false;
    ToPdf(printer, path);
    return true;
}

void CScriptedShellHooks::ExecPrintPreview(QWidget*, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    if (m_previewAnswers.empty()) {
        ADD_FAILURE() << "Unexpected print preview";
        return;
    }
    const QString path = m_previewAnswers.front();
    m_previewAnswers.pop_front();
    // There is no cancel in a preview: paint always runs, with the printer already sent to the PDF
    // file.
    paint(ToPdf(printer, path));
}

bool CScriptedShellHooks::ExecPageSetup(QWidget*, QPrinter& printer)
{
    if (m_pageSetupAnswers.empty()) {
        ADD_FAILURE() << "Unexpected page set-up dialog";
        return false;
    }
    const PageSetupAnswer answer = std::move(m_pageSetupAnswers.front());
    m_pageSetupAnswers.pop_front();
    if (!answer.accept)
        return false;
    if (answer.change)
        answer.change(printer);
    return true;
}

bool CScriptedShellHooks::ExecPrintSetup(QWidget*, QPrinter& printer)
{
    if (m_printSetupAnswers.empty()) {
        ADD_FAILURE() << "Unexpected print set-up";
        return false;
    }
    const PageSetupAnswer answer = std::move(m_printSetupAnswers.front());
    m_printSetupAnswers.pop_front();
    if (!answer.accept)
        return false;
    if (answer.change)
        answer.change(printer);
    return true;
}

QAction* CScriptedShellHooks::ExecPopupMenu(QMenu& menu, const QPoint&)
{
    // The record keeps the menu's objectName and its texts without separators, for messages and
    // for the test.
    MenuRecord record{menu.objectName(), {}};
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            record.texts.append(action->text());
    }
    m_menus.push_back(record);
    if (m_menuAnswers.empty()) {
        ADD_FAILURE() << "Unexpected popup menu " << Quoted(record.number) << ": "
                      << Quoted(record.texts.join(QStringLiteral(" | ")));
        return nullptr;
    }
    const int command = m_menuAnswers.front();
    m_menuAnswers.pop_front();
    if (command < 0)
        return nullptr;
    // The first action whose data equals command decides the result; if it is disabled, the call
    // fails without looking for another match.
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || action->data().toInt() != command)
            continue;
        if (!action->isEnabled()) {
            ADD_FAILURE() << "Popup menu command " << command << " " << Quoted(action->text()) << " is disabled";
            return nullptr;
        }
        return action;
    }
    ADD_FAILURE() << "Popup menu " << Quoted(record.number) << " has no command " << command << ": "
                  << Quoted(record.texts.join(QStringLiteral(" | ")));
    return nullptr;
}
