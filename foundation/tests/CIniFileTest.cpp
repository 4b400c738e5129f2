/*
 * Tests of the settings files. CIniFile reads lines into records and writes them back. CoIniFile
 * binds one file on disk and rewrites all of it after each change, and CoMemIniFile keeps its
 * changes in memory until SaveToFile. LF and CRLF lines read alike, and saves write CRLF. Names,
 * values and records that would not read back the same are refused before anything is written, and
 * a rewrite keeps the file's mode and its symbolic link. Each fixture test writes test.ini into
 * its own temporary folder and checks the file's exact bytes.
 */
#include "foundation/CIniSettingsBase.h"
#include "foundation/CoIniFile.h"
#include "foundation/CoMemIniFile.h"
#include "foundation/ModulePath.h"

#include "foundation/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>

#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    // Writes `bytes` as "test.ini" and binds it.
    void Bind(const std::string& bytes)
    {
        // The bytes reach disk as given, so a test can start from LF lines and then see the CRLF a
        // rewrite produces.
        m_temp.Write("test.ini", bytes);
        ASSERT_TRUE(m_ini.SetFile(Path()));
    }

    // Text() is used as a folder prefix that ends in a separator.
    std::string Path() const { return m_temp.Text() + "test.ini"; }
    std::string Bytes() const { return m_temp.Read("test.ini"); }

    TempFolder m_temp;
    CoIniFile m_ini;
};

TEST_F(IniFileTest, LfAndCrLfLoadAlikeAndSaveWritesCrLf)
{
    const std::string lf = "; settings\n[Log]\nlevel=1\n;old=2\n\n  [Ports]  \nextra=/dev/pts/3\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    IniRecords fromLf;
    IniRecords fromCrLf;
    m_temp.Write("lf.ini", lf);
    m_temp.Write("crlf.ini", crlf);
    CIniFile file;
    ASSERT_TRUE(file.Load(m_temp.Text() + "lf.ini", fromLf));
    ASSERT_TRUE(file.Load(m_temp.Text() + "crlf.ini", fromCrLf));
    // Two headers and three keys, with ;old=2 counting as a key; the empty line and the first
    // comment line make no record of their own.
    ASSERT_EQ(fromLf.size(), 5u);
    ASSERT_EQ(fromCrLf.size(), fromLf.size());
    for (std::size_t i = 0; i < fromLf.size(); ++i) {
        EXPECT_EQ(fromCrLf[i].comment, fromLf[i].comment);
        EXPECT_EQ(fromCrLf[i].commentMark, fromLf[i].commentMark);
        EXPECT_EQ(fromCrLf[i].section, fromLf[i].section);
        EXPECT_EQ(fromCrLf[i].key, fromLf[i].key);
        EXPECT_EQ(fromCrLf[i].value, fromLf[i].value);
    }

    // An unchanged save loses only the empty line and the blanks around the header.
    Bind(lf);
    // Setting a key to the value it already has still rewrites the whole file.
    ASSERT_TRUE(m_ini.SetValue("level", "1", "Log"));
    EXPECT_EQ(Bytes(), "; settings\r\n[Log]\r\nlevel=1\r\n;old=2\r\n[Ports]\r\nextra=/dev/pts/3\r\n");
}

TEST_F(IniFileTest, BlanksAroundEqualsBelongToKeyAndValue)
{
    Bind("[Main]\nkey = value\n");
    // The key is "key " with its blank, and the value is " value". Section names must match case
    // for case, so "main" finds nothing.
    EXPECT_EQ(m_ini.GetValue("key", "Main", "none"), "none");
    EXPECT_EQ(m_ini.GetValue("key ", "Main", "none"), " value");
    EXPECT_EQ(m_ini.GetValue("key ", "main", "none"), "none");
}

TEST_F(IniFileTest, CommentedOutKeyIsReadAndChangedButStaysCommented)
{
    Bind("[Log]\n;level=3\n");
    // A key behind ';' is found like any other. Its plain header leaves the section uncommented,
    // and the new value keeps the mark.
    EXPECT_EQ(m_ini.GetIntValue("level", "Log", 7), 3);
    EXPECT_FALSE(m_ini.IsSectionCommented("Log"));
    ASSERT_TRUE(m_ini.SetIntValue("level", 4, "Log"));
    EXPECT_EQ(Bytes(), "[Log]\r\n;level=4\r\n");

    // '#' marks comments too, and a marked header makes the section commented.
    Bind("#[Log]\n#level=3\n");
    EXPECT_TRUE(m_ini.IsSectionCommented("Log"));
    EXPECT_FALSE(m_ini.IsSectionCommented("Other"));
    EXPECT_EQ(m_ini.GetIntValue("level", "Log", 7), 3);
}

