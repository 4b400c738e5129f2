// Loading an INI file into records, saving them whole through a synced temporary file, reading and editing entries.
#include "foundation/CIniFile.h"

#include "foundation/CIniLineParser.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::filesystem::path DiskPath(const std::string& path)
{
    return ToFileSystemPath(CharacterSetConvertTool::ToWide(path));
}

// Writes `content` to a new file at `path` and forces it to disk before the caller renames it over the old
// file, so neither a crash nor a power loss can leave an empty or half-written file in its place. The file gets
// `mode` when given, before any byte is written. Removes the file and answers false on any failure.
bool WriteNewFile(const std::filesystem::path& path, const std::string& content, std::optional<mode_t> mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666));
    if (fd < 0)
        return false;
    bool written = !mode || ::fchmod(fd, *mode) == 0;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t count = ::write(fd, content.data() + done, content.size() - done);
        if (count > 0)
            done += static_cast<std::size_t>(count);
        else if (count < 0 && errno != EINTR)
            written = false;
    }
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written)
        ::unlink(path.c_str());
    return written;
}

std::string FormatRecord(const IniRecord& record)
{
    std::string text = record.comment;
    const std::string mark = record.commentMark == ' ' ? std::string() : std::string(1, record.commentMark);
    switch (record.kind) {
    case IniRecord::Kind::Section:
        text += mark + '[' + record.section + ']' + record.trailer + "\r\n";
        break;
    case IniRecord::Kind::Key:
        text += mark + record.key + '=' + record.value + "\r\n";
        break;
    case IniRecord::Kind::Text:
        if (!record.value.empty())
            text += record.value + "\r\n";
        break;
    }
    // Comment lines carry bare line feeds; the file gets CR LF throughout.
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Whether the record's lines read back as the same record: they go through the reader's own parser and must
// give the same mark, name, key, value and comment. A line feed, a "]" in a section name, a "=" in a key, a key
// that starts with a blank, '[', ';' or '#', a value or header text that ends in a blank, and a comment line that
// the reader would take for an entry all fail.
bool ReadsBack(const IniRecord& record)
{
    const std::string text = FormatRecord(record);
    CIniLineParser parser;
    IniRecord parsed;
    int recordsMade = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        const std::size_t length = (end == std::string::npos ? text.size() : end) - begin;
        IniRecord made;
        if (parser.Feed(text.substr(begin, length), made)) {
            parsed = std::move(made);
            ++recordsMade;
        }
        begin = end == std::string::npos ? text.size() : end + 1;
    }
    // A text record without text stands for the comment lines it holds; without any it writes nothing at all.
    if (record.kind == IniRecord::Kind::Text && record.value.empty()) {
        IniRecord trailer;
        return recordsMade == 0 && !record.comment.empty() && parser.Finish(trailer) &&
               trailer.comment == record.comment && trailer.commentMark == record.commentMark &&
               trailer.key == record.key && trailer.trailer == record.trailer;
    }
    IniRecord rest;
    if (recordsMade != 1 || parser.Finish(rest))
        return false;
    const bool sameSection = record.kind != IniRecord::Kind::Section || parsed.section == record.section;
    return parsed.kind == record.kind && sameSection && parsed.commentMark == record.commentMark &&
           parsed.comment == record.comment && parsed.key == record.key && parsed.value == record.value &&
           parsed.trailer == record.trailer;
}

// The comment lines after the last record, kept in a text record without text. The reader makes one only at
// the end: anywhere else its lines would read as the comment of the record after it.
bool IsTrailer(const IniRecord& record)
{
    return record.kind == IniRecord::Kind::Text && record.value.empty();
}

// Whether the records read back as themselves taken together: a trailer stands last, and every record other
// than a header carries the section of the header above it ("" before the first).
bool ReadsBackInOrder(const IniRecords& records)
{
    std::string current;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const IniRecord& record = records[i];
        if (IsTrailer(record) && i + 1 != records.size())
            return false;
        if (record.IsSection())
            current = record.section;
        else if (record.section != current)
            return false;
    }
    return true;
}

// Records added after the comment lines that ended the file take those lines above them, as they will read back.
void FoldTrailer(IniRecords& records)
{
    const auto trailer = std::find_if(records.begin(), records.end(), IsTrailer);
    if (trailer == records.end() || trailer + 1 == records.end())
        return;
    (trailer + 1)->comment.insert(0, trailer->comment);
    records.erase(trailer);
}

IniRecords::iterator FindKey(IniRecords& records, const std::string& key, const std::string& section)
{
    return std::find_if(records.begin(), records.end(), [&](const IniRecord& r) {
        return r.IsKey() && r.section == section && r.key == key;
    });
}

IniRecords::iterator FindFirstOfSection(IniRecords& records, const std::string& section)
{
    return std::find_if(records.begin(), records.end(),
                        [&](const IniRecord& r) { return r.section == section; });
}

}

IniRecords CIniFile::GetSectionRecords(const std::string& path)
{
    IniRecords records;
    if (!Load(path, records))
        return {};
    std::erase_if(records, [](const IniRecord& r) { return !r.IsSection(); });
    return records;
}

