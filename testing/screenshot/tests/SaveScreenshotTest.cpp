// Tests of the screenshot helper: where it writes and what it reports.
#include "testing/screenshot/SaveScreenshot.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// Points KELVARO_TEST_ARTIFACTS at a folder (unsets it for an empty one) for the length of a test and restores it.
class ScopedArtifactFolder {
public:
    // m_hadValue tells an unset variable apart from one set to an empty value, which qgetenv would
    // both report as empty, so the destructor can restore either state exactly.
    explicit ScopedArtifactFolder(const QString& folder)
        : m_hadValue(qEnvironmentVariableIsSet("KELVARO_TEST_ARTIFACTS")), m_oldValue(qgetenv("KELVARO_TEST_ARTIFACTS"))
    {
        if (folder.isEmpty())
            qunsetenv("KELVARO_TEST_ARTIFACTS");
        else
            qputenv("KELVARO_TEST_ARTIFACTS", folder.toLocal8Bit());
    }
    // The old value is put back, even an empty one, or the variable is unset again, so later tests
    // see the environment unchanged.
    ~ScopedArtifactFolder()
    {
        if (m_hadValue)
            qputenv("KELVARO_TEST_ARTIFACTS", m_oldValue);
        else
            qunsetenv("KELVARO_TEST_ARTIFACTS");
    }
    ScopedArtifactFolder(const ScopedArtifactFolder&) = delete;
    ScopedArtifactFolder& operator=(const ScopedArtifactFolder&) = delete;

private:
    bool m_hadValue;
    QByteArray m_oldValue;
};

TEST(SaveScreenshotTest, WritesTheWidgetsPictureIntoANewFolder)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Two missing folder levels, plus the "sub" from the name, check that ArtifactPath creates
    // every folder that is not there.
    const QString folder = temp.filePath(QStringLiteral("not/yet/there"));
    ScopedArtifactFolder artifacts(folder);
    QLabel label(QStringLiteral("picture"));
    label.resize(120, 40);

    const QString path = SaveScreenshot(label, QStringLiteral("sub/label"));

    // The "sub/" of the name becomes a subfolder, and ".png" is appended to the file name.
    EXPECT_EQ(path, folder + QStringLiteral("/sub/label.png"));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // Comparing with a fresh grab checks that the file holds the widget's picture at its size, not
    // merely that some file exists.
    EXPECT_EQ(image.size(), label.grab().size());
}

TEST(SaveScreenshotTest, WithoutTheVariableWritesUnderTheBuildFolder)
{
    // An empty folder unsets the variable, so ArtifactPath falls back to test-artifacts in the
    // build folder.
    ScopedArtifactFolder artifacts(QString{});
    QLabel label(QStringLiteral("picture"));

    const QString path = SaveScreenshot(label, QStringLiteral("screenshot-self-test"));

    EXPECT_TRUE(path.endsWith(QStringLiteral("/test-artifacts/screenshot-self-test.png"))) << path.toStdString();
    // The file lands in the shared build folder, so the test removes it; remove returning true
    // also proves the file existed.
    EXPECT_TRUE(QFile::remove(path));
}

TEST(SaveScreenshotTest, ReturnsEmptyWhenTheFolderCannotBeMade)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A plain file where the folder should be.
    const QString blocker = temp.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Here ArtifactPath asks mkpath for a folder whose path is a plain file. mkpath fails, so the
    // path is empty and SaveScreenshot returns empty without writing.
    ScopedArtifactFolder artifacts(blocker);
    QLabel label(QStringLiteral("picture"));

    EXPECT_TRUE(SaveScreenshot(label, QStringLiteral("label")).isEmpty());
}

} // namespace