TEST_F(IniFileTest, NewKeysGoDirectlyBelowTheHeaderNewestFirst)
{
    Bind("[A]\nx=1\n[B]\ny=2\n");
    // Each new key goes right under its header, above the keys already there, so the later
    // 'second' ends up first. The missing section C is appended at the end with its header.
    ASSERT_TRUE(m_ini.SetValue("first", "1", "A"));
    ASSERT_TRUE(m_ini.SetValue("second", "2", "A"));
    ASSERT_TRUE(m_ini.SetValue("z", "3", "C"));
    EXPECT_EQ(Bytes(), "[A]\r\nsecond=2\r\nfirst=1\r\nx=1\r\n[B]\r\ny=2\r\n[C]\r\nz=3\r\n");
}

TEST_F(IniFileTest, IntValues)
{
    // Leading blanks and a sign are accepted, and reading stops at the first non-digit. A present
    // but empty or non-numeric value gives -1, not the default, and numbers beyond int clamp to
    // INT_MAX or INT_MIN. Only the missing key gives 42.
    Bind("[N]\na=12abc\nb=abc\nc=  -7\nd=+5\ne=\nf=99999999999\ng=-99999999999\n");
    const struct
    {
        const char* key;
        int expected;
    } cases[] = {{"a", 12}, {"b", -1}, {"c", -7}, {"d", 5}, {"e", -1}, {"f", INT_MAX}, {"g", INT_MIN}, {"missing", 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_ini.GetIntValue(c.key, "N", 42), c.expected);
    }
}

