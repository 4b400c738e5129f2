// Saves a widget's picture, or any other artefact, for a human to look at after a test run.
#include "testing/screenshot/SaveScreenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>
#include <QtGlobal>

QString ArtifactPath(const QString& fileName)
{
    QString folder = qEnvironmentVariable("KELVARO_TEST_ARTIFACTS");
    if (folder.isEmpty())
        folder = QStringLiteral(KELVARO_BUILD_DIR "/test-artifacts");
    const QString path = QDir(folder).filePath(fileName);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {};
    return path;
}

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    const QString path = ArtifactPath(name + QStringLiteral(".png"));
    if (path.isEmpty() || !widget.grab().save(path, "PNG"))
        return {};
    return path;
}
