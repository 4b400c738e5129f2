// Conversions between database timestamps (UTC) and the program's clock values; any thread may call them.
#pragma once

#include "dbclient/values/FBCTimestamp.h"
#include "foundation/CTime.h"

#include <string>

// A date on or before 1 January 1900 at exactly midnight gives 0 (no time); otherwise the instant the
// timestamp denotes in UTC, whole seconds (fractions are dropped), negative before 1970.
CTime TimestampToCTime(const FBC::Timestamp& timestamp);

// The instant as a UTC timestamp in whole seconds. An instant outside the date range throws
// FBC::LogicException "Out of range".
FBC::Timestamp CTimeToTimestamp(CTime time);

// "%d.%m.%Y %H:%M:%S.0000" in UTC or in local time; empty when the time cannot be converted.
std::wstring FormatDbTimestamp(CTime time, bool utc);
