// CReportItemBase: position, size, texts and design state shared by report bands and items.
#pragma once

#include "foundation/CArchiveClass.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <optional>
#include <string>

class CArchiveReader;
class QPainter;

// The largest coordinate or size a loaded report may hold (1 km in 0.1 mm), so that sums of a few stay in range.
constexpr int kMaxCoordinate = 10'000'000;

// Throws a CArchiveException naming `at` unless the position lies within +-kMaxCoordinate (when `position` is
// given) and the size within 0 and kMaxCoordinate.
void CheckGeometry(const CArchiveReader& archive, std::size_t at, std::optional<QPoint> position, QSize size);

// Coordinates in 0.1 mm, x to the right and y downwards. Horizontal deltas of the size operations count
// leftwards and vertical deltas downwards; every change is clamped to GetBounds, and a size never drops below
// 1. An element without bounds (an empty GetBounds) is not clamped. UI thread only.
class CReportItemBase : public CArchivable
{
public:
    static const CArchiveClass kArchiveClass;

    // Hit-test codes of the design handles.
    enum HitCode {
        kHitNothing = 0,
        kHitInside = 1,
        kHitTop = 2,
        kHitBottom = 3,
        kHitLeft = 4,
        kHitRight = 5,
        kHitBottomLeft = 6,
        kHitBottomRight = 7,
        kHitTopLeft = 10,
        kHitTopRight = 11,
    };

    CReportItemBase() = default;
    CReportItemBase(QPoint position, QSize size, std::wstring caption, std::wstring name);
    CReportItemBase(const CReportItemBase&) = delete;
    CReportItemBase& operator=(const CReportItemBase&) = delete;

    // Draws at `origin` added to every position, on a painter whose unit is 0.1 mm.
    virtual void Draw(QPainter& painter, QPoint origin) const;
    virtual void Print(QPainter& painter, QPoint origin) { Draw(painter, origin); }
    virtual void DrawHandles(QPainter& painter, QPoint origin) const;

    virtual QSize GetSize() const { return {m_width, m_height}; }
    // Grown by the handle radius + 1 on every side while selected.
    virtual QRect GetRect() const;
    virtual int HitTest(QPoint point) const;
    virtual QRect GetBounds() const { return {}; }
    virtual QRect GetClientArea() const { return {}; }

    void SetHeight(int height) { SizeBottom(height - m_height); }
    virtual void SetWidth(int width) { SizeRight(m_width - width); }
    virtual void MoveBy(int dx, int dy);
    virtual void SizeTop(int d);
    virtual void SizeBottom(int d);
    virtual void SizeLeft(int d);
    virtual void SizeRight(int d);
    virtual void SizeTopLeft(int dx, int dy);
    virtual void SizeTopRight(int dx, int dy);
    virtual void SizeBottomLeft(int dx, int dy);
    virtual void SizeBottomRight(int dx, int dy);

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    void Load(CArchiveReader& archive) override;

    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_visible = true;
    std::wstring m_caption;
    std::wstring m_name;
    bool m_selected = false;
    int m_handleRadius = 7;

protected:
    // The fields of Load; the position is range-checked only when `checkPosition`.
    void LoadFields(CArchiveReader& archive, bool checkPosition);
    // The rectangle of x, y, width and height, without the selection margin.
    QRect PlainRect() const { return {m_x, m_y, m_width, m_height}; }
    // Hit test against the handles of `rect`; the side handles only when `sideHandles`.
    int HitHandles(const QRect& rect, QPoint point, bool sideHandles) const;
    // Filled black circles at the given centres.
    void DrawHandleDots(QPainter& painter, const QRect& rect, bool sideHandles) const;
};
