// String-table texts for the shell, the user profile's settings store and the shell's lines in the program log.
#include "app/shell/ShellText.h"

#include "devices/CApplicationServices.h"
#include "devices/CUserInterface.h"
#include "foundation/CLogger.h"
#include "foundation/CStringTable.h"
#include "foundation/ResourceStrings.h"

#include <QSettings>
#include <QtGlobal>

namespace {

// Looks the id up in the built-in table, not in the current language's table, so the result does
// not follow a change of language; an id the built-in table lacks gives an empty string.
QString BuiltInText(std::uint32_t id)
{
    const std::wstring* text = BuiltInStringTable()->Find(id);
    return text != nullptr ? QString::fromStdWString(*text) : QString();
}

}

QString ShellText(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

std::unique_ptr<QSettings> OpenUserProfile()
{
    // QSettings takes the organization first and the application second; if either id is missing
    // from the built-in table, that name is empty.
    constexpr std::uint32_t IDS_APPLICATION_TITLE = 57344;
    constexpr std::uint32_t IDS_REGISTRY_KEY = 57348;
    return std::make_unique<QSettings>(BuiltInText(IDS_REGISTRY_KEY), BuiltInText(IDS_APPLICATION_TITLE));
}

void ShellLog(ShellLogLevel level, const QString& text)
{
    // When the application has a program log, the line goes there alone and the Qt fallback below
    // is skipped.
    if (CLogger* log = CUserInterface::Application().GetProgramLog()) {
        // The level's number goes to the log as it stands: Info 1, Warning 2, Error 3.
        log->Log(static_cast<int>(level), text.toStdWString());
        return;
    }
    switch (level) {
    case ShellLogLevel::Info:
        // The text is passed as an argument to "%s", never as the format itself, so a '%' in it is
        // printed and not read as a conversion.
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
