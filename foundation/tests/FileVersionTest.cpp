// Version records read from our own program and from built, truncated and damaged ELF files.
#include "foundation/FileVersion.h"

#include "foundation/ModulePath.h"
#include "foundation/SystemErrorText.h"
#include "foundation/Utf8.h"
#include "KelvaroVersion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The error text expected when the record section exists but its contents are unusable.
const std::wstring kNotValid = L"Error: file does not exist or the specified resource is not valid";

// Builds a small ELF file: header, section contents, name table, then the section headers.
class ElfBuilder
{
public:
    // is64 selects the ELF class, that is, header and field widths; bigEndian sets the byte order
    // of every multi-byte field.
    ElfBuilder(bool is64, bool bigEndian) : m_is64(is64), m_bigEndian(bigEndian) {}

    // Type 1 is SHT_PROGBITS; passing 8 (SHT_NOBITS) makes a section that has no contents in the
    // file.
    void AddSection(const std::string& name, std::vector<std::uint8_t> data, std::uint32_t type = 1)
    {
        m_sections.push_back({name, std::move(data), type});
    }

    // A version record with the given words after the signature.
    static std::vector<std::uint8_t> Record(std::uint32_t signature, std::uint32_t ms, std::uint32_t ls, bool bigEndian)
    {
        std::vector<std::uint8_t> out;
        // Thirteen words make a 52-byte record with zero-filled tail; ms and ls go in twice, as
        // file and product version. For example, ms 0x00010003 and ls 0x00030043 read as 1.3.3.67.
        const std::uint32_t words[13] = {signature, 0x10000, ms, ls, ms, ls};
        for (std::uint32_t word : words)
            Put(out, word, 4, bigEndian);
        return out;
    }

    std::vector<std::uint8_t> Build() const
    {
        // ELF header size, then section header entry size, for 64-bit and 32-bit files.
        const std::size_t headerBytes = m_is64 ? 64 : 52;
        const std::size_t entryBytes = m_is64 ? 64 : 40;
        std::vector<std::uint8_t> file(headerBytes, 0);
        // The leading NUL makes name index 0 the empty name, which the null section header uses.
        std::string names(1, '\0');
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint32_t> nameAt;
        for (const auto& section : m_sections) {
            // The offsets already count the zeroed header space, so section contents follow the
            // header directly.
            offsets.push_back(file.size());
            file.insert(file.end(), section.data.begin(), section.data.end());
            nameAt.push_back(static_cast<std::uint32_t>(names.size()));
            names += section.name + '\0';
        }
        const std::uint32_t namesNameAt = static_cast<std::uint32_t>(names.size());
        names += std::string(".shstrtab") + '\0';
        const std::uint64_t namesAt = file.size();
        file.insert(file.end(), names.begin(), names.end());
        const std::uint64_t headersAt = file.size();

        // An all-zero entry for section 0 comes first; the loop then writes one header per section
        // plus a last one for the name table.
        std::vector<std::uint8_t> headers(entryBytes, 0); // section 0 is empty
        for (std::size_t i = 0; i <= m_sections.size(); ++i) {
            const bool isNames = i == m_sections.size();
            // Type 3 is SHT_STRTAB, the type used for the section name table.
            PutSectionHeader(headers, isNames ? namesNameAt : nameAt[i], isNames ? 3 : m_sections[i].type,
                             isNames ? namesAt : offsets[i], isNames ? names.size() : m_sections[i].data.size());
        }
        file.insert(file.end(), headers.begin(), headers.end());

        std::vector<std::uint8_t> header;
        // e_ident holds the magic, then class (2 = 64-bit), data encoding (2 = big-endian) and
        // version 1, padded to 16 bytes.
        header.insert(header.end(), {0x7F, 'E', 'L', 'F', std::uint8_t(m_is64 ? 2 : 1), std::uint8_t(m_bigEndian ? 2 : 1), 1});
        header.resize(16, 0);
        Put(header, 2, 2, m_bigEndian);          // type: executable
        Put(header, 62, 2, m_bigEndian);         // machine
        Put(header, 1, 4, m_bigEndian);          // version
        Put(header, 0, m_is64 ? 8 : 4, m_bigEndian); // entry
        Put(header, 0, m_is64 ? 8 : 4, m_bigEndian); // program headers
        // e_shoff, the position of the section header table.
        Put(header, headersAt, m_is64 ? 8 : 4, m_bigEndian);
        Put(header, 0, 4, m_bigEndian);          // flags
        Put(header, headerBytes, 2, m_bigEndian);
        Put(header, 0, 2, m_bigEndian);
        Put(header, 0, 2, m_bigEndian);
        Put(header, entryBytes, 2, m_bigEndian);
        // e_shnum counts the null section and the name table as well; e_shstrndx points at the
        // name table, which is the last one.
        Put(header, m_sections.size() + 2, 2, m_bigEndian);
        Put(header, m_sections.size() + 1, 2, m_bigEndian);
        // The header fields add up to exactly headerBytes (64 or 52), so the copy overwrites only
        // the zeroed placeholder.
        std::copy(header.begin(), header.end(), file.begin());
        return file;
    }

