// CReportBandItemBase: an item placed in a report band, with its frame, fill and anchoring.
#pragma once

#include "graphlib/GraphTypes.h"
#include "reports/CReportItemBase.h"

#include <cstdint>

class CReportBand;

// Positions are relative to the band's top-left corner (the top of its caption tab). The band owns the item and
// is its parent; an item without band has no bounds. UI thread only.
class CReportBandItemBase : public CReportItemBase
{
public:
    static const CArchiveClass kArchiveClass;

    // Horizontal anchoring.
    static constexpr std::uint8_t kAnchorNone = 0;
    static constexpr std::uint8_t kAnchorRight = 2;
    static constexpr std::uint8_t kAnchorStretch = 3;

    CReportBandItemBase() = default;
    CReportBandItemBase(QPoint position, QSize size, std::wstring caption, std::wstring name);

    void DrawHandles(QPainter& painter, QPoint origin) const override;
    // Offset by the band's position.
    QRect GetRect() const override;
    int HitTest(QPoint point) const override;
    // The band's client area.
    QRect GetBounds() const override;

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    // Schema 1 holds the band only, 2 adds border and fill, 3 the anchoring, 4 the fill colour.
    void Load(CArchiveReader& archive) override;

    CReportBand* m_band = nullptr;
    bool m_border = true;
    bool m_fill = true;
    std::uint8_t m_anchoring = kAnchorNone;
    COLORREF m_fillColor = 0x00FFFFFF;
};