TEST_F(IniFileTest, CommentsAndUnknownLinesSurviveChanges)
{
    // '[B' without its bracket still opens section B and is written back as '[B]'. The unknown
    // line and the comment holding brackets come back unchanged.
    Bind("# about A\n[A]\nx=1\nplain words\n; a [b] c\n[B\ny=2\n# the end\n");
    ASSERT_TRUE(m_ini.SetValue("x", "5", "A"));
    EXPECT_EQ(Bytes(), "# about A\r\n[A]\r\nx=5\r\nplain words\r\n; a [b] c\r\n[B]\r\ny=2\r\n# the end\r\n");
    EXPECT_EQ(m_ini.GetSectionNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(m_ini.GetValue("y", "B", ""), "2");

    // w goes directly below [A], above x and the lines that follow it.
    ASSERT_TRUE(m_ini.SetValue("w", "0", "A"));
    EXPECT_EQ(Bytes(), "# about A\r\n[A]\r\nw=0\r\nx=5\r\nplain words\r\n; a [b] c\r\n[B]\r\ny=2\r\n# the end\r\n");
}

TEST_F(IniFileTest, TextAfterAHeaderSurvivesChanges)
{
    // Text after a header stays with it. ';[Old]]  x' counts as the commented section Old, and its
    // line is written back unchanged.
    Bind("[Log] ; program log\nlevel=1\n;[Old]]  x\n");
    ASSERT_TRUE(m_ini.SetValue("level", "2", "Log"));
    EXPECT_EQ(Bytes(), "[Log] ; program log\r\nlevel=2\r\n;[Old]]  x\r\n");
    EXPECT_EQ(m_ini.GetSectionNames(), (std::vector<std::string>{"Log", "Old"}));
    EXPECT_EQ(m_ini.GetIntValue("level", "Log", 0), 2);
}

TEST_F(IniFileTest, NamesAndValuesThatWouldNotReadBackAreRefusedAndTheFileIsKept)
{
    // These bytes are already in the form a save writes, so any change that got written shows as a
    // difference from them.
    const std::string original = "[A]\r\nx=1\r\n";
    Bind(original);
    // Each case would read back as something else. A newline or ']' would start a new line or
    // section, '=' would split the key, and trailing blanks or a value of blanks alone would be
    // lost. A key starting with '[', ';', '#' or a blank would read as a header, a comment or a
    // different key.
    const struct
    {
        const char* key;
        const char* value;
        const char* section;
    } cases[] = {
        {"x", "2\n[Evil]", "A"},
        {"x\ny", "2", "A"},
        {"x=y", "2", "A"},
        {"x", "2", "B]C"},
        {"x", "2", "B\nC"},
        {"password", "secret ", "A"},
        {"password", "secret\t", "A"},
        {"x", " ", "A"},
        {"[x", "2", "A"},
        {";x", "2", "A"},
        {"#x", "2", "A"},
        {" x", "2", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "|" + c.value + "|" + c.section);
        EXPECT_FALSE(m_ini.SetValue(c.key, c.value, c.section));
        EXPECT_EQ(Bytes(), original);
    }

    // A section comment must read back as comment lines, not as entries.
    for (const char* comment : {"key=value", "; a=b", "; [x]", "plain words", "; late ", "; one\nkey=value\n"}) {
        SCOPED_TRACE(comment);
        // A comment is taken only if every line reads back as comment text. A line without a mark,
        // a marked key or header, or a line ending in a blank is refused.
        EXPECT_FALSE(m_ini.SetSectionComment(comment, "A"));
        EXPECT_EQ(Bytes(), original);
    }

    // Blanks that the reader keeps are written.
    ASSERT_TRUE(m_ini.SetValue("x ", " 2", "A"));
    // Comment lines go above the header, each with its own mark, and are written in CRLF.
    ASSERT_TRUE(m_ini.SetSectionComment("; about A\n# more", "A"));
    EXPECT_EQ(m_ini.GetValue("x ", "A", ""), " 2");
    EXPECT_EQ(Bytes(), "; about A\r\n# more\r\n[A]\r\nx = 2\r\nx=1\r\n");
    // Puts the original bytes back without rebinding, for the in-memory file to load.
    m_temp.Write("test.ini", original);

    // The in-memory file takes them, but writing it to disk is refused.
    CoMemIniFile memory;
    ASSERT_TRUE(memory.LoadFromFile(Path()));
    // In memory the newline value is kept; only SaveToFile refuses it, and the file stays as it
    // was.
    ASSERT_TRUE(memory.SetValue("x", "2\n[Evil]", "A"));
    EXPECT_FALSE(memory.SaveToFile(Path()));
    EXPECT_EQ(Bytes(), original);
}

TEST_F(IniFileTest, TextRecordWithoutTextOrCommentIsRefused)
{
    const std::string original = "[A]\r\nx=1\r\n";
    m_temp.Write("test.ini", original);
    IniRecords records;
    ASSERT_TRUE(m_ini.Load(Path(), records));
    IniRecord empty;
    empty.kind = IniRecord::Kind::Text;
    empty.section = "A";

    // An empty text record is refused before the file is touched, whether it sits right after the
    // [A] header or at the end.
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last);
        IniRecords withEmpty = records;
        withEmpty.insert(last ? withEmpty.end() : withEmpty.begin() + 1, empty);
        EXPECT_FALSE(m_ini.Save(Path(), withEmpty));
        EXPECT_EQ(Bytes(), original);
    }

    // Comment lines after the last record read back as that record.
    empty.comment = "; the end\n";
    records.push_back(empty);
    ASSERT_TRUE(m_ini.Save(Path(), records));
    IniRecords again;
    ASSERT_TRUE(m_ini.Load(Path(), again));
    ASSERT_EQ(again.size(), records.size());
    EXPECT_EQ(again.back().kind, IniRecord::Kind::Text);
    EXPECT_EQ(again.back().value, "");
    EXPECT_EQ(again.back().comment, "; the end\n");
}

// Reproduces a text record of comment lines without text written before another record: its lines joined the
// next record, so two records were written and one read back.
TEST_F(IniFileTest, RecordsThatWouldReadBackAsOthersAreRefused)
{
    // The records are [A], x=1 and [B], and each variant would load back as different records.
    // Comments placed before x would merge into x's record. A copy of x after [B] would come back
    // in B, and one before [A] in no section.
    const std::string original = "[A]\r\nx=1\r\n[B]\r\n";
    m_temp.Write("test.ini", original);
    IniRecords records;
    ASSERT_TRUE(m_ini.Load(Path(), records));
    IniRecord comments;
    comments.kind = IniRecord::Kind::Text;
    comments.section = "A";
    comments.comment = "; about x\n";
    IniRecords commentsFirst = records;
    commentsFirst.insert(commentsFirst.begin() + 1, comments);
    IniRecords keyUnderOtherHeader = records;
    keyUnderOtherHeader.push_back(records[1]);
    IniRecords keyBeforeAnyHeader = records;
    keyBeforeAnyHeader.insert(keyBeforeAnyHeader.begin(), records[1]);
    // Comment lines carry their own marks: the record holding them has none.
    IniRecords markedComments = records;
    markedComments.push_back(comments);
    markedComments.back().section = "B";
    markedComments.back().commentMark = '#';
    for (const IniRecords* refused : {&commentsFirst, &keyUnderOtherHeader, &keyBeforeAnyHeader, &markedComments}) {
        EXPECT_FALSE(m_ini.Save(Path(), *refused));
        EXPECT_EQ(Bytes(), original);
    }
}

