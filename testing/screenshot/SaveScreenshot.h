// Saves a widget's picture, or any other artefact, for a human to look at after a test run.
#pragma once

#include <QString>

class QWidget;

// The path of `fileName` in the folder named by the environment variable KELVARO_TEST_ARTIFACTS, else in
// "test-artifacts/" of the build folder; the folder (and any folder in fileName) is created. Empty when it cannot
// be made.
QString ArtifactPath(const QString& fileName);

// Saves widget.grab() as "<name>.png" in the artefact folder. Returns the file's path, or an empty string when the
// folder cannot be made or the picture cannot be written.
QString SaveScreenshot(QWidget& widget, const QString& name);
