// The folder a file dialog opens in: the last one used for its kind, else Documents, never the program folder.
#include "app/shell/CFileDialogFolders.h"

#include "app/shell/ShellText.h"
#include "foundation/ModulePath.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

QString KeyOf(CFileDialogFolders::Kind kind)
{
    switch (kind) {
    case CFileDialogFolders::Kind::CsvExport:
        return QStringLiteral("FileFolders/CsvExport");
    case CFileDialogFolders::Kind::LoggerProfile:
        return QStringLiteral("FileFolders/LoggerProfile");
    case CFileDialogFolders::Kind::Printing:
        return QStringLiteral("FileFolders/Printing");
    }
    return QStringLiteral("FileFolders/Other");
}

// Whether `folder` is the program folder or lies below it, judged on the resolved paths, so that a link into the
// program folder counts as inside.
bool IsInsideProgramFolder(const QString& folder)
{
    const QString program = QFileInfo(QString::fromStdWString(GetProgramFolder())).canonicalFilePath();
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (program.isEmpty() || resolved.isEmpty())
        return false;
    return resolved == program || resolved.startsWith(program + u'/');
}

bool IsOfferable(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() && !IsInsideProgramFolder(folder);
}

}

QString CFileDialogFolders::FolderFor(Kind kind)
{
    const std::unique_ptr<QSettings> profile = OpenUserProfile();
    const QString candidates[] = {
        profile->value(KeyOf(kind)).toString(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QDir::homePath(),
    };
    for (const QString& candidate : candidates) {
        if (IsOfferable(candidate))
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    }
    return QDir::cleanPath(candidates[1]);
}

void CFileDialogFolders::Remember(Kind kind, const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    OpenUserProfile()->setValue(KeyOf(kind), QFileInfo(chosenPath).absolutePath());
}

QString CFileDialogFolders::AskFileName(QWidget* parent, CShellHooks::FileRequest& request, Kind kind)
{
    request.folder = FolderFor(kind);
    const QString path = CShellHooks::Current().AskFileName(parent, request);
    Remember(kind, path);
    return path;
}