TEST_F(IniFileTest, RecordsAddedAfterTheLastCommentLinesTakeThem)
{
    // The trailing comment line stays where it was, directly above the first section appended
    // after it.
    Bind("[A]\nx=1\n; the end\n");
    ASSERT_TRUE(m_ini.SetValue("y", "2", "B"));
    ASSERT_TRUE(m_ini.AddSection("C"));
    EXPECT_EQ(Bytes(), "[A]\r\nx=1\r\n; the end\r\n[B]\r\ny=2\r\n[C]\r\n");

    Bind("; only comments\n");
    // An empty section name puts the key without any header, after the comment-only lines.
    ASSERT_TRUE(m_ini.SetValue("k", "v", ""));
    EXPECT_EQ(Bytes(), "; only comments\r\nk=v\r\n");
}

TEST_F(IniFileTest, SectionOperations)
{
    Bind("[Keep]\nk=1\n; about Gone\n[Gone]\n;old=1\nnew=2\n[Keep2]\n");
    // Deleting a section removes its header, its keys (commented ones too) and the comment line
    // above it.
    ASSERT_TRUE(m_ini.DeleteSection("Gone"));
    EXPECT_EQ(Bytes(), "[Keep]\r\nk=1\r\n[Keep2]\r\n");

    // A mark set on a section goes on its header and each of its key lines; ' ' takes the mark off
    // again.
    ASSERT_TRUE(m_ini.SetCommentMark(';', "Keep"));
    EXPECT_EQ(Bytes(), ";[Keep]\r\n;k=1\r\n[Keep2]\r\n");
    EXPECT_TRUE(m_ini.IsSectionCommented("Keep"));
    ASSERT_TRUE(m_ini.SetCommentMark(' ', "Keep"));
    EXPECT_FALSE(m_ini.IsSectionCommented("Keep"));

    ASSERT_TRUE(m_ini.SetSectionComment("; second", "Keep2"));
    // A bare ';' is a valid comment line. A missing section is refused and changes nothing.
    ASSERT_TRUE(m_ini.SetSectionComment(";", "Keep"));
    EXPECT_FALSE(m_ini.SetSectionComment("; none", "Missing"));
    EXPECT_EQ(Bytes(), ";\r\n[Keep]\r\nk=1\r\n; second\r\n[Keep2]\r\n");

    // AddSection does not look for an existing name, so Keep is listed twice.
    ASSERT_TRUE(m_ini.AddSection("Keep"));
    EXPECT_EQ(m_ini.GetSectionNames(), (std::vector<std::string>{"Keep", "Keep2", "Keep"}));
    ASSERT_TRUE(m_ini.CreateEmptyFile());
    EXPECT_EQ(Bytes(), "");
}

TEST_F(IniFileTest, SetFileBindsTheBareNameAndCreatesTheFile)
{
    // Blanks, tabs, quotes and the line break around the name are stripped, and the missing file
    // is created.
    ASSERT_TRUE(m_ini.SetFile(" \t\"" + m_temp.Text() + "new.ini\" \r\n"));
    EXPECT_EQ(m_ini.GetFile(), m_temp.Text() + "new.ini");
    EXPECT_TRUE(m_temp.Exists("new.ini"));
    EXPECT_FALSE(m_ini.SetFile("  "));

    // A name that code page 1251 cannot hold binds nothing and creates no file with '?' in its name.
    EXPECT_FALSE(m_ini.SetFile(m_temp.Wide() + L"\u65E5.ini"));
    EXPECT_EQ(m_ini.GetFile(), "");
    EXPECT_FALSE(m_temp.Exists("?.ini"));
    // The Cyrillic letter fits code page 1251, so this name binds.
    EXPECT_TRUE(m_ini.SetFile(m_temp.Wide() + L"\u0436.ini"));
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndChangesNothing)
{
    CoIniFile ini;
    const std::string missingFolder = m_temp.Text() + "no/such/folder/";
    // The file cannot be created in a missing folder. Every read then gives its default and every
    // write fails, and no folder is made.
    ASSERT_FALSE(ini.SetFile(missingFolder + "x.ini"));
    EXPECT_EQ(ini.GetValue("k", "S", "dflt"), "dflt");
    EXPECT_EQ(ini.GetIntValue("k", "S", 9), 9);
    EXPECT_TRUE(ini.GetSectionNames().empty());
    EXPECT_FALSE(ini.SectionExists("S"));
    EXPECT_FALSE(ini.SetValue("k", "v", "S"));
    EXPECT_FALSE(ini.AddSection("S"));
    EXPECT_FALSE(ini.CreateEmptyFile());
    EXPECT_FALSE(std::filesystem::exists(m_temp.Path("no")));
}

