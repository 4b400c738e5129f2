// The graph window's popup menus and boxes, sent through the shell's hooks.
#include "app/views/CShellGraphWnd.h"

#include "app/shell/CShellHooks.h"

QAction* CShellGraphWnd::execPopupMenu(QMenu& menu, const QPoint& globalPoint)
{
    return CShellHooks::Current().ExecPopupMenu(menu, globalPoint);
}

void CShellGraphWnd::showMessageBox(const QString& text)
{
    ShellMessage(this, text, QMessageBox::Warning);
}
