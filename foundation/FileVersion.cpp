// The program's version record and the reader that finds it in an ELF file's section headers.
#include "foundation/FileVersion.h"

#include "foundation/ModulePath.h"
#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"
#include "KelvaroVersion.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kRecordBytes = 52;
static_assert(sizeof(CFixedFileInfo) == kRecordBytes);

constexpr wchar_t kNotValidText[] = L"Error: file does not exist or the specified resource is not valid";

// Name of the ELF section holding the version record, with its terminator.
constexpr char kSectionName[] = "kelvaro_version";

// This program's own record, in the byte order of the machine, which is that of its ELF file.
[[gnu::used, gnu::section("kelvaro_version")]] const CFixedFileInfo kOwnVersion = {
    .signature = CFixedFileInfo::kSignature,
    .structVersion = 0x00010000,
    .fileVersionMS = KELVARO_VERSION_MAJOR << 16 | KELVARO_VERSION_MINOR,
    .fileVersionLS = KELVARO_VERSION_PATCH << 16 | KELVARO_VERSION_BUILD,
    .productVersionMS = KELVARO_VERSION_MAJOR << 16 | KELVARO_VERSION_MINOR,
    .productVersionLS = KELVARO_VERSION_PATCH << 16 | KELVARO_VERSION_BUILD,
};

// A file opened for reading at given offsets; reads never go past the size seen at open.
class ElfFile
{
public:
    explicit ElfFile(const std::wstring& path)
        : m_fd(open(ToFileSystemPath(path).c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat status{};
        if (m_fd >= 0 && fstat(m_fd, &status) == 0)
            m_size = static_cast<std::uint64_t>(status.st_size);
    }
    ~ElfFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;

    // Whether the file is open; errno tells why not.
    bool IsOpen() const { return m_fd >= 0; }

    // Whether `size` bytes at `offset` lie inside the file.
    bool Holds(std::uint64_t offset, std::uint64_t size) const { return offset <= m_size && size <= m_size - offset; }

    // Reads exactly `size` bytes; 0 on success, else the errno value (ENOEXEC when the range is outside the file).
    int Read(std::uint64_t offset, void* buffer, std::size_t size) const
    {
        if (!Holds(offset, size))
            return ENOEXEC;
        auto* out = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t got = pread(m_fd, out, size, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno;
            if (got == 0)
                return EIO;
            out += got;
            offset += static_cast<std::uint64_t>(got);
            size -= static_cast<std::size_t>(got);
        }
        return 0;
    }

    // A 1-, 2-, 4- or 8-byte word at `offset` in the file's byte order.
    int ReadWord(std::uint64_t offset, std::size_t bytes, std::uint64_t& value) const
    {
        unsigned char raw[8];
        if (const int code = Read(offset, raw, bytes); code != 0)
            return code;
        value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= std::uint64_t{raw[m_bigEndian ? bytes - 1 - i : i]} << (8 * i);
        return 0;
    }

    void SetBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }

private:
    int m_fd;
    std::uint64_t m_size = 0;
    bool m_bigEndian = false;
};

// Where the fields of the ELF header and of a section header lie, for 32- and 64-bit files.
struct ElfLayout
{
    std::size_t headerBytes;
    std::uint64_t shoffAt;
    std::size_t addressBytes;
    std::uint64_t shentsizeAt;
    std::size_t sectionHeaderBytes;
    std::uint64_t nameAt;
    std::uint64_t typeAt;
    std::uint64_t offsetAt;
    std::uint64_t sizeAt;
};
constexpr ElfLayout kElf32 = {52, 0x20, 4, 0x2E, 40, 0x00, 0x04, 0x10, 0x14};
constexpr ElfLayout kElf64 = {64, 0x28, 8, 0x3A, 64, 0x00, 0x04, 0x18, 0x20};
constexpr std::uint64_t kSectionNoBits = 8;

