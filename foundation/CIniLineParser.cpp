// One INI line into a record: comment lines held for the next record, sections, keys, other text kept as read.
#include "foundation/CIniLineParser.h"

namespace {

const std::string kWhiteSpace = " \t\r\n";

bool IsCommentMark(char c)
{
    return c == ';' || c == '#';
}

}

bool CIniLineParser::IsCommentLine(const std::string& trimmedLine)
{
    return !trimmedLine.empty() && IsCommentMark(trimmedLine.front()) &&
           trimmedLine.find_first_of("[=") == std::string::npos;
}

bool CIniLineParser::Feed(const std::string& rawLine, IniRecord& record)
{
    const std::string line = CIniFile::Trim(rawLine, kWhiteSpace);
    if (line.empty())
        return false;
    if (IsCommentLine(line)) {
        m_pendingComment += line + '\n';
        return false;
    }
    record = IniRecord();
    std::string body = line;
    if (IsCommentMark(body.front())) {
        record.commentMark = body.front();
        body = CIniFile::Trim(body.substr(1), kWhiteSpace);
    }
    record.comment = std::move(m_pendingComment);
    m_pendingComment.clear();
    if (!body.empty() && body.front() == '[') {
        // A header without "]" takes the rest of the line as its name.
        const auto close = body.find(']');
        record.kind = IniRecord::Kind::Section;
        record.section = body.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos)
            record.trailer = body.substr(close + 1);
        m_currentSection = record.section;
    } else if (const auto equals = body.find('='); equals != std::string::npos) {
        record.kind = IniRecord::Kind::Key;
        record.section = m_currentSection;
        record.key = body.substr(0, equals);
        record.value = body.substr(equals + 1);
    } else {
        // Kept as it was read, mark included, so that saving writes it back unchanged.
        record.kind = IniRecord::Kind::Text;
        record.commentMark = ' ';
        record.section = m_currentSection;
        record.value = line;
    }
    return true;
}

bool CIniLineParser::Finish(IniRecord& record)
{
    if (m_pendingComment.empty())
        return false;
    record = IniRecord();
    record.kind = IniRecord::Kind::Text;
    record.section = m_currentSection;
    record.comment = std::move(m_pendingComment);
    m_pendingComment.clear();
    return true;
}
