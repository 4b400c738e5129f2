// Time columns and time literals of the data-access object's statements; every stored time is UTC.
#include "database/CdbLoggers_p.h"

#include "database/CdbLoggers.h"
#include "dbclient/values/FBCException.h"
#include "dbclient/values/TimestampConversions.h"

#include <string>

namespace cdbloggers {

CTime GetTime(const FBC::Row& row, const char* column)
{
    // A NULL column reads as a default timestamp, and a binding error comes back as
    // std::runtime_error naming the column, both through GetColumn.
    return TimestampToCTime(GetColumn<FBC::Timestamp>(row, column));
}

bool QuotedTime(CTime time, std::wstring& literal)
{
    try {
        // The conversion's result is dropped: it runs only so that a time outside the database
        // range throws here, and that becomes false instead of an exception.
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
