// Statement-text and column helpers shared by the sources of CdbLoggers.
#pragma once

#include "dbclient/FBCIRow.h"
#include "foundation/CTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cdbloggers {

// The text as one quoted SQL literal: quotes doubled, NUL characters dropped.
std::wstring Quoted(std::wstring_view text);
// Decimal, whatever the locale.
std::wstring Number(std::int32_t value);
// "%id%", or, when `values` holds that text, the first "%idN%" it does not hold, so that putting the new id in
// place of the placeholder cannot change a value.
std::wstring IdPlaceholder(std::wstring_view values);

// Columns by name; a NULL column reads as 0 or empty. A column the row lacks or cannot convert throws
// std::runtime_error naming the column.
std::int32_t GetInt32(const FBC::Row& row, const char* column);
std::int16_t GetInt16(const FBC::Row& row, const char* column);
// Code page 1251 bytes as wide text.
std::wstring GetText(const FBC::Row& row, const char* column);
// A TIMESTAMP column, which holds UTC.
CTime GetTime(const FBC::Row& row, const char* column);

// The time as one quoted UTC literal, "'dd.mm.yyyy hh:mm:ss.0000'"; false when the time lies outside the range
// of database timestamps.
bool QuotedTime(CTime time, std::wstring& literal);

}
