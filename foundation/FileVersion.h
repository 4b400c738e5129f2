// Version information of program files: the record our executables carry in an ELF section, and its text.
#pragma once

#include <cstdint>
#include <string>

// The fixed version record, 13 words; a valid one starts with kSignature.
struct CFixedFileInfo
{
    static constexpr std::uint32_t kSignature = 0xFEEF04BD;

    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMS = 0;   // major << 16 | minor
    std::uint32_t fileVersionLS = 0;   // patch << 16 | build
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};

// Reads the version record of an ELF file (a path not starting with '/' is taken relative to the program
// folder). On failure `info` is untouched and `error` holds the reason: the system's text when the file
// cannot be read ("No such file or directory"), is no ELF file or a damaged one ("Exec format error") or
// has no version record ("No data available"); "Error: file does not exist or the specified resource is
// not valid" when the record is there but is not a valid one.
bool ReadFileVersionInfo(const std::wstring& path, CFixedFileInfo& info, std::wstring& error);

// The file version as "1.3.3.67"; an empty path means the program file. On failure, the error text of
// ReadFileVersionInfo.
std::wstring GetFileVersionString(const std::wstring& path);
