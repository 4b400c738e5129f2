// The reason a box gives for a failed database call when the database does not answer.
#include "devices/DatabaseAnswer.h"

#include "database/CdbLoggers.h"
#include "foundation/ResourceStrings.h"

#include <cstdint>

namespace {

constexpr std::uint32_t IDS_DATABASE_DOES_NOT_ANSWER = 41308;

}

bool DatabaseDoesNotAnswer(CdbLoggers* database)
{
    return database != nullptr && !database->GetServer().empty() && !database->GetConnection().IsConnected(false);
}

std::wstring WithNoAnswerLine(const std::wstring& text)
{
    return text + L"\n" + LoadResourceString(IDS_DATABASE_DOES_NOT_ANSWER);
}

std::wstring WithDatabaseAnswer(const std::wstring& text, CdbLoggers* database)
{
    return DatabaseDoesNotAnswer(database) ? WithNoAnswerLine(text) : text;
}
