// Time columns and time literals of the data-access object's statements; every stored time is UTC.
#include "database/CdbLoggers_p.h"

#include "database/CdbLoggers.h"
#include "dbclient/values/FBCException.h"
#include "dbclient/values/TimestampConversions.h"

#include <stdexcept>
#include <string>

namespace cdbloggers {

CTime GetTime(const FBC::Row& row, const char* column)
{
    FBC::Timestamp value;
    try {
        row->Get(column, value);
    } catch (const FBC::Exception& error) {
        throw std::runtime_error(std::string("column ") + column + ": " + error.what());
    }
    return TimestampToCTime(value);
}

bool QuotedTime(CTime time, std::wstring& literal)
{
    try {
        CTimeToTimestamp(time);
    } catch (const FBC::Exception&) {
        return false;
    }
    const std::wstring text = FormatDbTimestamp(time, true);
    if (text.empty())
        return false;
    literal = L"'" + text + L"'";
    return true;
}

}

bool CdbLoggers::RequireTime(CTime time, std::wstring& literal)
{
    if (cdbloggers::QuotedTime(time, literal))
        return true;
    LogBoth(3, L"The time " + std::to_wstring(time) + L" lies outside the range of database timestamps");
    return false;
}
