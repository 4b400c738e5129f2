// Whether a failed database call met a database that does not answer, and the line that tells it in a box.
#pragma once

#include <string>

class CdbLoggers;

// Whether `database` is on a server whose connection is lost. A call that the server leaves unanswered past the
// answer bound is cancelled as a lost connection, as a call to a server that went away fails, so both are told alike,
// as the download dialog tells them. False without a database and for the embedded engine.
bool DatabaseDoesNotAnswer(CdbLoggers* database);

// `text`, and below it the line saying that the database does not answer.
std::wstring WithNoAnswerLine(const std::wstring& text);

// The box text of a failed database call: `text`, with the line saying that the database does not answer when it
// does not (DatabaseDoesNotAnswer).
std::wstring WithDatabaseAnswer(const std::wstring& text, CdbLoggers* database);
