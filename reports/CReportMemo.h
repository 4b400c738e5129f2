// CReportMemo: a text item of a report band.
#pragma once

#include "graphlib/GraphTypes.h"
#include "reports/CMemoTextLayout.h"
#include "reports/CReportBandItemBase.h"

#include <QFont>

#include <cstdint>

class QPaintDevice;

// Draws its text (GetText) in a box 5 units inside its rectangle, optionally filled and framed; a text that does not
// fit the box at the memo's font size is drawn smaller. UI thread only.
class CReportMemo : public CReportBandItemBase
{
public:
    static const CArchiveClass kArchiveClass;

    // Text alignments: near, centre, far.
    static constexpr std::uint8_t kAlignNear = 0;
    static constexpr std::uint8_t kAlignCenter = 1;
    static constexpr std::uint8_t kAlignFar = 2;
    // The face name holds at most this many characters.
    static constexpr std::size_t kMaxFaceLength = 31;

    // Arial 9 pt for the screen, weight 400, character set 204, pitch and family 32.
    CReportMemo();
    CReportMemo(QPoint position, QSize size, std::wstring caption, std::wstring name);

    // Fill, 2-unit black frame, text, handles; nothing when invisible.
    void Draw(QPainter& painter, QPoint origin) const override;
    virtual std::wstring GetText() const { return m_caption; }

    // Takes the record (its face name cut to kMaxFaceLength characters) and sets the point size from its height,
    // halves of a point upwards.
    void SetFont(const LOGFONTW& font);
    const LOGFONTW& GetFont() const { return m_font; }
    // The font drawn on `device`: the face, an em size of point size x 254 / its vertical resolution in points,
    // bold only at weight 700, italic, underline and strike-out from the record.
    QFont GetDrawFont(const QPaintDevice& device) const;
    // The box the text is laid out in.
    QRect GetTextBox(QPoint origin) const;
    // GetText in the box, as Draw draws it on any surface: wrapped at words, and smaller when it does not fit so.
    CMemoTextLayout LayOutText(QPoint origin) const;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    // Schema 1 reads as 2.
    void Load(CArchiveReader& archive) override;

    std::uint8_t m_horizontalAlignment = kAlignNear;
    std::uint8_t m_verticalAlignment = kAlignCenter;
    int m_pointSize = 9;
    COLORREF m_textColor = 0;

private:
    LOGFONTW m_font;
};
