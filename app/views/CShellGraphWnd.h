// The program's graph window: the graph library's window with its menus and boxes through the shell's hooks.
#pragma once

#include "graphlib/CQuorGraphWnd.h"

// User-interface thread only, like every widget.
class CShellGraphWnd : public CQuorGraphWnd
{
public:
    using CQuorGraphWnd::CQuorGraphWnd;

    QAction* execPopupMenu(QMenu& menu, const QPoint& globalPoint) override;
    void showMessageBox(const QString& text) override;
};
