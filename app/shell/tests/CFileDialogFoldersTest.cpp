// The folder a file dialog opens in: the last one of its kind, else the documents folder, never the program folder.
#include "app/shell/CFileDialogFolders.h"

#include "testing/appfixture/CApplicationFixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using Kind = CFileDialogFolders::Kind;

// A path as a QString, in the same form in which the folders are compared.
QString Shown(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

class FileDialogFoldersTest : public CApplicationFixture
{
protected:
    // Removes the outside folder after each test; the error code keeps a folder that is already
    // gone from throwing.
    ~FileDialogFoldersTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_elsewhere, ignored);
    }

    // A folder outside the program folder and the documents folder.
    std::filesystem::path m_elsewhere = DocumentsFolder().string() + "-elsewhere";
};

}

TEST_F(FileDialogFoldersTest, EachKindOpensInItsLastFolderElseTheDocumentsFolderNeverInTheProgramFolder)
{
    const std::filesystem::path exports = m_elsewhere / "exports";
    const std::filesystem::path profiles = ProgramFolder() / "Profile";
    const std::filesystem::path link = m_elsewhere / "link-to-program";
    std::filesystem::create_directories(exports);
    std::filesystem::create_directories(profiles);
    // Remembering a file reached through this link must be treated as remembering the program
    // folder.
    std::filesystem::create_directory_symlink(ProgramFolder(), link);

    // In this order: each case starts from what the one before remembered.
    const struct {
        const char* name;
        std::function<void()> act;
        QString csvFolder;
        QString profileFolder;
    } cases[] = {
        {"nothing remembered", [] {}, Shown(DocumentsFolder()), Shown(DocumentsFolder())},
        {"a file saved elsewhere", [&] { CFileDialogFolders::Remember(Kind::CsvExport, Shown(exports / "a.csv")); },
         Shown(exports), Shown(DocumentsFolder())},
        {"a file saved in the program folder",
         [&] { CFileDialogFolders::Remember(Kind::LoggerProfile, Shown(profiles / "LoggerSettings.pzf")); },
         Shown(exports), Shown(DocumentsFolder())},
        {"a link into the program folder",
         [&] { CFileDialogFolders::Remember(Kind::LoggerProfile, Shown(link / "Profile" / "b.pzf")); },
         Shown(exports), Shown(DocumentsFolder())},
        {"the last folder removed", [&] { std::filesystem::remove_all(exports); }, Shown(DocumentsFolder()),
         Shown(DocumentsFolder())},
        {"no documents folder", [&] { std::filesystem::remove_all(DocumentsFolder()); }, QDir::homePath(),
         QDir::homePath()},
    };
    // The cases run in table order, each starting from what the one before left remembered;
    // SCOPED_TRACE names the failing case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // The kinds are remembered apart: a CSV export folder never changes the profile folder,
        // and the reverse.
        EXPECT_EQ(c.csvFolder, CFileDialogFolders::FolderFor(Kind::CsvExport));
        EXPECT_EQ(c.profileFolder, CFileDialogFolders::FolderFor(Kind::LoggerProfile));
    }
}

TEST_F(FileDialogFoldersTest, TheDialogOpensInTheFolderAndOnlyAChosenFileIsRemembered)
{
    const std::filesystem::path chosen = m_elsewhere / "x.csv";
    std::filesystem::create_directories(m_elsewhere);
    // Cancelled, then a file chosen, then cancelled again.
    const QString answers[] = {QString(), Shown(chosen), QString()};
    // One file-dialog answer is queued for each of the three asks, in the same order.
    for (const QString& answer : answers)
        Hooks().ExpectFileName(answer);
    for (const QString& answer : answers) {
        CShellHooks::FileRequest request;
        // Each ask is a save dialog for a CSV export.
        request.save = true;
        EXPECT_EQ(answer, CFileDialogFolders::AskFileName(nullptr, request, Kind::CsvExport));
    }

    // Three dialogs opened, and each one recorded the folder it opened in; only the chosen file
    // moved the third to the outside folder.
    ASSERT_EQ(3u, Hooks().FileRequests().size());
    EXPECT_EQ(Shown(DocumentsFolder()), Hooks().FileRequests()[0].folder);
    EXPECT_EQ(Shown(DocumentsFolder()), Hooks().FileRequests()[1].folder) << "a cancelled dialog remembers nothing";
    EXPECT_EQ(Shown(m_elsewhere), Hooks().FileRequests()[2].folder);
    EXPECT_EQ(Shown(m_elsewhere), CFileDialogFolders::FolderFor(Kind::CsvExport));
}
