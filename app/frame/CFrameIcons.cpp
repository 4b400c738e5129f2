// The main frame's status and command pictures, taken from the built-in PNG images.
#include "app/frame/CFrameIcons.h"

#include <QString>

namespace {

// Builds the resource path from the name, e.g. "print" gives ":/frame/print.png". A name with no
// such resource gives a null pixmap.
QPixmap Picture(const char* name)
{
    return QPixmap(QStringLiteral(":/frame/%1.png").arg(QLatin1String(name)));
}

}

QPixmap FrameStatusPixmap(FrameStatusIcon icon)
{
    switch (icon) {
    case FrameStatusIcon::Disconnected:
        return Picture("database-disconnected");
    case FrameStatusIcon::Connected:
        return Picture("database-connected");
    case FrameStatusIcon::NoLogger:
        return Picture("loggers-none");
    case FrameStatusIcon::OneLogger:
        return Picture("loggers-one");
    case FrameStatusIcon::SeveralLoggers:
        return Picture("loggers-several");
    }
    // Reached only for a value outside the five enumerators, such as one made by a cast, and the
    // caller gets a null pixmap.
    return {};
}

// Several numbers share a picture: 133 and 351 use the single-logger picture, and 134 and 346 use
// the label-pane one. The logger pictures are the same files the status bar uses.
QIcon FrameCommandIcon(int number)
{
    switch (number) {
    case 57607:
        return QIcon(Picture("print"));
    case 32773:
        return QIcon(Picture("login"));
    case 32774:
        return QIcon(Picture("logout"));
    case 32779:
        return QIcon(Picture("search"));
    case 32788:
        return QIcon(Picture("download"));
    case 32789:
        return QIcon(Picture("graph"));
    case 32790:
        return QIcon(Picture("table"));
    case 32791:
        return QIcon(Picture("device-log"));
    case 32794:
        return QIcon(Picture("report"));
    case 57664:
        return QIcon(Picture("about"));
    case 133: // serial-number pane
    case 351: // connected logger
        return QIcon(Picture("loggers-one"));
    case 348: // logger not connected
        return QIcon(Picture("loggers-none"));
    case 347: // no label
        return QIcon(Picture("no-label"));
    case 134: // label pane
    case 346: // label
        return QIcon(Picture("label-pane"));
    case 149:
        return QIcon(Picture("output-pane"));
    // Any other number, zero and negatives included, gives an empty icon.
    default:
        return {};
    }
}
