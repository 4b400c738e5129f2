// Fitting a report text into its box: font measures, word wrapping, the largest scale that fits, the lines placed.
#include "reports/CMemoTextLayout.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Halvings of the search for the largest factor: the factor is then known to a few ten-thousandths.
constexpr int kSearchSteps = 12;
// How much smaller each try is when the font at the factor found measures wider than its scaled measures say.
constexpr double kShrinkStep = 0.97;
// A line measured by its characters' own advances is taken as fitting only within this share of the box: kerning
// moves glyphs by far less.
constexpr double kSimpleWidthShare = 0.97;

QFont Scaled(const QFont& font, double scale)
{
    QFont scaled = font;
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * scale);
    else
        scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    return scaled;
}

}

// A font's measures on the reference surface, with the advances of the characters that need no shaping kept.
class CMemoTextLayout::Measures
{
public:
    explicit Measures(const QFont& font)
        : m_font(font), m_metrics(font, &ReferenceDevice()), m_capHeight(m_metrics.capHeight()),
          m_descent(m_metrics.descent()), m_lineSpacing(m_metrics.lineSpacing())
    {
        m_advances.fill(-1);
        m_glyphs.fill(kGlyphUnknown);
    }

    // The measures of a font at its own size; the few fonts of a report are measured once.
    static const Measures& Of(const QFont& font)
    {
        constexpr std::size_t kKept = 16;
        static std::vector<std::pair<QFont, std::unique_ptr<Measures>>> known;
        for (const auto& [measured, measures] : known) {
            if (measured == font)
                return *measures;
        }
        if (known.size() == kKept)
            known.erase(known.begin());
        known.emplace_back(font, std::make_unique<Measures>(font));
        return *known.back().second;
    }

    double Width(const QString& text) const { return m_metrics.horizontalAdvance(text); }

    // The sum of the characters' own advances when every character is one that needs no shaping, else a negative
    // value. Shaping then only kerns, which moves a glyph by a small part of its advance.
    double SimpleWidth(const QString& text) const
    {
        double width = 0;
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code < 0x20 || code >= m_advances.size() || c.isMark())
                return -1;
            double& advance = m_advances[code];
            if (advance < 0)
                advance = m_metrics.horizontalAdvance(c);
            width += advance;
        }
        return width;
    }

    // The glyphs of a line whose characters need no shaping, placed by their own advances from the baseline's left
    // end, in the font's size on the reference surface; an empty run when a character needs shaping or has no glyph.
    QGlyphRun SimpleGlyphs(const QString& text) const
    {
        if (!m_rawFont.isValid()) {
            m_rawFont = QRawFont::fromFont(m_font);
            m_rawFont.setPixelSize(m_font.pointSizeF() > 0 ? m_font.pointSizeF() * ReferenceDevice().logicalDpiY() / 72.0
                                                           : m_font.pixelSize());
        }
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(text.size());
        positions.reserve(text.size());
        double x = 0;
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code < 0x20 || code >= m_glyphs.size() || c.isMark())
                return {};
            quint32& glyph = m_glyphs[code];
            if (glyph == kGlyphUnknown) {
                const QList<quint32> found = m_rawFont.glyphIndexesForString(QString(c));
                glyph = found.size() == 1 && (found.front() != 0 || c == QLatin1Char(' ')) ? found.front() : kNoGlyph;
            }
            if (glyph == kNoGlyph)
                return {};
            glyphs.append(glyph);
            positions.append(QPointF(x, 0));
            x += SimpleWidth(QString(c));
        }
        QGlyphRun run;
        run.setRawFont(m_rawFont);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setUnderline(m_font.underline());
        run.setStrikeOut(m_font.strikeOut());
        return run;
    }

    // The height a block of `lines` lines needs: the lines' spacing between them, and the capitals and descenders
    // of the first and last (the space above the capitals holds accents and may reach into the box's inset).
    double BlockHeight(std::size_t lines) const
    {
        return lines == 0 ? 0 : static_cast<double>(lines - 1) * m_lineSpacing + m_capHeight + m_descent;
    }
    double CapHeight() const { return m_capHeight; }
    double LineSpacing() const { return m_lineSpacing; }

private:
    static constexpr quint32 kGlyphUnknown = 0xFFFFFFFF;
    static constexpr quint32 kNoGlyph = 0xFFFFFFFE;

    QFont m_font;
    QFontMetricsF m_metrics;
    double m_capHeight;
    double m_descent;
    double m_lineSpacing;
    // Latin, Greek and Cyrillic.
    mutable std::array<double, 0x530> m_advances;
    mutable std::array<quint32, 0x530> m_glyphs;
    mutable QRawFont m_rawFont;
};

const QPaintDevice& CMemoTextLayout::ReferenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        return image;
    }();
    return device;
}

