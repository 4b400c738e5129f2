// Writing and reading the script runner's connection text.
#include "database/CSqlConnectionText.h"

#include <cctype>
#include <string>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Quoted(const std::string& value)
{
    const bool needsQuotes = value.find_first_of(";\"") != std::string::npos
                             || (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
    if (!needsQuotes)
        return value;
    std::string quoted = "\"";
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
    while (pos < text.size() && text[pos] != '=' && text[pos] != ';')
        ++pos;
    if (pos >= text.size() || text[pos] != '=') {
        error = "Item " + std::to_string(itemNumber) + " of the connection text has no '='";
        return false;
    }
    std::string_view rawKey = text.substr(keyStart, pos - keyStart);
    while (!rawKey.empty() && IsBlank(rawKey.back()))
        rawKey.remove_suffix(1);
    key = Lower(rawKey);
    ++pos;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;

    value.clear();
    if (pos < text.size() && text[pos] == '"') {
        // A doubled quote stands for one quote and does not end the value.
        for (++pos;; ++pos) {
            if (pos >= text.size()) {
                error = "The value of '" + key + "' in the connection text has no closing quote";
                return false;
            }
            if (text[pos] == '"') {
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
        if (pos < text.size() && text[pos] != ';') {
            error = "The quoted value of '" + key + "' in the connection text is followed by more text";
            return false;
        }
    } else {
        while (pos < text.size() && text[pos] != ';')
            value += text[pos++];
        while (!value.empty() && IsBlank(value.back()))
            value.pop_back();
    }
    if (pos < text.size())
        ++pos;
    return true;
}

// The server as db_name must carry it: an IPv6 address between brackets, so that its colons are not taken for
// the one before the database ("fe80::1/3051" becomes "[fe80::1]/3051").
std::string BracketedServer(const std::string& server)
{
    if (server.find(':') == std::string::npos || server.starts_with('['))
        return server;
    const std::size_t port = server.find('/');
    if (port == std::string::npos)
        return "[" + server + "]";
    return "[" + server.substr(0, port) + "]" + server.substr(port);
}

}  // namespace

std::string CSqlConnectionText::Format() const
{
    return "db_name=" + Quoted(BracketedServer(server) + ":" + database) + "; password=" + Quoted(password)
           + "; user_name=" + Quoted(user) + "; lc_ctype=" + Quoted(charset)
           + "; sql_dialect=" + std::to_string(dialect) + ";";
}

bool CSqlConnectionText::Parse(std::string_view text, std::string& error)
{
    CSqlConnectionText parsed = *this;
    bool hasDatabase = false;
    bool hasUser = false;
    std::size_t pos = 0;
    for (int itemNumber = 1;; ++itemNumber) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        if (text[pos] == ';') {
            ++pos;
            continue;
        }
        std::string key;
        std::string value;
        if (!ReadItem(text, pos, key, value, itemNumber, error))
            return false;
        if (key == "db_name") {
            // The server ends at the first colon after its brackets, if any ("[::1]:/db.fdb"). A leading colon is
            // that of an empty server: the rest is the local path, whatever it holds (Format writes ":" + path).
            const std::size_t colon = value.find(':', value.starts_with('[') ? value.find(']') : 0);
            parsed.server = colon == std::string::npos ? std::string() : value.substr(0, colon);
            parsed.database = colon == std::string::npos ? value : value.substr(colon + 1);
            if (parsed.database.empty()) {
                error = "The connection text names no database file";
                return false;
            }
            if (colon != 0 && parsed.database.starts_with(':')) {
                error = "The server in db_name '" + value +
                        "' of the connection text holds ':'; write an IPv6 address between brackets ([fe80::1])";
                return false;
            }
            hasDatabase = true;
        } else if (key == "password") {
            parsed.password = value;
        } else if (key == "user_name") {
            parsed.user = value;
            hasUser = !value.empty();
        } else if (key == "lc_ctype") {
            parsed.charset = value;
        } else if (key == "sql_dialect") {
            if (value != "1" && value != "3") {
                error = "sql_dialect '" + value + "' in the connection text is not 1 or 3";
                return false;
            }
            parsed.dialect = value[0] - '0';
        } else {
            error = "Unknown key '" + key + "' in the connection text";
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
    *this = std::move(parsed);
    return true;
}
