// Widening the application's framed windows to the room their titles need in the window manager's title bar.
#pragma once

#include <QObject>

class QEvent;

// While it lives, every framed window of the application that has a title (HasWindowManagerTitle) is widened to
// WindowTitleWidth of its title, as far as the free room of its screen allows, when it is about to show and when its
// title changes while it is shown; a window already as wide is left as it is. Only those moments: the user may still
// make a window narrower, and a dialog that keeps the width as its minimum does so itself (KeepWindowTitleWhole). A
// message box sets its own size as it shows, after the keeper: its maker keeps its title whole
// (KeepWindowTitleWhole(QMessageBox&)).
// An event filter of the application; made and destroyed on the user-interface thread after the QApplication.
class CTkWindowTitleKeeper : public QObject
{
    Q_OBJECT

public:
    CTkWindowTitleKeeper();
    ~CTkWindowTitleKeeper() override;
    CTkWindowTitleKeeper(const CTkWindowTitleKeeper&) = delete;
    CTkWindowTitleKeeper& operator=(const CTkWindowTitleKeeper&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
