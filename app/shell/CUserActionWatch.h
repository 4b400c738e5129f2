// Tells the application's database connection that the user asked for an action.
#pragma once

#include <QObject>

class CoFBC;

// While it lives, every mouse press and key press of the application, and every window the window manager closes, lets
// `connection` attach anew at its next check (CoFBC::RequestAttach): a button, a menu command, a dialog's OK or its
// close box after a lost connection makes its own try, whatever the probe interval. Made on the user-interface thread;
// does nothing without a QCoreApplication.
class CUserActionWatch : public QObject
{
public:
    explicit CUserActionWatch(CoFBC& connection);
    ~CUserActionWatch() override;
    CUserActionWatch(const CUserActionWatch&) = delete;
    CUserActionWatch& operator=(const CUserActionWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CoFBC& m_connection;
};
