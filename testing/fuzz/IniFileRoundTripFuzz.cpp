// Random INI files: every file the reader takes is written back and reads the same; a value that SetValue writes
// reads back as itself; records made from the input that the writer accepts read back as themselves.
#include "foundation/CIniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <unistd.h>

namespace {

// The scratch file of the run goes when the process ends.
class RemovedAtExit
{
public:
    explicit RemovedAtExit(std::string path) : m_path(std::move(path)) {}
    ~RemovedAtExit() { std::remove(m_path.c_str()); }

private:
    std::string m_path;
};

bool Same(const IniRecords& a, const IniRecords& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].comment != b[i].comment || a[i].commentMark != b[i].commentMark || a[i].section != b[i].section ||
            a[i].key != b[i].key || a[i].value != b[i].value || a[i].kind != b[i].kind || a[i].trailer != b[i].trailer)
            return false;
    }
    return true;
}

// Records from the input: each starts after a 0 byte with a byte choosing its kind, its mark and whether it
// carries the section in force; then come comment, section, key, value and trailer, each ended by a 1 byte.
IniRecords MakeRecords(const std::string& bytes)
{
    IniRecords records;
    std::string current;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\0', pos);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string text = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (text.empty())
            continue;
        const auto choice = static_cast<unsigned char>(text[0]);
        std::string fields[5];
        std::size_t at = 1;
        for (std::string& field : fields) {
            std::size_t stop = text.find('\1', at);
            if (stop == std::string::npos)
                stop = text.size();
            field = at < text.size() ? text.substr(at, stop - at) : std::string();
            at = stop + 1;
        }
        IniRecord record;
        record.kind = static_cast<IniRecord::Kind>(choice % 3);
        record.commentMark = " ;#"[choice / 3 % 3];
        record.comment = fields[0];
        record.section = fields[1];
        record.key = fields[2];
        record.value = fields[3];
        record.trailer = fields[4];
        if (record.IsSection())
            current = record.section;
        else if (choice / 9 % 2 == 0)
            record.section = current;
        records.push_back(std::move(record));
    }
    return records;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/dev/shm/kelvaro-ini-fuzz-" + std::to_string(getpid()) + ".ini";
    static const RemovedAtExit removed(path);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    CIniFile file;
    IniRecords loaded;
    if (!file.Load(path, loaded))
        std::abort();
    if (!file.Save(path, loaded))
        std::abort();
    IniRecords again;
    if (!file.Load(path, again) || !Same(loaded, again))
        std::abort();

    // The input's first half as a key, the rest as a value, in a section of its own.
    const std::size_t half = size / 2;
    if (file.SetValue(bytes.substr(0, half), bytes.substr(half), "S", path)) {
        IniRecords records = file.GetRecord(bytes.substr(0, half), "S", path);
        if (records.empty() || records.front().value != bytes.substr(half))
            std::abort();
    }

    const IniRecords made = MakeRecords(bytes);
    if (file.Save(path, made)) {
        IniRecords read;
        if (!file.Load(path, read) || !Same(made, read))
            std::abort();
    }
    return 0;
}
