// Saves a widget's picture for a human to look at after a test run.
#pragma once

#include <QString>

class QWidget;

// Saves widget.grab() as "<name>.png" in the folder named by the environment variable KELVARO_TEST_ARTIFACTS, else in
// "test-artifacts/" of the build folder; the folder (and any folder in name) is created. Returns the file's path, or
// an empty string when the folder cannot be made or the picture cannot be written.
QString SaveScreenshot(QWidget& widget, const QString& name);
