// The password code of the users table: the MD5 digest of the password's code page 1251 bytes.
#pragma once

#include <QString>

#include <string>

class QWidget;

// The 32 lowercase hexadecimal digits of the MD5 digest of `password` in code page 1251. False, with `code`
// untouched, when the password holds a character that code page 1251 cannot hold: such a password has no code
// (its '?' stand-in would share one with another password).
bool MakePasswordCode(const QString& password, std::wstring& code);

// MakePasswordCode for the dialogs: a password without a code shows the error box 40550 over `parent`. The
// password itself never reaches a box or the program log.
bool MakePasswordCodeOrTell(QWidget* parent, const QString& password, std::wstring& code);
