/*
 * Tests CLanguageManager, which puts a language file's texts into a CGraphModuleState. The tests
 * cover which file names are tried for a wanted language, how sublanguage and default-language
 * fall-backs choose a file, which files are refused, and when a loaded table is released. The last
 * test goes through the library's module functions, takes the language from a QSettings profile
 * value, and checks the button captions of a window that is already open.
 */
#include "graphlib/CGraphModuleState.h"
#include "graphlib/CLanguageManager.h"
#include "graphlib/CMsg.h"
#include "graphlib/CQuorGraphWnd.h"
#include "graphlib/QuorGraphLibrary.h"

#include "foundation/CStringTable.h"
#include "foundation/ModulePath.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::wstring Text(const CGraphModuleState& state, std::uint32_t id)
{
    const std::wstring* text = state.Table()->Find(id);
    return text != nullptr ? *text : L"???";
}

class LanguageManagerTest : public testing::Test
{
protected:
    void WriteFile(const std::string& name, const std::string& content)
    {
        std::ofstream file((m_dir.path() + QLatin1Char('/')).toStdString() + name, std::ios::binary);
        file << content;
    }

    std::wstring Folder() const { return (m_dir.path() + QLatin1Char('/')).toStdWString(); }

    // Each test gets a new temporary folder, removed afterwards, so no test sees another's files.
    QTemporaryDir m_dir;
    CGraphModuleState m_state;
};

}

TEST_F(LanguageManagerTest, WithoutLanguageFilesTheOwnTextsStay)
{
    // Program language 0x0409; files are looked for in the folder and beside the program path
    // Kelvaro.
    CLanguageManager manager(m_state, 0x0409, Folder(), Folder() + L"Kelvaro");
    manager.Switch(0x0409, {});
    EXPECT_EQ(manager.Languages(), (std::vector<std::uint16_t>{0x0409}));
    // With no file found, only the program language is listed, its texts coming from the built-in
    // entry "EXE File".
    EXPECT_EQ(manager.Files(), (std::vector<std::wstring>{L"EXE File"}));
    EXPECT_FALSE(m_state.HasSatellite());
    // Neither 0x0422 nor either default has a file, so the language and the built-in texts stay.
    manager.Switch(0x0422, {0x0419, 0x0019});
    EXPECT_FALSE(m_state.HasSatellite());
    EXPECT_EQ(manager.CurrentLanguage(), 0x0409);
    EXPECT_EQ(Text(m_state, 40000), L"Graph");
}

TEST_F(LanguageManagerTest, WantedLanguageFallsBackToTheDefaultSublanguage)
{
    // A file holds a language line in hex, then one line per text: id, TAB, text.
    WriteFile("QuorGraphUENU.lng", "0x0409\n40000\tGraph (US)\n");
    CLanguageManager manager(m_state, 0x0419, Folder(), Folder() + L"Kelvaro");
    // 0x0809 has no file; the file of 0x0409, same primary language 0x09, is loaded, yet
    // CurrentLanguage keeps the wanted 0x0809.
    manager.Switch(0x0809, {});
    ASSERT_TRUE(m_state.HasSatellite());
    EXPECT_EQ(Text(m_state, 40000), L"Graph (US)");
    EXPECT_EQ(manager.CurrentLanguage(), 0x0809);
    EXPECT_EQ(manager.SatelliteFile(), Folder() + L"QuorGraphUENU.lng");
}

TEST_F(LanguageManagerTest, SwitchingBackToTheProgramLanguageFreesTheFile)
{
    WriteFile("QuorGraphUUKR.lng", "0x0422\n40000\tГрафік\n");
    CLanguageManager manager(m_state, 0x0409, Folder(), Folder() + L"Kelvaro");
    manager.Switch(0x0422, {});
    // A weak pointer does not keep the table alive, so expired() below shows the switch back
    // released it.
    std::weak_ptr<const CStringTable> loaded = m_state.Table();
    EXPECT_EQ(Text(m_state, 40000), L"Графік");
    // A text missing in the language file is "???".
    EXPECT_EQ(Text(m_state, 40212), L"???");
    manager.Switch(0x0409, {});
    EXPECT_TRUE(loaded.expired());
    EXPECT_EQ(Text(m_state, 40000), L"Graph");
    EXPECT_TRUE(manager.SatelliteFile().empty());
}

TEST_F(LanguageManagerTest, FileWithoutAValidLanguageLineIsNeverUsed)
{
    // No language line, a zero language, non-hex digits, and an empty file.
    const char* broken[] = {"40000\tGraph?\n", "0x0000\n40000\tZero\n", "0xZZ22\n40000\tBad\n", ""};
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        WriteFile("QuorGraphUUKR.lng", content);
        // Named as the fall-back file of the program too.
        WriteFile("KelvaroUKR.lng", content);
        CLanguageManager manager(m_state, 0x0409, Folder(), Folder() + L"Kelvaro");
        manager.Switch(0x0422, {});
        EXPECT_EQ(manager.Languages().size(), 1u);
        EXPECT_FALSE(m_state.HasSatellite());
    }
}

