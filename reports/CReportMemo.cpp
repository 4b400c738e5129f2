// CReportMemo: a text item of a report band.
#include "reports/CReportMemo.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "reports/CMemoTextLayout.h"
#include "reports/ReportPainting.h"
#include "toolkit/TkFontSize.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Every character of the face array is cleared before at most kMaxFaceLength characters are
// copied. A shorter new name therefore leaves nothing of the old one behind, and with LOGFONTW's
// 32-character array a terminating zero always follows the copy.
void SetFaceName(LOGFONTW& font, std::wstring_view face)
{
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
    std::copy_n(face.begin(), std::min(face.size(), CReportMemo::kMaxFaceLength), font.lfFaceName);
}

// Any value other than centre or far, including an out-of-range one read from an archive, draws at
// the left. Vertical below does the same and draws at the top.
Qt::Alignment Horizontal(std::uint8_t alignment)
{
    switch (alignment) {
    case CReportMemo::kAlignCenter:
        return Qt::AlignHCenter;
    case CReportMemo::kAlignFar:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

Qt::Alignment Vertical(std::uint8_t alignment)
{
    switch (alignment) {
    case CReportMemo::kAlignCenter:
        return Qt::AlignVCenter;
    case CReportMemo::kAlignFar:
        return Qt::AlignBottom;
    default:
        return Qt::AlignTop;
    }
}

}

// Registers the class name, schema 2, the base class whose data comes first in an archive, and the
// factory that makes an empty memo for Load to fill.
const CArchiveClass CReportMemo::kArchiveClass = {
    "CReportMemo", 2, &CReportBandItemBase::kArchiveClass, [] { return std::unique_ptr<CArchivable>(new CReportMemo); }};

// Only the font record is set here. m_pointSize keeps its in-class 9, and that value is what
// GetDrawFont and Draw use.
CReportMemo::CReportMemo()
{
    m_font.lfHeight = PointSizeToHeight(90);
    m_font.lfWeight = 400;
    m_font.lfCharSet = 204;
    m_font.lfPitchAndFamily = 32;
    SetFaceName(m_font, L"Arial");
}

CReportMemo::CReportMemo(QPoint position, QSize size, std::wstring caption, std::wstring name) : CReportMemo()
{
    m_x = position.x();
    m_y = position.y();
    m_width = size.width();
    m_height = size.height();
    m_caption = std::move(caption);
    m_name = std::move(name);
}

void CReportMemo::SetFont(const LOGFONTW& font)
{
    // The face is read up to its first zero or the end of the array, so a name that fills the
    // array without a terminator stays bounded.
    const std::wstring_view face(font.lfFaceName, std::find(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0'));
    m_font = font;
    SetFaceName(m_font, face);
    // Rounds to whole points from the tenths the constructor also uses: 94 becomes (94 + 5) / 10 =
    // 9, and 95 becomes 10.
    m_pointSize = (HeightToPointSize(font.lfHeight) + 5) / 10;
}

QFont CReportMemo::GetDrawFont(const QPaintDevice& device) const
{
    // A device that reports no vertical resolution counts as 96 dots per inch, so the size
    // division below stays finite.
    const int resolution = device.logicalDpiY() > 0 ? device.logicalDpiY() : 96;
    // Pages draw the same few fonts thousands of times.
    struct Made {
        std::wstring face;
        int pointSize;
        int resolution;
        bool bold;
        bool italic;
        bool underline;
        bool strikeOut;
        QFont font;
    };
    // Holds at most kKept fonts and evicts them in insertion order, since a hit does not move its
    // entry. Being static, it is shared by every memo.
    constexpr std::size_t kKept = 16;
    static std::vector<Made> made;
    const std::wstring_view face(m_font.lfFaceName, std::wcslen(m_font.lfFaceName));
    // Only weight 700 counts as bold, so 600 or 800 draw regular. The same face at two
    // resolutions, such as screen and printer, makes two entries.
    const bool bold = m_font.lfWeight == 700;
    for (const Made& font : made) {
        if (font.pointSize == m_pointSize && font.resolution == resolution && font.bold == bold
            && font.italic == (m_font.lfItalic != 0) && font.underline == (m_font.lfUnderline != 0)
            && font.strikeOut == (m_font.lfStrikeOut != 0) && font.face == face)
            return font.font;
    }
    QFont font(QString::fromWCharArray(face.data(), static_cast<qsizetype>(face.size())));
    // Divides the point size by resolution / 254, the scale the report view sets on its painter,
    // so the text keeps its size once scaled: 9 pt at 96 dpi gives 9 x 254 / 96 ≈ 23.8. A point
    // size of 0 leaves Qt's default size.
    const double emSize = std::fabs(m_pointSize * 254.0 / resolution);
    if (emSize > 0)
        font.setPointSizeF(emSize);
    font.setBold(bold);
    font.setItalic(m_font.lfItalic != 0);
    font.setUnderline(m_font.lfUnderline != 0);
    font.setStrikeOut(m_font.lfStrikeOut != 0);
    if (made.size() == kKept)
        made.erase(made.begin());
    made.push_back(Made{std::wstring(face), m_pointSize, resolution, bold, m_font.lfItalic != 0,
                        m_font.lfUnderline != 0, m_font.lfStrikeOut != 0, font});
    return font;
}

QRect CReportMemo::GetTextBox(QPoint origin) const
{
    // Insets 5 units on each side. A memo 10 units wide or less gets an empty or negative box, and
    // Draw then draws no text.
    return {m_x + origin.x() + 5, m_y + origin.y() + 5, m_width - 10, m_height - 10};
}

CMemoTextLayout CReportMemo::LayOutText(QPoint origin) const
{
    // Lays out with the reference device's font rather than the target's, so line breaks and the
    // fitted scale match on screen and paper. Draw then applies that scale to the device's own
    // font.
    return CMemoTextLayout(QString::fromStdWString(GetText()), GetDrawFont(CMemoTextLayout::ReferenceDevice()),
                           GetTextBox(origin), Horizontal(m_horizontalAlignment) | Vertical(m_verticalAlignment));
}

void CReportMemo::Draw(QPainter& painter, QPoint origin) const
{
    if (!m_visible)
        return;
    // The painter's state is set, not saved and restored: a printer writes each change into the page, and pages
    // hold thousands of items.
    const QRectF rect(m_x + origin.x(), m_y + origin.y(), m_width, m_height);
    // When only one of fill and frame is on, the other gets an invalid colour or a width of 0.
    if (m_fill || m_border)
        FillAndFrame(painter, rect, m_fill ? ColorOf(m_fillColor) : QColor(), m_border ? 2 : 0);
    const QRect box = GetTextBox(origin);
    // A painter without a device has no resolution to size the font from, so the text is skipped
    // while fill, frame and handles still draw.
    if (box.width() > 0 && box.height() > 0 && painter.device() != nullptr) {
        const CMemoTextLayout layout = LayOutText(origin);
        if (!layout.Lines().empty()) {
            QFont font = GetDrawFont(*painter.device());
            if (layout.Scale() != 1.0)
                font.setPointSizeF(font.pointSizeF() * layout.Scale());
            // A font set again would be looked up again for every text drawn.
            if (painter.font() != font)
                painter.setFont(font);
            // Text takes only the pen's colour: the frame's pen serves when it has the text's colour.
            const QColor color = ColorOf(m_textColor);
            // A pen of style NoPen would draw nothing, so it is replaced even when its colour
            // already matches.
            if (painter.pen().style() == Qt::NoPen || painter.pen().color() != color)
                painter.setPen(color);
            // Only a text that does not fit even at the smallest size is cut at the box.
            const bool clip = !layout.Fits();
            if (clip) {
                // The save and restore happen only when clipping, so the clip covers just this
                // memo's text and later items are not cut.
                painter.save();
                painter.setClipRect(box, Qt::IntersectClip);
            }
            for (const CMemoTextLayout::Line& line : layout.Lines()) {
                // Lines the layout shaped as glyph runs are drawn as runs; lines without glyphs
                // are drawn as plain text at their baseline.
                if (line.glyphs.isEmpty())
                    painter.drawText(line.baseline, line.text);
                else
                    painter.drawGlyphRun(line.baseline, line.glyphs);
            }
            if (clip)
                painter.restore();
        }
    }
    if (m_selected)
        DrawHandles(painter, origin);
}

void CReportMemo::Store(CArchiveWriter& archive)
{
    // The base's data comes first, then the class tag, then this class's fields. Load reads them
    // in the same order, so a new field must go at the same place in both.
    CReportBandItemBase::Store(archive);
    archive.WriteClass(kArchiveClass);
    archive.WriteU8(m_horizontalAlignment);
    archive.WriteU8(m_verticalAlignment);
    archive.WriteI32(m_pointSize);
    archive.WriteU32(m_textColor);
    archive.WriteI32(m_font.lfHeight);
    archive.WriteI32(m_font.lfWidth);
    archive.WriteI32(m_font.lfEscapement);
    archive.WriteI32(m_font.lfOrientation);
    archive.WriteI32(m_font.lfWeight);
    archive.WriteU8(m_font.lfItalic);
    archive.WriteU8(m_font.lfUnderline);
    archive.WriteU8(m_font.lfStrikeOut);
    archive.WriteU8(m_font.lfCharSet);
    archive.WriteU8(m_font.lfOutPrecision);
    archive.WriteU8(m_font.lfClipPrecision);
    archive.WriteU8(m_font.lfQuality);
    archive.WriteU8(m_font.lfPitchAndFamily);
    archive.WriteString(std::wstring_view(m_font.lfFaceName, std::wcslen(m_font.lfFaceName)));
}

void CReportMemo::Load(CArchiveReader& archive)
{
    CReportBandItemBase::Load(archive);
    archive.ReadClass(kArchiveClass);
    m_horizontalAlignment = archive.ReadU8(L"the horizontal alignment");
    m_verticalAlignment = archive.ReadU8(L"the vertical alignment");
    m_pointSize = archive.ReadI32(L"the point size");
    m_textColor = archive.ReadU32(L"the text colour");
    // Zeroing the record first leaves no field of an earlier font behind, including fields that
    // are never stored.
    m_font = LOGFONTW();
    m_font.lfHeight = archive.ReadI32(L"the font height");
    m_font.lfWidth = archive.ReadI32(L"the font width");
    m_font.lfEscapement = archive.ReadI32(L"the font escapement");
    m_font.lfOrientation = archive.ReadI32(L"the font orientation");
    m_font.lfWeight = archive.ReadI32(L"the font weight");
    m_font.lfItalic = archive.ReadU8(L"the italic flag");
    m_font.lfUnderline = archive.ReadU8(L"the underline flag");
    m_font.lfStrikeOut = archive.ReadU8(L"the strike-out flag");
    m_font.lfCharSet = archive.ReadU8(L"the character set");
    m_font.lfOutPrecision = archive.ReadU8(L"the output precision");
    m_font.lfClipPrecision = archive.ReadU8(L"the clip precision");
    m_font.lfQuality = archive.ReadU8(L"the quality");
    m_font.lfPitchAndFamily = archive.ReadU8(L"the pitch and family");
    SetFaceName(m_font, archive.ReadString(L"the face name"));
}
