// Saves a widget's picture for a human to look at after a test run.
#include "testing/screenshot/SaveScreenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>
#include <QtGlobal>

QString SaveScreenshot(QWidget& widget, const QString& name)
{
    QString folder = qEnvironmentVariable("KELVARO_TEST_ARTIFACTS");
    if (folder.isEmpty())
        folder = QStringLiteral(KELVARO_BUILD_DIR "/test-artifacts");
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {};
    if (!widget.grab().save(path, "PNG"))
        return {};
    return path;
}