TEST_F(LanguageManagerTest, UnlistedLanguageIsLookedForBesideTheProgramFile)
{
    WriteFile("KelvaroRUS.lng", "0x0419\n40000\tГрафик\n");
    // The program path ends in .bin, yet the file found is KelvaroRUS.lng.
    CLanguageManager manager(m_state, 0x0409, Folder(), Folder() + L"Kelvaro.bin");
    manager.Switch(0x0419, {});
    EXPECT_EQ(Text(m_state, 40000), L"График");
}

TEST_F(LanguageManagerTest, DefaultLanguagesAreTriedInOrder)
{
    WriteFile("QuorGraphUDEU.lng", "0x0407\n40000\tDiagramm\n");
    CLanguageManager manager(m_state, 0x0409, Folder(), Folder() + L"Kelvaro");
    // Wanted language 0: the defaults are tried in order; 0x0422 has no file, and 0x0007 matches
    // the 0x0407 file by primary language.
    manager.Switch(0, {0x0422, 0x0007});
    EXPECT_EQ(Text(m_state, 40000), L"Diagramm");
    EXPECT_EQ(manager.CurrentLanguage(), 0x0007);
}

TEST(LanguageNamesTest, LocaleNamesMapToLanguageIdentifiers)
{
    struct Case
    {
        const char* name;
        std::uint16_t language;
    };
    // Encoding suffixes are ignored, a bare language gives its neutral identifier, and C, POSIX,
    // unknown or empty names give 0.
    const Case cases[] = {{"uk_UA.UTF-8", 0x0422}, {"en_GB", 0x0809}, {"de", 0x0007}, {"C", 0},
                          {"POSIX", 0},           {"xx_YY", 0},      {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLanguageManager::LanguageOfLocaleName(c.name), c.language);
    }
    EXPECT_EQ(CLanguageManager::AbbreviatedName(0x0422), L"UKR");
    EXPECT_EQ(CLanguageManager::AbbreviatedName(0x0022), L"");
}

// A graph window made before a switch takes its button captions from the new language.
TEST(GraphLibraryModuleTest, ProfileValueChoosesTheLanguageOfTheLibraryAndItsWindows)
{
    QTemporaryDir config;
    QTemporaryDir program;
    // Settings go to a temporary folder, so the profile written below stays out of the user's own
    // settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    {
        std::ofstream file((program.path() + QStringLiteral("/QuorGraphUUKR.lng")).toStdString(), std::ios::binary);
        file << "0x0422\n40000\tГрафік\n40200\tВідновити масштаб\n40212\tАвтомасштаб\n";
    }
    // Points the library at the folder holding QuorGraphUUKR.lng; it is reset at the end so later
    // tests don't find it.
    SetProgramFolder((program.path() + QLatin1Char('/')).toStdWString());
    setRegistryParamsForGraphLibrary(QStringLiteral("QUOR"), QStringLiteral("KelvaroTest"));
    CQuorGraphWnd window;
    const int axis = window.addAxis(QStringLiteral("T"));
    auto* restore = window.findChild<QPushButton*>(QString::number(CQuorGraphWnd::kRestoreButtonId));
    auto* autoscale = window.findChild<QPushButton*>(QString::number(CQuorGraphWnd::kAutoscaleButtonBase + axis));
    ASSERT_NE(nullptr, restore);
    ASSERT_NE(nullptr, autoscale);
    // The English restore caption is read off the window, not assumed.
    const QString englishRestore = restore->text();

    const struct {
        int language;
        QString autoscale;
        QString restore;
    } cases[] = {
        {0x0422, QStringLiteral("Автомасштаб"), QStringLiteral("Відновити масштаб")},
        {0x0409, QStringLiteral("Autoscale"), englishRestore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        QSettings(QStringLiteral("QUOR"), QStringLiteral("KelvaroTest")).setValue(QStringLiteral("LanguageId"),
                                                                                 c.language);
        // The switch must reach both the message table and the captions of a window made before
        // it.
        switchLanguageOfGraphLibrary();
        EXPECT_EQ(c.autoscale, QString(CMsg(40212)));
        EXPECT_EQ(c.autoscale, autoscale->text());
        EXPECT_EQ(c.restore, restore->text());
        EXPECT_GE(restore->width(), restore->fontMetrics().horizontalAdvance(c.restore)) << "the caption fits";
    }
    SetProgramFolder(std::wstring());
}
