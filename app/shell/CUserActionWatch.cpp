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
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
