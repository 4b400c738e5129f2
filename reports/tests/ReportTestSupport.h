// Helpers of the report tests: page images, the test-artefact folder and the PDF tools.
#pragma once

#include <QImage>
#include <QString>

#include <string>

class CReport;

// A white image of one pixel per 0.1 mm (254 dots per inch).
QImage PageImage(int width, int height);
// Prints every visible band's items at the band's layout position (bands without their tabs).
void PrintBands(CReport& report, QImage& image);
// Saves the image as "<name>.png" under the test-artefact folder; returns the path, empty on failure.
QString SaveArtifact(const QImage& image, const QString& name);
// Number of pixels in `rect` that are not white.
int InkIn(const QImage& image, const QRect& rect);

// The standard output of a shell command line.
std::string RunCommand(const std::string& command);
// The pages of a PDF file as pdfinfo counts them; -1 when it cannot.
int PdfPageCount(const QString& path);
