// Texts of the user interface by string id, and the shell's lines in the program log.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QSettings;

// The text of an id in the current string table, "???" when the table lacks it.
QString ShellText(std::uint32_t id);

// The current user's profile: the settings of the registry key and the program's title, both taken from the
// built-in texts so that no language moves it.
std::unique_ptr<QSettings> OpenUserProfile();

// Program-log levels of the shell's own lines.
enum class ShellLogLevel { Info = 1, Warning = 2, Error = 3 };

// Writes one line to the program log of the installed application; without a program log the line goes to Qt's
// message handler. Any thread may call it.
void ShellLog(ShellLogLevel level, const QString& text);
