// Writing and reading the script runner's connection text.
#include "database/CSqlConnectionText.h"

#include <cctype>
#include <string>
#include <utility>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Quoted(const std::string& value)
{
    // Quoting is needed only where the plain reading would change the value: a ';' would end it, a
    // '"' could open a quoted value, and outer blanks would be trimmed; blanks inside an unquoted
    // value survive as they are.
    const bool needsQuotes = value.find_first_of(";\"") != std::string::npos
                             || (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
    if (!needsQuotes)
        return value;
    std::string quoted = "\"";
    // Each quote is doubled inside the outer quotes, so the value say "hi" is written as "say
    // ""hi""".
    for (const char c : value) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Reads "key = value" up to the next ';' (or the end); `pos` ends after the ';'.
bool ReadItem(std::string_view text, std::size_t& pos, std::string& key, std::string& value, int itemNumber,
              std::string& error)
{
    const std::size_t keyStart = pos;
    // The key runs to the first '=' or ';'; reaching ';' or the end first means the item has no
    // '=', as in "db_name;".
    while (pos < text.size() && text[pos] != '=' && text[pos] != ';')
        ++pos;
    if (pos >= text.size() || text[pos] != '=') {
        error = "Item " + std::to_string(itemNumber) + " of the connection text has no '='";
        return false;
    }
    std::string_view rawKey = text.substr(keyStart, pos - keyStart);
    // Parse has already skipped leading blanks, so only trailing ones are cut; the key is lowered
    // so that keys match in any letter case.
    while (!rawKey.empty() && IsBlank(rawKey.back()))
        rawKey.remove_suffix(1);
    key = Lower(rawKey);
    ++pos;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;

    value.clear();
    // A value is quoted only when its first non-blank byte is a quote; a quote later in an
    // unquoted value is kept as an ordinary byte.
    if (pos < text.size() && text[pos] == '"') {
        // A doubled quote stands for one quote and does not end the value.
        for (++pos;; ++pos) {
            if (pos >= text.size()) {
                error = "The value of '" + key + "' in the connection text has no closing quote";
                return false;
            }
            if (text[pos] == '"') {
                // In "a""b" the pair after a adds one quote and the loop goes on, giving the value
                // a"b.
                if (pos + 1 < text.size() && text[pos + 1] == '"') {
                    value += '"';
                    ++pos;
                    continue;
                }
                ++pos;
                break;
            }
            value += text[pos];
        }
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        // After the closing quote only blanks may come before the ';' or the end, so "x" y is
        // refused instead of silently losing y.
        if (pos < text.size() && text[pos] != ';') {
            error = "The quoted value of '" + key + "' in the connection text is followed by more text";
            return false;
        }
    } else {
        // An unquoted value runs to the next ';' with inner blanks kept and trailing blanks cut,
        // which is exactly what Quoted leaves unquoted.
        while (pos < text.size() && text[pos] != ';')
            value += text[pos++];
        while (!value.empty() && IsBlank(value.back()))
            value.pop_back();
    }
    // Steps over the ';' so the next item starts after it; at the end of the text there is nothing
    // to step over.
    if (pos < text.size())
        ++pos;
    return true;
}

// Why a field cannot go into the connection text: the runner takes the text as a C string, which a zero byte
// would cut. Empty when it can.
std::string ZeroByteFault(const char* name, const std::string& value)
{
    if (value.find('\0') == std::string::npos)
        return {};
    return std::string("The ") + name + " for the connection text holds a zero byte";
}

// Why the fields cannot be written so that Parse reads them back; empty when they can. The db_name's server ends
// at its first ':' or, when it starts with '[', at the first ':' after its first ']'.
std::string FormatFault(const CSqlConnectionText& settings)
{
    // Zero bytes are checked before the other rules, so a field holding one reports that fault
    // first.
    const std::pair<const char*, const std::string*> fields[] = {{"server", &settings.server},
                                                                 {"database", &settings.database},
                                                                 {"user name", &settings.user},
                                                                 {"password", &settings.password},
                                                                 {"character set", &settings.charset}};
    for (const auto& [name, value] : fields) {
        if (std::string fault = ZeroByteFault(name, *value); !fault.empty())
            return fault;
    }
    if (settings.database.empty())
        return "The connection text needs a database name";
    if (settings.user.empty())
        return "The connection text needs a user name";
    if (settings.dialect != 1 && settings.dialect != 3)
        return "SQL dialect " + std::to_string(settings.dialect) + " for the connection text is not 1 or 3";
    const std::string& server = settings.server;
    // A bracketed server may hold ':' inside its brackets only, since Parse ends the server at the
    // first ':' after the first ']'; "[fe80::1]/3051" is therefore kept whole.
    if (server.starts_with('[')) {
        const std::size_t close = server.find(']');
        if (close == std::string::npos)
            return "The server '" + server + "' for the connection text opens a bracket it does not close";
        if (server.find(':', close) != std::string::npos)
            return "The server '" + server + "' for the connection text holds ':' after its brackets";
    } else if (server.find(':') != std::string::npos) {
        return "The server '" + server +
               "' for the connection text holds ':'; write an IPv6 address between brackets ([fe80::1])";
    } else if (!server.empty() && settings.database.starts_with(':')) {
        return "The database '" + settings.database + "' on the server '" + server +
               "' starts with ':', which the connection text would read as part of the server";
    }
    return {};
}

}  // namespace

bool CSqlConnectionText::Format(std::string& text, std::string& error) const
{
    if (std::string fault = FormatFault(*this); !fault.empty()) {
        error = std::move(fault);
        return false;
    }
    // Server and database travel in one db_name value joined by ':', so an empty server gives ":"
    // followed by the database, which Parse reads as a local file.
    text = "db_name=" + Quoted(server + ":" + database) + "; password=" + Quoted(password) +
           "; user_name=" + Quoted(user) + "; lc_ctype=" + Quoted(charset) +
           "; sql_dialect=" + std::to_string(dialect) + ";";
    return true;
}

bool CSqlConnectionText::Parse(std::string_view text, std::string& error)
{
    // Works on a copy so that a refused text leaves this object unchanged; fields the text does
    // not name start from their current values.
    CSqlConnectionText parsed = *this;
    bool hasDatabase = false;
    bool hasUser = false;
    std::size_t pos = 0;
    for (int itemNumber = 1;; ++itemNumber) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        // Empty items, such as after the last ';' or in ";;", are skipped, though they still
        // advance the item number used in error messages.
        if (text[pos] == ';') {
            ++pos;
            continue;
        }
        std::string key;
        std::string value;
        if (!ReadItem(text, pos, key, value, itemNumber, error))
            return false;
        std::string fault;
        if (key == "db_name") {
            // The server ends at the first colon after its brackets, if any ("[::1]:/db.fdb"). A leading colon is
            // that of an empty server: the rest is the local path, whatever it holds (Format writes ":" + path).
            const bool bracketed = value.starts_with('[');
            const std::size_t close = bracketed ? value.find(']') : 0;
            // Without brackets close is 0, so the search starts at the front; with an unclosed
            // bracket colon stays npos, the whole value becomes the database, and the bracket
            // error below reports it.
            const std::size_t colon = close == std::string::npos ? close : value.find(':', close);
            parsed.server = colon == std::string::npos ? std::string() : value.substr(0, colon);
            // For "[::1]:/db.fdb", close is 4 and colon is 5, giving server "[::1]" and database
            // "/db.fdb"; for ":/db.fdb" colon is 0 and the server is empty.
            parsed.database = colon == std::string::npos ? value : value.substr(colon + 1);
            fault = ZeroByteFault("server", parsed.server);
            if (fault.empty())
                fault = ZeroByteFault("database", parsed.database);
            if (!fault.empty()) {
                error = std::move(fault);
                return false;
            }
            if (close == std::string::npos) {
                error = "The server in db_name '" + value + "' of the connection text opens a bracket it does not close";
                return false;
            }
            if (parsed.database.empty()) {
                error = "The connection text names no database file";
                return false;
            }
            // An unbracketed IPv6 address splits at its first ':': "fe80::1:/db.fdb" gives server
            // "fe80" and database ":1:/db.fdb", which starts with ':' and is refused; a leading
            // ':' (colon 0) is exempt.
            if (colon != 0 && !bracketed && parsed.database.starts_with(':')) {
                error = "The server in db_name '" + value +
                        "' of the connection text holds ':'; write an IPv6 address between brackets ([fe80::1])";
                return false;
            }
            hasDatabase = true;
        } else if (key == "password") {
            parsed.password = value;
            fault = ZeroByteFault("password", value);
        } else if (key == "user_name") {
            parsed.user = value;
            // An empty user_name counts as missing, so the last user_name item in the text decides
            // whether a user was given.
            hasUser = !value.empty();
            fault = ZeroByteFault("user name", value);
        } else if (key == "lc_ctype") {
            parsed.charset = value;
            fault = ZeroByteFault("character set", value);
        } else if (key == "sql_dialect") {
            if (value != "1" && value != "3") {
                error = "sql_dialect '" + value + "' in the connection text is not 1 or 3";
                return false;
            }
            // The value is exactly "1" or "3" here, so its one digit is the dialect.
            parsed.dialect = value[0] - '0';
        } else {
            error = "Unknown key '" + key + "' in the connection text";
            return false;
        }
        if (!fault.empty()) {
            error = std::move(fault);
            return false;
        }
    }
    if (!hasDatabase) {
        error = "The connection text has no db_name";
        return false;
    }
    if (!hasUser) {
        error = "The connection text has no user_name";
        return false;
    }
    // Fields the text does not name keep their values, which must be writable too: a text that was read can
    // always be written back.
    if (std::string fault = FormatFault(parsed); !fault.empty()) {
        error = std::move(fault);
        return false;
    }
    *this = std::move(parsed);
    return true;
}
