/*
 * Loads resource strings as QStrings and writes shell log lines. A line goes to the program log
 * when the application has one, and otherwise to Qt's message output at the matching severity.
 */
#include "app/ShellText.h"

#include "devices/CApplicationServices.h"
#include "devices/CUserInterface.h"
#include "foundation/CLogger.h"
#include "foundation/ResourceStrings.h"

#include <QtGlobal>

QString ShellText(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

void ShellLog(ShellLogLevel level, const QString& text)
{
    if (CLogger* log = CUserInterface::Application().GetProgramLog()) {
        log->Log(static_cast<int>(level), text.toStdWString());
        return;
    }
    switch (level) {
    case ShellLogLevel::Info:
        // Passing the text as a "%s" argument keeps any '%' in it from being read as a format
        // directive.
        qInfo("%s", qUtf8Printable(text));
        break;
    case ShellLogLevel::Warning:
        qWarning("%s", qUtf8Printable(text));
        break;
    case ShellLogLevel::Error:
        qCritical("%s", qUtf8Printable(text));
        break;
    }
}