bool CIniFile::Load(const std::string& path, IniRecords& records)
{
    std::ifstream in(DiskPath(path), std::ios::binary);
    if (!in)
        return false;
    IniRecords loaded;
    CIniLineParser parser;
    IniRecord record;
    std::string line;
    while (std::getline(in, line)) {
        if (parser.Feed(line, record))
            loaded.push_back(std::move(record));
    }
    if (in.bad())
        return false;
    // Comment lines after the last record are kept in a record of their own.
    if (parser.Finish(record))
        loaded.push_back(std::move(record));
    records = std::move(loaded);
    return true;
}

bool CIniFile::Save(const std::string& path, const IniRecords& records)
{
    static std::atomic<unsigned> s_tempCounter{0};
    if (path.empty() || !std::all_of(records.begin(), records.end(), ReadsBack) || !ReadsBackInOrder(records))
        return false;
    std::filesystem::path target = DiskPath(path);
    // A link stays a link: the file it points to is the one replaced.
    std::error_code linkError;
    if (std::filesystem::is_symlink(target, linkError)) {
        if (auto resolved = std::filesystem::canonical(target, linkError); !linkError)
            target = std::move(resolved);
    }
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(getpid()) + '-' + std::to_string(s_tempCounter++);
    // The new file keeps the old one's mode (a settings file may hold a password).
    std::optional<mode_t> mode;
    std::error_code modeError;
    const auto status = std::filesystem::status(target, modeError);
    if (!modeError && std::filesystem::exists(status))
        mode = static_cast<mode_t>(status.permissions());
    std::string content;
    for (const IniRecord& record : records)
        content += FormatRecord(record);
    if (!WriteNewFile(temp, content, mode))
        return false;
    std::error_code error;
    std::filesystem::rename(temp, target, error);
    if (error) {
        std::filesystem::remove(temp, error);
        return false;
    }
    return true;
}

std::vector<std::string> CIniFile::GetSectionNames(const std::string& path)
{
    std::vector<std::string> names;
    for (const IniRecord& record : GetSectionRecords(path))
        names.push_back(record.section);
    return names;
}

IniRecords CIniFile::GetRecord(const std::string& key, const std::string& section, const std::string& path)
{
    IniRecords records;
    if (!Load(path, records))
        return {};
    const auto found = FindKey(records, key, section);
    if (found == records.end())
        return {};
    return {*found};
}

bool CIniFile::SectionExists(const std::string& section, const std::string& path)
{
    IniRecords records;
    return Load(path, records) && FindFirstOfSection(records, section) != records.end();
}

bool CIniFile::KeyExists(const std::string& key, const std::string& section, const std::string& path)
{
    return !GetRecord(key, section, path).empty();
}

bool CIniFile::SetValue(const std::string& key, const std::string& value, const std::string& section,
                        const std::string& path)
{
    IniRecords records;
    if (!Load(path, records))
        return false;
    IniRecord keyRecord;
    keyRecord.section = section;
    keyRecord.key = key;
    keyRecord.value = value;
    if (const auto first = FindFirstOfSection(records, section); first != records.end()) {
        if (const auto existing = FindKey(records, key, section); existing != records.end())
            existing->value = value;
        else
            records.insert(first + 1, std::move(keyRecord));
    } else {
        IniRecord header;
        header.kind = IniRecord::Kind::Section;
        header.section = section;
        records.push_back(std::move(header));
        records.push_back(std::move(keyRecord));
    }
    FoldTrailer(records);
    return Save(path, records);
}

bool CIniFile::AddSection(const std::string& section, const std::string& path)
{
    IniRecords records;
    if (!Load(path, records))
        return false;
    IniRecord header;
    header.kind = IniRecord::Kind::Section;
    header.section = section;
    records.push_back(std::move(header));
    FoldTrailer(records);
    return Save(path, records);
}

bool CIniFile::DeleteSection(const std::string& section, const std::string& path)
{
    IniRecords records;
    if (!Load(path, records))
        return false;
    std::erase_if(records, [&](const IniRecord& r) { return r.section == section; });
    return Save(path, records);
}

bool CIniFile::SetCommentMark(char mark, const std::string& section, const std::string& path)
{
    IniRecords records;
    if (!Load(path, records))
        return false;
    for (IniRecord& record : records) {
        // Text records are written back as read, so their mark stays blank.
        if (record.section == section && record.kind != IniRecord::Kind::Text)
            record.commentMark = mark;
    }
    return Save(path, records);
}

bool CIniFile::SetSectionComment(const std::string& comment, const std::string& section, const std::string& path)
{
    IniRecords records;
    if (!Load(path, records))
        return false;
    const auto header = std::find_if(records.begin(), records.end(), [&](const IniRecord& r) {
        return r.IsSection() && r.section == section;
    });
    if (header == records.end())
        return false;
    header->comment = comment;
    // Any comment gets its closing line feed, so that it can never run into the header line.
    if (!comment.empty() && comment.back() != '\n')
        header->comment += '\n';
    return Save(path, records);
}

bool CIniFile::CreateEmptyFile(const std::string& path)
{
    return Save(path, {});
}

std::string CIniFile::Trim(const std::string& text, const std::string& set, int mode)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (mode == TrimBoth || mode == TrimStart) {
        begin = text.find_first_not_of(set);
        if (begin == std::string::npos)
            return {};
    }
    if (mode == TrimBoth || mode == TrimEnd) {
        const auto last = text.find_last_not_of(set);
        if (last == std::string::npos)
            return {};
        end = last + 1;
    }
    return text.substr(begin, end - begin);
}

bool CIniFile::FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(DiskPath(path), error);
}
