// Cutting SQL scripts into statements.
#include "database/CSqlScriptSplitter.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsWordChar(char c)
{
    // Letters, digits, '_' and '$' form words, so "RDB$RELATIONS" is one word while '(' or ';'
    // ends one.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

std::string LineText(int line)
{
    return "line " + std::to_string(line);
}

// Walks the script byte by byte and keeps the line number.
class Cursor
{
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    std::size_t Pos() const { return m_pos; }
    int Line() const { return m_line; }
    // substr clamps at the end of the text, so near the end this compares a shorter piece and
    // simply fails.
    bool LooksAt(std::string_view what) const { return m_text.substr(m_pos, what.size()) == what; }
    char Current() const { return m_text[m_pos]; }

    void Advance(std::size_t count = 1)
    {
        // Counts each '\n' stepped over, so Line gives the line of the current byte; stops at the
        // end even when count asks for more.
        for (std::size_t i = 0; i < count && m_pos < m_text.size(); ++i, ++m_pos) {
            if (m_text[m_pos] == '\n')
                ++m_line;
        }
    }

    // Skips a comment or quoted string that starts here. Returns false with `error` set when it is not closed;
    // `skipped` tells whether anything was there.
    bool SkipCommentOrString(bool& skipped, std::string& error)
    {
        skipped = true;
        const int startLine = m_line;
        if (LooksAt("--")) {
            // A line comment stops before its '\n', leaving that byte to the caller, which treats
            // it as a blank or ordinary byte.
            while (!AtEnd() && Current() != '\n')
                Advance();
            return true;
        }
        if (LooksAt("/*")) {
            Advance(2);
            while (!AtEnd() && !LooksAt("*/"))
                Advance();
            if (AtEnd()) {
                error = "Comment opened on " + LineText(startLine) + " is not closed";
                return false;
            }
            Advance(2);
            return true;
        }
        if (Current() == '\'' || Current() == '"') {
            // A doubled quote inside stands for one quote and does not end the string.
            const char quote = Current();
            Advance();
            for (;;) {
                if (AtEnd()) {
                    error = "Quoted text opened on " + LineText(startLine) + " is not closed";
                    return false;
                }
                // In 'it''s' the second quote is stepped over by the Advance below and the loop
                // goes on; a quote followed by anything else ends the string.
                if (Current() == quote) {
                    Advance();
                    if (AtEnd() || Current() != quote)
                        return true;
                }
                Advance();
            }
        }
        // Nothing starts here: the cursor has not moved and the caller handles the byte itself.
        skipped = false;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

// The first `count` words of a statement in upper case; fewer when the statement has fewer.
std::vector<std::string> LeadingWords(std::string_view text, std::size_t count, std::size_t* endOfWords = nullptr)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    // Stops early at the first byte that is neither blank nor a word character, so "SELECT *"
    // gives only SELECT.
    while (words.size() < count) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        std::string word;
        while (pos < text.size() && IsWordChar(text[pos]))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos++])));
        if (word.empty())
            break;
        words.push_back(word);
    }
    // Set just past the last word read, or past the blanks after it when the next byte starts no
    // word; Classify uses it to see what follows.
    if (endOfWords != nullptr)
        *endOfWords = pos;
    return words;
}

