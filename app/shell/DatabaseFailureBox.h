// The text of a box that a failed database call brings.
#pragma once

#include <QString>

#include <string>

// `text`, and below it the line saying that the database does not answer when the application's database does not
// answer (DatabaseDoesNotAnswer): a call its server left unanswered was cancelled as a lost connection, or the server
// went away. User-interface thread.
QString DatabaseFailureBox(const QString& text);
QString DatabaseFailureBox(const std::wstring& text);
