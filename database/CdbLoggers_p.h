// Statement-text and column helpers shared by the sources of CdbLoggers.
#pragma once

#include "dbclient/FBCIRow.h"
#include "dbclient/values/FBCException.h"
#include "foundation/CTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cdbloggers {

// The text as one quoted SQL literal: quotes doubled, NUL characters dropped.
std::wstring Quoted(std::wstring_view text);
// Decimal, whatever the locale.
std::wstring Number(std::int32_t value);
// The columns of one row to insert or update: names with their values as SQL literals, in statement order.
using ColumnValues = std::vector<std::pair<const wchar_t*, std::wstring>>;
// "A, B"
std::wstring ColumnNames(const ColumnValues& columns);
// "a, b"
std::wstring ColumnLiterals(const ColumnValues& columns);
// "A = a, B = b"
std::wstring Assignments(const ColumnValues& columns);
// "%id%", or, when `values` holds that text, the first "%idN%" it does not hold, so that putting the new id in
// place of the placeholder cannot change a value.
std::wstring IdPlaceholder(std::wstring_view values);

// Runs `read`, which reads `column` of a row. The binding's message does not name the column, so an exception of
// the binding becomes std::runtime_error naming it.
template <typename Read>
auto ReadColumn(const char* column, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const FBC::Exception& error) {
        throw std::runtime_error(std::string("column ") + column + ": " + error.what());
    }
}

// A column by name as `Value`; a NULL column reads as `Value{}`. Throws as ReadColumn.
template <typename Value>
Value GetColumn(const FBC::Row& row, const char* column)
{
    return ReadColumn(column, [&row, column] {
        Value value{};
        row->Get(column, value);
        return value;
    });
}

// Columns by name; a NULL column reads as 0 or empty. A column the row lacks or cannot convert throws
// std::runtime_error naming the column.
std::int32_t GetInt32(const FBC::Row& row, const char* column);
std::int16_t GetInt16(const FBC::Row& row, const char* column);
// Code page 1251 bytes as wide text.
std::wstring GetText(const FBC::Row& row, const char* column);
// A TIMESTAMP column, which holds UTC.
CTime GetTime(const FBC::Row& row, const char* column);

// Takes `list` back to the rows it holds now: the discard of a list read made once more.
template <typename List>
std::function<void()> TruncateTo(List& list)
{
    const std::size_t count = list.GetCount();
    return [&list, count] { list.Truncate(count); };
}

// The time as one quoted UTC literal, "'dd.mm.yyyy hh:mm:ss.0000'"; false when the time lies outside the range
// of database timestamps.
bool QuotedTime(CTime time, std::wstring& literal);

}