struct Section
{
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Reads offset and size of section `index` and checks that its contents lie inside the file.
int ReadSection(const ElfFile& file, const ElfLayout& layout, std::uint64_t headersAt, std::uint64_t entrySize,
                std::uint64_t index, std::uint64_t& name, Section& section)
{
    const std::uint64_t at = headersAt + index * entrySize;
    std::uint64_t type = 0;
    int code = file.ReadWord(at + layout.nameAt, 4, name);
    if (code == 0)
        code = file.ReadWord(at + layout.typeAt, 4, type);
    if (code == 0)
        code = file.ReadWord(at + layout.offsetAt, layout.addressBytes, section.offset);
    if (code == 0)
        code = file.ReadWord(at + layout.sizeAt, layout.addressBytes, section.size);
    if (code != 0)
        return code;
    if (type == kSectionNoBits)
        section.size = 0;
    return file.Holds(section.offset, section.size) ? 0 : ENOEXEC;
}

// Finds the version section by walking the section headers; 0 when found, else the errno value that says why not.
int FindVersionSection(ElfFile& file, Section& found)
{
    unsigned char ident[16];
    if (const int code = file.Read(0, ident, sizeof ident); code != 0)
        return code;
    if (std::memcmp(ident, "\x7F" "ELF", 4) != 0 || (ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
        return ENOEXEC;
    const ElfLayout& layout = ident[4] == 1 ? kElf32 : kElf64;
    file.SetBigEndian(ident[5] == 2);
    if (!file.Holds(0, layout.headerBytes))
        return ENOEXEC;

    std::uint64_t headersAt = 0;
    std::uint64_t entrySize = 0;
    std::uint64_t count = 0;
    std::uint64_t namesIndex = 0;
    int code = file.ReadWord(layout.shoffAt, layout.addressBytes, headersAt);
    if (code == 0)
        code = file.ReadWord(layout.shentsizeAt, 2, entrySize);
    if (code == 0)
        code = file.ReadWord(layout.shentsizeAt + 2, 2, count);
    if (code == 0)
        code = file.ReadWord(layout.shentsizeAt + 4, 2, namesIndex);
    if (code != 0)
        return code;
    if (count == 0)
        return ENODATA;
    if (entrySize < layout.sectionHeaderBytes || !file.Holds(headersAt, count * entrySize) || namesIndex >= count)
        return ENOEXEC;

    std::uint64_t unusedName = 0;
    Section names;
    if (const int namesCode = ReadSection(file, layout, headersAt, entrySize, namesIndex, unusedName, names);
        namesCode != 0)
        return namesCode;

    for (std::uint64_t index = 0; index < count; ++index) {
        std::uint64_t name = 0;
        Section section;
        if (const int sectionCode = ReadSection(file, layout, headersAt, entrySize, index, name, section);
            sectionCode != 0)
            return sectionCode;
        // A name that would run past the end of the name table cannot be ours.
        if (name > names.size || names.size - name < sizeof kSectionName)
            continue;
        char candidate[sizeof kSectionName];
        if (const int nameCode = file.Read(names.offset + name, candidate, sizeof candidate); nameCode != 0)
            return nameCode;
        if (std::memcmp(candidate, kSectionName, sizeof kSectionName) == 0) {
            found = section;
            return 0;
        }
    }
    return ENODATA;
}

}

bool ReadFileVersionInfo(const std::wstring& path, CFixedFileInfo& info, std::wstring& error)
{
    ElfFile file(ResolveProgramPath(path));
    if (!file.IsOpen()) {
        error = GetSystemErrorText(errno);
        return false;
    }
    Section section;
    int code = FindVersionSection(file, section);
    if (code != 0) {
        error = GetSystemErrorText(code);
        return false;
    }
    if (section.size < kRecordBytes) {
        error = kNotValidText;
        return false;
    }
    std::array<std::uint32_t, kRecordBytes / 4> words{};
    for (std::size_t i = 0; i < words.size() && code == 0; ++i) {
        std::uint64_t word = 0;
        code = file.ReadWord(section.offset + 4 * i, 4, word);
        words[i] = static_cast<std::uint32_t>(word);
    }
    if (code != 0) {
        error = GetSystemErrorText(code);
        return false;
    }
    if (words[0] != CFixedFileInfo::kSignature) {
        error = kNotValidText;
        return false;
    }
    info = std::bit_cast<CFixedFileInfo>(words);
    return true;
}

std::wstring GetFileVersionString(const std::wstring& path)
{
    CFixedFileInfo info;
    std::wstring error;
    if (!ReadFileVersionInfo(path.empty() ? GetModulePath() : path, info, error))
        return error;
    return std::to_wstring(info.fileVersionMS >> 16) + L'.' + std::to_wstring(info.fileVersionMS & 0xFFFF) + L'.'
        + std::to_wstring(info.fileVersionLS >> 16) + L'.' + std::to_wstring(info.fileVersionLS & 0xFFFF);
}
