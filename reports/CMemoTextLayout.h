// CMemoTextLayout: the lines of a report text in its box, at the text's font size or smaller.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPaintDevice;

// Lays a text out in a box of painter units (0.1 mm): whole words on as many lines as the box holds, at the font's
// size or, when the text does not fit so, at the largest smaller size that does; a word is broken only when it is
// wider than the box even at the smallest size. The text is measured on a reference surface of one pixel a unit, on
// which every surface's painter units lay the same glyphs, so the screen, the preview and the paper get the same
// lines at the same size. A plain value; user-interface thread only (the measures of the fonts are kept between
// layouts).
class CMemoTextLayout
{
public:
    // The smallest font size factor tried.
    static constexpr double kMinScale = 0.25;

    struct Line {
        QString text;
        // The left end of the line's baseline.
        QPointF baseline;
        double width = 0;
        // The text's glyphs placed from the baseline's left end by their own advances, for a short text that needs
        // no shaping: drawn without shaping it again. Empty otherwise.
        QGlyphRun glyphs;
    };

    // `font` as it is drawn on ReferenceDevice(); `alignment` one horizontal and one vertical flag. An empty text
    // has no lines and fits.
    CMemoTextLayout(const QString& text, const QFont& font, const QRectF& box, Qt::Alignment alignment);

    // One pixel per 0.1 mm (254 dots per inch).
    static const QPaintDevice& ReferenceDevice();

    // The factor of the font's size the lines are measured at: 1 when the text fits at the font's size.
    double Scale() const { return m_scale; }
    const std::vector<Line>& Lines() const { return m_lines; }
    // The lines' extent: from the top of the first line to the bottom of the last, the widest line's width.
    QRectF TextRect() const { return m_textRect; }
    // The text rectangle lies within the box.
    bool Fits() const { return m_fits; }

private:
    class Measures;
    struct Wrapped {
        std::vector<QString> lines;
        std::vector<double> widths;
        bool fits = false;
        // The widths are the characters' own advances, which the glyphs are then placed by.
        bool byCharacters = false;
    };
    // Whole words on lines no wider than `width`, the words wider than that broken when `breakWords`; they fit when
    // every line does and the block is no higher than `height`.
    Wrapped Wrap(const Measures& measures, double width, double height, bool breakWords) const;
    // The largest factor from kMinScale to 1 at which the text fits as Wrap lays it out with the font's own
    // measures scaled; 0 when none does.
    double LargestFit(const Measures& own, bool breakWords) const;
    void Place(const Measures& measures, const Wrapped& wrapped, Qt::Alignment alignment);

    QString m_text;
    QFont m_font;
    QRectF m_box;
    double m_scale = 1;
    std::vector<Line> m_lines;
    QRectF m_textRect;
    bool m_fits = true;
};