    static void Put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes, bool bigEndian)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * (bigEndian ? bytes - 1 - i : i))));
    }

private:
    struct Section { std::string name; std::vector<std::uint8_t> data; std::uint32_t type; };

    // Writes the fields in Elf32_Shdr/Elf64_Shdr order; flags, address, offset, size, alignment
    // and entry size widen to 8 bytes in 64-bit files, giving 40 or 64 bytes.
    void PutSectionHeader(std::vector<std::uint8_t>& out, std::uint32_t name, std::uint32_t type, std::uint64_t offset,
                          std::uint64_t size) const
    {
        const std::size_t word = m_is64 ? 8 : 4;
        Put(out, name, 4, m_bigEndian);
        Put(out, type, 4, m_bigEndian);
        Put(out, 0, word, m_bigEndian);   // flags
        Put(out, 0, word, m_bigEndian);   // address
        Put(out, offset, word, m_bigEndian);
        Put(out, size, word, m_bigEndian);
        Put(out, 0, 4, m_bigEndian);      // link
        Put(out, 0, 4, m_bigEndian);      // info
        Put(out, 0, word, m_bigEndian);   // alignment
        Put(out, 0, word, m_bigEndian);   // entry size
    }

    bool m_is64;
    bool m_bigEndian;
    std::vector<Section> m_sections;
};

class FileVersionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs that overlap in separate folders.
        m_folder = std::filesystem::temp_directory_path() / ("kelvaro-fileversion-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Clears the program folder so a relative path set by one test does not reach the next.
        SetProgramFolder(L"");
        std::filesystem::remove_all(m_folder);
    }

    std::wstring Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const auto path = m_folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return FromFileSystemPath(path);
    }

    static std::vector<std::uint8_t> ValidFile(bool is64, bool bigEndian)
    {
        ElfBuilder builder(is64, bigEndian);
        builder.AddSection(".text", {0x90, 0x90});
        // Section order fixes the indices that DamagedHeadersAreRefused patches: 1 .text, 2 the
        // record, 3 .bss, 4 the name table.
        builder.AddSection("kelvaro_version", ElfBuilder::Record(0xFEEF04BD, 0x00010003, 0x00030043, bigEndian));
        builder.AddSection(".bss", {}, 8);
        return builder.Build();
    }

    std::filesystem::path m_folder;
};

}

TEST_F(FileVersionTest, ProgramFileCarriesTheBuildVersion)
{
    const std::wstring expected = std::to_wstring(KELVARO_VERSION_MAJOR) + L'.' + std::to_wstring(KELVARO_VERSION_MINOR)
        + L'.' + std::to_wstring(KELVARO_VERSION_PATCH) + L'.' + std::to_wstring(KELVARO_VERSION_BUILD);
    // An empty path is expected to mean the running program itself.
    EXPECT_EQ(GetFileVersionString(L""), expected);
    EXPECT_EQ(GetFileVersionString(GetModulePath()), expected);
}

TEST_F(FileVersionTest, ReadsRecordInEitherWordSizeAndByteOrder)
{
    for (const bool is64 : {true, false}) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(is64) + std::to_string(bigEndian));
            const std::wstring path = Write("version.bin", ValidFile(is64, bigEndian));
            CFixedFileInfo info;
            std::wstring error;
            ASSERT_TRUE(ReadFileVersionInfo(path, info, error)) << WideToUtf8(error);
            EXPECT_EQ(info.signature, CFixedFileInfo::kSignature);
            EXPECT_EQ(info.productVersionLS, 0x00030043u);
            // 0x00010003 and 0x00030043 split into 16-bit halves: 1, 3, 3 and 0x43 = 67.
            EXPECT_EQ(GetFileVersionString(path), L"1.3.3.67");
        }
    }
}

TEST_F(FileVersionTest, RelativePathIsTakenFromTheProgramFolder)
{
    Write("relative.bin", ValidFile(true, false));
    SetProgramFolder(FromFileSystemPath(m_folder));
    // The bare name resolves only because the program folder now points at m_folder.
    EXPECT_EQ(GetFileVersionString(L"relative.bin"), L"1.3.3.67");
}

