// The text of a string id from the graph library's current string table, with its numbered inserts filled.
#pragma once

#include "graphlib/CMsg.h"

#include "foundation/ResourceStrings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

// "%1" to "%99" and "%1!d!"-style inserts as FormatInserts fills them; "???" when the id has no text.
class CFMsg : public QString
{
public:
    template <typename... Args>
    explicit CFMsg(std::uint32_t id, const Args&... args)
    {
        const CMsg pattern(id);
        if (pattern == QStringLiteral("???")) {
            QString::operator=(pattern);
            return;
        }
        const std::array<CFormatArgument, sizeof...(Args)> list{Argument(args)...};
        QString::operator=(QString::fromStdWString(FormatInserts(pattern.toStdWString(), list)));
    }

private:
    static CFormatArgument Argument(const QString& text) { return CFormatArgument(text.toStdWString()); }
    template <typename T>
    static CFormatArgument Argument(const T& value)
    {
        return CFormatArgument(value);
    }
};
