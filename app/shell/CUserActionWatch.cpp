// The user's presses, each the start of an action that may need the database.
#include "app/shell/CUserActionWatch.h"

#include "database/CoFBC.h"

#include <QCoreApplication>
#include <QEvent>

CUserActionWatch::CUserActionWatch(CoFBC& connection) : m_connection(connection)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

CUserActionWatch::~CUserActionWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool CUserActionWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        m_connection.RequestAttach();
        break;
    case QEvent::Close:
        // A window closed by the window manager (its close box, Alt+F4) is closed by the user. The platform's window
        // gets a close of the program's own as spontaneous too; its widget does not.
        if (event->spontaneous() && watched->isWidgetType())
            m_connection.RequestAttach();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