TEST_F(FileVersionTest, FileWithoutValidRecordGivesErrorText)
{
    ElfBuilder noRecord(true, false);
    noRecord.AddSection(".text", {1, 2, 3});
    // The name is one letter short, so the section is matched by its exact name; a file with no
    // match gives ENODATA.
    noRecord.AddSection("kelvaro_versio", std::vector<std::uint8_t>(52, 0));
    ElfBuilder badSignature(true, false);
    badSignature.AddSection("kelvaro_version", ElfBuilder::Record(0xFEEF04BE, 1, 1, false));
    ElfBuilder shortRecord(false, false);
    // 51 bytes is one byte short of the 52-byte record.
    shortRecord.AddSection("kelvaro_version", std::vector<std::uint8_t>(51, 0));
    ElfBuilder emptyRecord(true, true);
    // Type 8 (SHT_NOBITS) has no contents in the file, even with a size of 60.
    emptyRecord.AddSection("kelvaro_version", std::vector<std::uint8_t>(60, 0), 8);

    struct Case { const char* name; std::vector<std::uint8_t> bytes; std::wstring expected; };
    const Case cases[] = {
        {"no record", noRecord.Build(), GetSystemErrorText(ENODATA)},
        {"bad signature", badSignature.Build(), kNotValid},
        {"short record", shortRecord.Build(), kNotValid},
        {"record without contents", emptyRecord.Build(), kNotValid},
        {"text file", {'h', 'e', 'l', 'l', 'o', '\n'}, GetSystemErrorText(ENOEXEC)},
        {"empty file", {}, GetSystemErrorText(ENOEXEC)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = Write("case.bin", c.bytes);
        CFixedFileInfo info;
        // 77 is a marker showing that a failed read leaves info untouched.
        info.fileVersionMS = 77;
        std::wstring error;
        EXPECT_FALSE(ReadFileVersionInfo(path, info, error));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(info.fileVersionMS, 77u);
        EXPECT_EQ(GetFileVersionString(path), c.expected);
    }
    // Pins the system text that the "no record" case relies on.
    EXPECT_EQ(GetSystemErrorText(ENODATA), L"No data available");
}

TEST_F(FileVersionTest, UnreadableFileGivesSystemErrorText)
{
    EXPECT_EQ(GetFileVersionString(FromFileSystemPath(m_folder / "missing.bin")), L"No such file or directory");
    EXPECT_EQ(GetFileVersionString(FromFileSystemPath(m_folder)), L"Is a directory");
}

TEST_F(FileVersionTest, TruncatedFileFailsAtEveryLength)
{
    const auto bytes = ValidFile(true, false);
    // Every shorter prefix, even one missing only the last byte, must be refused with ENOEXEC.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const std::wstring path = Write("truncated.bin", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length));
        CFixedFileInfo info;
        std::wstring error;
        EXPECT_FALSE(ReadFileVersionInfo(path, info, error));
        EXPECT_EQ(error, GetSystemErrorText(ENOEXEC));
    }
}

TEST_F(FileVersionTest, DamagedHeadersAreRefused)
{
    const auto valid = ValidFile(true, false);
    // The valid file ends with five 64-byte section headers: the null one, three sections and the
    // name table.
    const std::size_t headersAt = valid.size() - 5 * 64;
    const std::size_t recordHeader = headersAt + 2 * 64;
    const std::size_t namesHeader = headersAt + 4 * 64;
    struct Case { const char* name; std::size_t at; std::size_t bytes; std::uint64_t value; std::wstring expected; };
    const Case cases[] = {
        {"section headers past the end", 0x28, 8, valid.size() - 64, GetSystemErrorText(ENOEXEC)},
        {"section header offset wraps", 0x28, 8, ~std::uint64_t{0} - 10, GetSystemErrorText(ENOEXEC)},
        {"entry size too small", 0x3A, 2, 32, GetSystemErrorText(ENOEXEC)},
        {"name table index out of range", 0x3E, 2, 5, GetSystemErrorText(ENOEXEC)},
        {"no sections", 0x3C, 2, 0, GetSystemErrorText(ENODATA)},
        {"unknown class", 4, 1, 3, GetSystemErrorText(ENOEXEC)},
        {"record past the end", recordHeader + 0x18, 8, valid.size() - 10, GetSystemErrorText(ENOEXEC)},
        {"record size wraps", recordHeader + 0x20, 8, ~std::uint64_t{0}, GetSystemErrorText(ENOEXEC)},
        {"name past the name table", recordHeader, 4, 0xFFFFFFF0, GetSystemErrorText(ENODATA)},
        {"name table past the end", namesHeader + 0x20, 8, 1u << 20, GetSystemErrorText(ENOEXEC)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = valid;
        std::vector<std::uint8_t> patch;
        ElfBuilder::Put(patch, c.value, c.bytes, false);
        // The file is little-endian, so the patch is written little-endian over the field in
        // place.
        std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        const std::wstring path = Write("damaged.bin", bytes);
        EXPECT_EQ(GetFileVersionString(path), c.expected);
    }
}

TEST(GetSystemErrorText, GivesTheSystemTextOrNothing)
{
    EXPECT_EQ(GetSystemErrorText(ENOENT), L"No such file or directory");
    EXPECT_EQ(GetSystemErrorText(EACCES), L"Permission denied");
    // Unknown or negative error numbers give empty text.
    EXPECT_EQ(GetSystemErrorText(999999), L"");
    EXPECT_EQ(GetSystemErrorText(-3), L"");
}