bool IsOneOf(const std::string& word, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void Classify(CSqlScriptStatement& statement)
{
    std::size_t endOfWords = 0;
    const std::vector<std::string> words = LeadingWords(statement.text, 3, &endOfWords);
    // True when only blanks follow the words read: "COMMIT WORK" is a plain end, "COMMIT RETAIN"
    // is not because its second word is not WORK, and "ROLLBACK TO SAVEPOINT s" has text after its
    // three words.
    const bool onlyWords = TrimBlanks(std::string_view(statement.text).substr(endOfWords)).empty();
    const std::string first = words.empty() ? std::string() : words[0];
    const std::string second = words.size() > 1 ? words[1] : std::string();

    const bool plainEnd = onlyWords && (words.size() == 1 || (words.size() == 2 && second == "WORK"));
    if (first == "COMMIT" && plainEnd) {
        statement.kind = CSqlScriptStatement::Kind::Commit;
    } else if (first == "ROLLBACK" && plainEnd) {
        statement.kind = CSqlScriptStatement::Kind::Rollback;
    } else if (first == "SET") {
        // SET GENERATOR and SET STATISTICS are marked like DDL so the runner commits after them;
        // the listed client words are skipped by the runner; any other SET keeps its default kind.
        if (IsOneOf(second, {"GENERATOR", "STATISTICS"})) {
            statement.isDdl = true;
        } else if (IsOneOf(second, {"SQL", "NAMES", "AUTODDL", "ECHO", "LIST", "BAIL", "STATS", "PLAN", "PLANONLY",
                                    "COUNT", "HEADING", "WARNINGS", "WNG", "BLOBDISPLAY", "BLOB", "TIME", "WIDTH",
                                    "ROWCOUNT", "SQLDA_DISPLAY"})) {
            statement.kind = CSqlScriptStatement::Kind::ClientSetting;
        }
    } else if (IsOneOf(first, {"CREATE", "ALTER", "DROP", "RECREATE", "DECLARE", "GRANT", "REVOKE", "COMMENT"})) {
        statement.isDdl = true;
    }
}

}  // namespace

bool CSqlScriptSplitter::Split(std::string_view script, std::vector<CSqlScriptStatement>& statements,
                               std::string& error) const
{
    statements.clear();
    // SET TERM can change the terminator mid-script, and the new one holds for every later
    // statement.
    std::string terminator = ";";
    Cursor cursor(script);
    // Clears the output on every failure, so callers never see part of a script.
    auto fail = [&](std::string text) {
        statements.clear();
        error = std::move(text);
        return false;
    };

    for (;;) {
        // Blanks and comments between statements.
        for (;;) {
            while (!cursor.AtEnd() && IsBlank(cursor.Current()))
                cursor.Advance();
            // Quoted text is not skipped here: a string opens a statement.
            if (cursor.AtEnd() || !(cursor.LooksAt("--") || cursor.LooksAt("/*")))
                break;
            bool skipped = false;
            if (!cursor.SkipCommentOrString(skipped, error))
                return fail(error);
        }
        if (cursor.AtEnd())
            return true;

        const std::size_t start = cursor.Pos();
        const int startLine = cursor.Line();
        std::size_t end = std::string_view::npos;
        while (!cursor.AtEnd()) {
            bool skipped = false;
            // Comments and strings are stepped over as a whole, so a terminator inside them, as in
            // 'a;b', does not end the statement.
            if (!cursor.SkipCommentOrString(skipped, error))
                return fail(error);
            if (skipped)
                continue;
            if (cursor.LooksAt(terminator)) {
                end = cursor.Pos();
                cursor.Advance(terminator.size());
                break;
            }
            cursor.Advance();
        }
        // Reaching the end without the terminator, as with a last statement lacking ';', fails the
        // whole script.
        if (end == std::string_view::npos)
            return fail("Statement on " + LineText(startLine) + " is not terminated by '" + terminator + "'");

        CSqlScriptStatement statement;
        statement.text = std::string(TrimBlanks(script.substr(start, end - start)));
        statement.line = startLine;
        // Empty statements, as in ";;", are dropped.
        if (statement.text.empty())
            continue;

        std::size_t endOfWords = 0;
        const std::vector<std::string> words = LeadingWords(statement.text, 2, &endOfWords);
        // With "SET TERM ^ ;" the current terminator ends the statement and "^" remains after the
        // two words to become the new terminator; "SET TERM ; ^" later restores ';'. SET TERM
        // itself is never added to the statements.
        if (words.size() == 2 && words[0] == "SET" && words[1] == "TERM") {
            const std::string_view next = TrimBlanks(std::string_view(statement.text).substr(endOfWords));
            // An empty terminator is refused, as is one with blanks inside, such as what "SET TERM
            // ^ X" would leave.
            if (next.empty() || std::any_of(next.begin(), next.end(), IsBlank))
                return fail("SET TERM on " + LineText(startLine) + " gives no usable terminator");
            terminator = std::string(next);
            continue;
        }
        Classify(statement);
        statements.push_back(std::move(statement));
    }
}