TEST_F(IniFileTest, RewriteKeepsTheFilesPermissions)
{
    // A settings file may hold a password; its owner-only mode must survive a change of any key.
    Bind("[MainDB]\nsysdba_password=secret\n");
    // 0600 limits read and write to the owner; the rewrite must keep it.
    ASSERT_EQ(chmod(Path().c_str(), 0600), 0);
    ASSERT_TRUE(m_ini.SetValue("level", "2", "Log"));
    struct stat status{};
    ASSERT_EQ(stat(Path().c_str(), &status), 0);
    // 07777 keeps the permission bits together with the set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(IniFileTest, RewriteThroughALinkChangesTheLinkedFile)
{
    m_temp.Write("shared.ini", "[A]\nx=1\n");
    // test.ini is a link to shared.ini. The rewrite must write through the link and leave it in
    // place.
    std::filesystem::create_symlink(m_temp.Path("shared.ini"), m_temp.Path("test.ini"));
    ASSERT_TRUE(m_ini.SetFile(Path()));
    ASSERT_TRUE(m_ini.SetValue("x", "2", "A"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_temp.Path("test.ini")));
    EXPECT_EQ(m_temp.Read("shared.ini"), "[A]\r\nx=2\r\n");
}

TEST_F(IniFileTest, MemoryFileWorksInMemoryUntilSaved)
{
    Bind("[A]\nx=1\n");
    CoMemIniFile memory;
    ASSERT_TRUE(memory.LoadFromFile(Path()));
    ASSERT_TRUE(memory.SetValue("y", "2", "A"));
    ASSERT_TRUE(memory.SetValue("z", "3", "B"));
    // The changes stay in memory, and the file still holds its LF bytes.
    EXPECT_EQ(Bytes(), "[A]\nx=1\n");

    // A failed load keeps the contents already held.
    EXPECT_FALSE(memory.LoadFromFile(m_temp.Text() + "missing.ini"));
    EXPECT_EQ(memory.GetValue("z", "B", ""), "3");

    ASSERT_TRUE(memory.SaveToFile(Path()));
    // The save writes CRLF, with new keys placed as CoIniFile places them.
    EXPECT_EQ(Bytes(), "[A]\r\ny=2\r\nx=1\r\n[B]\r\nz=3\r\n");
    EXPECT_FALSE(memory.SaveToFile(m_temp.Text() + "no/folder.ini"));
}

class TestSettings : public CIniSettingsBase
{
public:
    using CIniSettingsBase::CIniSettingsBase;

    // The program log's level: 1 written back when the key is missing or unreadable.
    int LogLevel()
    {
        // -1 stands for both a missing value and an unreadable one, so either is replaced by 1 on
        // disk.
        const int level = m_ini.GetIntValue("level", "Log", -1);
        if (level != -1)
            return level;
        // Writes through m_ini, so the bound file is created or rewritten here.
        m_ini.SetIntValue("level", 1, "Log");
        return 1;
    }
};

TEST(CIniSettingsBase, BindsAFileInTheProgramFolderAndCreatesIt)
{
    TempFolder temp;
    // A bare file name is bound inside the program folder set here. Setting it back to empty at
    // the end leaves nothing for later tests.
    SetProgramFolder(temp.Wide());
    {
        TestSettings settings(L"settings.ini", false);
        EXPECT_EQ(settings.LogLevel(), 1);
        EXPECT_EQ(temp.Read("settings.ini"), "[Log]\r\nlevel=1\r\n");
    }
    {
        // A full path is used as given, and its name reaches the disk as the UTF-8 bytes of the
        // same letters.
        TestSettings settings(temp.Wide() + L"\u041F\u0430\u0440\u0430\u043C.ini", true);
        EXPECT_TRUE(temp.Exists("\xD0\x9F\xD0\xB0\xD1\x80\xD0\xB0\xD0\xBC.ini"));
        // A name that code page 1251 cannot hold binds nothing and creates nothing.
        EXPECT_FALSE(settings.Load(temp.Wide() + L"\u4E2D.ini", true));
        EXPECT_EQ(settings.LogLevel(), 1);
    }
    // Only settings.ini and the Cyrillic-named file exist, so the refused name created nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), std::filesystem::directory_iterator()), 2);
    SetProgramFolder(L"");
}

}
