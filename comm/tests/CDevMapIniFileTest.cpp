// The device id read from the head of map files.
#include "comm/CDevMapIniFile.h"

#include "DevMapTestSupport.h"

#include <gtest/gtest.h>

using namespace devmap_test;

// For .dm2 files, [=DeviceID=] must be the first section and hold both Name and Version, in either
// order. The first Name wins and is trimmed, and blank, ';' and '#' lines before it are skipped.
// For .ini files, the first section must read [name/version] with both parts non-empty, and a
// trailing comment is allowed. Cyrillic names come back as the file's CP1251 bytes.
TEST(CDevMapIniFile, ReadsTheDeviceIdFromTheHead)
{
    TempFolder folder;
    const struct {
        const char* fileName;
        std::string bytes;
        const char* name;
        const char* version;
        const char* error;  // after "<reason> '<path>"
    } cases[] = {
        {"plain.dm2", "[=DeviceID=]\r\nName=KT-1\r\nVersion=1.0\r\n[Temp]\r\nType=3\r\n", "KT-1", "1.0", nullptr},
        {"comments.dm2", "; map\n\n  [=DeviceID=]  \n# the device\nVersion=2\nName=KT-2 \nName=Later\n", "KT-2", "2", nullptr},
        {"cyrillic.dm2", "[=DeviceID=]\r\nName=" + Cp1251(L"Термолог-3") + "\r\nVersion=1.0\r\n",
         "\xD2\xE5\xF0\xEC\xEE\xEB\xEE\xE3-3", "1.0", nullptr},
        {"variable first.dm2", "[Temp]\r\nType=3\r\n[=DeviceID=]\r\nName=X\r\nVersion=1\r\n", "", "", "Incorrect file format '"},
        {"no version.dm2", "[=DeviceID=]\r\nName=X\r\n[Version]\r\nVersion=1\r\n", "", "", "Incorrect file format '"},
        {"empty.dm2", "", "", "", "Incorrect file format '"},
        {"binary.dm2", std::string("\0\xFF\x01[=DeviceID=]", 16), "", "", "Incorrect file format '"},
        {"header.ini", "; KT-200\r\n\r\n[KT-200/2.10]\r\nID=1\r\n", "KT-200", "2.10", nullptr},
        {"header comment.ini", "[KT-200/2.10] ; old\r\nID=1\r\n", "KT-200", "2.10", nullptr},
        {"no slash.ini", "[Settings]\r\n[KT-200/2.10]\r\n", "", "", "Incorrect file format '"},
        {"no name.ini", "[/2.10]\r\n", "", "", "Incorrect file format '"},
        {"no version.ini", "[KT/]\r\n", "", "", "Incorrect file format '"},
        {"other.txt", "[=DeviceID=]\r\nName=X\r\nVersion=1\r\n", "", "", "Unknown device map file extension '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        WriteBytes(folder.Path() / c.fileName, c.bytes);
        const std::wstring path = folder.Wide() + Utf8ToWide(c.fileName);
        CDevMapIniFile file(path);
        // Success must match the absence of an expected error, and on failure the name and version
        // stay empty.
        EXPECT_EQ(file.ReadDeviceId(), c.error == nullptr);
        EXPECT_EQ(file.GetName(), c.name);
        EXPECT_EQ(file.GetVersion(), c.version);
        if (c.error != nullptr) {
            // The error text is the reason, an opening quote and the full path; whatever follows
            // is not checked.
            EXPECT_TRUE(file.GetError().starts_with(Utf8ToWide(c.error) + path)) << WideToUtf8(file.GetError());
        }
    }

    CDevMapIniFile missing(folder.Wide() + L"missing.dm2");
    EXPECT_FALSE(missing.ReadDeviceId());
    // The message for a file that cannot be opened is checked whole, including its closing quote.
    EXPECT_EQ(missing.GetError(), L"Can not open file for reading '" + folder.Wide() + L"missing.dm2'");
}

// A commented-out line means the same to the head reader as to the full reader: an entry when it holds '['
// or '=', a comment otherwise. Either both name the file alike or the head read fails.
TEST(CDevMapIniFile, HeadAndFullReaderAgree)
{
    TempFolder folder;
    const struct {
        const char* fileName;
        std::string bytes;
        const char* name;  // of both readers; null when the head read fails
        const char* version;
    } cases[] = {
        {"commented name.dm2", "[=DeviceID=]\r\n;Name=A\r\nName=B\r\nVersion=1\r\n[V]\r\nType=2\r\nCount=1\r\nIndex=0\r\n",
         "A", "1"},
        {"hash name.dm2", "[=DeviceID=]\r\n# Name=A\r\nName=B\r\nVersion=1\r\n[V]\r\nType=2\r\nCount=1\r\nIndex=0\r\n",
         "A", "1"},
        {"commented section.dm2",
         "[=DeviceID=]\r\nVersion=1\r\n;[x]\r\nName=B\r\n[V]\r\nType=2\r\nCount=1\r\nIndex=0\r\n", nullptr, nullptr},
        {"commented header.dm2", ";[=DeviceID=]\r\nName=C\r\nVersion=1\r\n[V]\r\nType=2\r\nCount=1\r\nIndex=0\r\n",
         "C", "1"},
        {"comment lines.dm2", "; the device\r\n[=DeviceID=]\r\n; name follows\r\nName=D\r\nVersion=1\r\n"
         "[V]\r\nType=2\r\nCount=1\r\nIndex=0\r\n", "D", "1"},
        // A comment holding '[' is a commented-out header, here a second identity section.
        {"identity twice.dm2", "; [=DeviceID=] is below\r\n[=DeviceID=]\r\n; name follows\r\nName=D\r\nVersion=1\r\n"
         "[V]\r\nType=2\r\nCount=1\r\nIndex=0\r\n", "D", "1"},
        {"commented header.ini", ";[Old/1]\r\nID=1\r\n[New/2]\r\nID=1\r\n[1-10]\r\nName=V\r\nType=2\r\nCount=1\r\n", "Old", "1"},
        {"comment line.ini", "; Old/1 retired\r\n[New/2]\r\nID=1\r\n[1-10]\r\nName=V\r\nType=2\r\nCount=1\r\n", "New",
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        WriteBytes(folder.Path() / c.fileName, c.bytes);
        const std::wstring path = folder.Wide() + Utf8ToWide(c.fileName);
        CDevMapIniFile head(path);
        const bool headRead = head.ReadDeviceId();
        EXPECT_EQ(headRead, c.name != nullptr);
        if (!headRead)
            continue;
        EXPECT_EQ(head.GetName(), c.name);
        EXPECT_EQ(head.GetVersion(), c.version);
        // The full reader starts with an empty name and version, and the extension chooses which
        // loader to use.
        CDevMap full("", "");
        ASSERT_TRUE(path.ends_with(L".dm2") ? full.LoadDm2(path) : full.LoadIni(path));
        EXPECT_EQ(full.GetName(), head.GetName());
        EXPECT_EQ(full.GetVersion(), head.GetVersion());
    }
}
