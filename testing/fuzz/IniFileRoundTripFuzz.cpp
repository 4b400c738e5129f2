// Random INI files: every file the reader takes is written back and reads the same; a record the writer
// accepts reads back as itself.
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
    return 0;
}