CMemoTextLayout::CMemoTextLayout(const QString& text, const QFont& font, const QRectF& box, Qt::Alignment alignment)
    : m_text(text), m_font(font), m_box(box)
{
    if (m_text.isEmpty()) {
        m_textRect = QRectF(box.center(), QSizeF(0, 0));
        return;
    }
    const Measures& own = Measures::Of(m_font);
    // Most texts are one short line: measured by their characters, without shaping.
    if (!m_text.contains(QLatin1Char('\n')) && own.BlockHeight(1) <= m_box.height()) {
        const double width = own.SimpleWidth(m_text);
        if (width >= 0 && width <= m_box.width() * kSimpleWidthShare) {
            Place(own, Wrapped{{m_text}, {width}, true, true}, alignment);
            return;
        }
    }
    Wrapped wrapped = Wrap(own, m_box.width(), m_box.height(), false);
    if (wrapped.fits) {
        Place(own, wrapped, alignment);
        return;
    }
    // Smaller with whole words down to the smallest size; only then are words broken.
    for (const bool breakWords : {false, true}) {
        // The factor comes from measures at the font's size; glyphs at the smaller size may come out wider.
        for (double scale = LargestFit(own, breakWords); scale >= kMinScale; scale *= kShrinkStep) {
            const Measures scaled(Scaled(m_font, scale));
            wrapped = Wrap(scaled, m_box.width(), m_box.height(), breakWords);
            if (wrapped.fits) {
                m_scale = scale;
                Place(scaled, wrapped, alignment);
                return;
            }
        }
    }
    m_scale = kMinScale;
    const Measures smallest(Scaled(m_font, m_scale));
    Place(smallest, Wrap(smallest, m_box.width(), m_box.height(), true), alignment);
}

CMemoTextLayout::Wrapped CMemoTextLayout::Wrap(const Measures& measures, double width, double height,
                                               bool breakWords) const
{
    Wrapped wrapped;
    const auto push = [&](const QString& line) {
        wrapped.lines.push_back(line);
        wrapped.widths.push_back(measures.Width(line));
    };
    // Splits off the longest head of `line` that fits (one character at least) while the line is too wide.
    const auto breakLong = [&](QString& line) {
        while (breakWords && line.size() > 1 && measures.Width(line) > width) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
            qsizetype head = finder.toNextBoundary();
            for (qsizetype next = finder.toNextBoundary(); next > 0 && next < line.size();
                 next = finder.toNextBoundary()) {
                if (measures.Width(line.left(next)) > width)
                    break;
                head = next;
            }
            if (head <= 0 || head >= line.size())
                break;
            push(line.left(head));
            line = line.mid(head);
        }
    };
    for (const QString& paragraph : m_text.split(QLatin1Char('\n'))) {
        const QStringList words = paragraph.split(QLatin1Char(' '));
        QString line = words.front();
        breakLong(line);
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString candidate = line + QLatin1Char(' ') + words[i];
            if (measures.Width(candidate) <= width) {
                line = candidate;
                continue;
            }
            push(line);
            line = words[i];
            breakLong(line);
        }
        push(line);
    }
    wrapped.fits = measures.BlockHeight(wrapped.lines.size()) <= height
                   && std::all_of(wrapped.widths.begin(), wrapped.widths.end(),
                                  [width](double lineWidth) { return lineWidth <= width; });
    return wrapped;
}

double CMemoTextLayout::LargestFit(const Measures& own, bool breakWords) const
{
    // At a factor s the font's measures shrink by s, so the text fits as it fits the box grown by 1 / s at the
    // font's own size; the box grows as s falls, so the fit holds from some factor down.
    const auto fits = [&](double scale) {
        return Wrap(own, m_box.width() / scale, m_box.height() / scale, breakWords).fits;
    };
    if (!fits(kMinScale))
        return 0;
    double low = kMinScale;
    double high = 1.0;
    for (int step = 0; step < kSearchSteps; ++step) {
        const double middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return low;
}

void CMemoTextLayout::Place(const Measures& measures, const Wrapped& wrapped, Qt::Alignment alignment)
{
    m_fits = wrapped.fits;
    const double height = measures.BlockHeight(wrapped.lines.size());
    double top = m_box.top();
    if (alignment & Qt::AlignBottom)
        top = m_box.bottom() - height;
    else if (alignment & Qt::AlignVCenter)
        top = m_box.center().y() - height / 2;
    double baseline = top + measures.CapHeight();
    double widest = 0;
    double left = m_box.right();
    m_lines.reserve(wrapped.lines.size());
    for (std::size_t i = 0; i < wrapped.lines.size(); ++i) {
        const double width = wrapped.widths[i];
        double x = m_box.left();
        if (alignment & Qt::AlignRight)
            x = m_box.right() - width;
        else if (alignment & Qt::AlignHCenter)
            x = m_box.center().x() - width / 2;
        m_lines.push_back(Line{wrapped.lines[i], QPointF(x, baseline), width,
                               wrapped.byCharacters ? measures.SimpleGlyphs(wrapped.lines[i]) : QGlyphRun()});
        widest = std::max(widest, width);
        left = std::min(left, x);
        baseline += measures.LineSpacing();
    }
    m_textRect = QRectF(left, top, widest, height);
}
