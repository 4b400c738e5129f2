// CReportItemBase: position, size, texts and design state shared by report bands and items.
#include "reports/CReportItemBase.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

bool HasBounds(const QRect& bounds)
{
    // The empty QRect of the default GetBounds has width and height 0, so items without bounds are
    // left unclamped.
    return bounds.width() > 0 && bounds.height() > 0;
}

// The handle centres of a rectangle: corners, then the middles of the top and bottom, then of the sides.
struct Handle
{
    QPoint centre;
    // The hit code HitHandles returns when the point falls in this handle's square.
    int code;
    // Marks the middles of the left and right sides, which callers may leave out.
    bool side;
};

std::vector<Handle> Handles(const QRect& r)
{
    const int left = r.x();
    const int top = r.y();
    // Right and bottom are x + width and y + height; e.g. the rect (0, 0, 100, 40) puts its
    // right-middle handle at (100, 20).
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    const int midX = left + r.width() / 2;
    const int midY = top + r.height() / 2;
    return {{{left, top}, CReportItemBase::kHitTopLeft, false},
            {{right, top}, CReportItemBase::kHitTopRight, false},
            {{left, bottom}, CReportItemBase::kHitBottomLeft, false},
            {{right, bottom}, CReportItemBase::kHitBottomRight, false},
            {{midX, top}, CReportItemBase::kHitTop, false},
            {{midX, bottom}, CReportItemBase::kHitBottom, false},
            {{left, midY}, CReportItemBase::kHitLeft, true},
            {{right, midY}, CReportItemBase::kHitRight, true}};
}

}

void CheckGeometry(const CArchiveReader& archive, std::size_t at, std::optional<QPoint> position, QSize size)
{
    // Positions may go down to -kMaxCoordinate and sizes start at 0; both end at kMaxCoordinate. A
    // missing position is checked as (0, 0), which always passes.
    const auto inRange = [](int value, int low) { return value >= low && value <= kMaxCoordinate; };
    const QPoint p = position.value_or(QPoint());
    if (!inRange(p.x(), -kMaxCoordinate) || !inRange(p.y(), -kMaxCoordinate) || !inRange(size.width(), 0)
        || !inRange(size.height(), 0))
        archive.Throw(L"holds the position " + std::to_wstring(p.x()) + L", " + std::to_wstring(p.y())
                      + L" and the size " + std::to_wstring(size.width()) + L" x " + std::to_wstring(size.height())
                      + L" at offset " + std::to_wstring(at) + L", expected sizes from 0 and values up to "
                      + std::to_wstring(kMaxCoordinate));
}

const CArchiveClass CReportItemBase::kArchiveClass = {
    "CReportItemBase", 1, nullptr, [] { return std::unique_ptr<CArchivable>(new CReportItemBase); }};

CReportItemBase::CReportItemBase(QPoint position, QSize size, std::wstring caption, std::wstring name)
    : m_x(position.x()), m_y(position.y()), m_width(size.width()), m_height(size.height()),
      m_caption(std::move(caption)), m_name(std::move(name))
{
}

void CReportItemBase::Draw(QPainter&, QPoint) const
{
}

void CReportItemBase::DrawHandles(QPainter&, QPoint) const
{
}

QRect CReportItemBase::GetRect() const
{
    const QRect rect = PlainRect();
    if (!m_selected)
        return rect;
    // Handle dots are centred on the edges, so they stick out by their radius; the extra 1 covers
    // the dot's rim. With the default radius of 7, the rect grows by 8 on each side.
    const int grow = m_handleRadius + 1;
    return rect.adjusted(-grow, -grow, grow, grow);
}

int CReportItemBase::HitTest(QPoint) const
{
    return kHitNothing;
}

int CReportItemBase::HitHandles(const QRect& rect, QPoint point, bool sideHandles) const
{
    if (!m_selected)
        return kHitNothing;
    // Handles are tried in Handles order, corners first, so where squares overlap on a small item
    // the corner wins.
    for (const Handle& handle : Handles(rect)) {
        if (handle.side && !sideHandles)
            continue;
        // A square of side 2r starting r left of and above the centre; e.g. r 7 at (100, 20)
        // covers x 93 to 106 and y 13 to 26.
        const QRect square(handle.centre.x() - m_handleRadius, handle.centre.y() - m_handleRadius, 2 * m_handleRadius,
                           2 * m_handleRadius);
        if (square.contains(point))
            return handle.code;
    }
    // A point off every handle but inside the item still reports a hit on its body.
    return rect.contains(point) ? kHitInside : kHitNothing;
}

void CReportItemBase::DrawHandleDots(QPainter& painter, const QRect& rect, bool sideHandles) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const Handle& handle : Handles(rect))
        if (!handle.side || sideHandles)
            painter.drawEllipse(handle.centre, m_handleRadius, m_handleRadius);
    painter.restore();
}

void CReportItemBase::MoveBy(int dx, int dy)
{
    // dx counts leftwards, so a positive dx moves the item left, while dy counts downwards.
    m_x -= dx;
    m_y += dy;
    const QRect bounds = GetBounds();
    if (!HasBounds(bounds))
        return;
    // Left and top are clamped before right and bottom, so an item wider than its bounds ends
    // flush with the right edge.
    if (m_x < bounds.x())
        m_x = bounds.x();
    if (m_x + m_width > bounds.x() + bounds.width())
        m_x = bounds.x() + bounds.width() - m_width;
    if (m_y < bounds.y())
        m_y = bounds.y();
    if (m_y + m_height > bounds.y() + bounds.height())
        m_y = bounds.y() + bounds.height() - m_height;
}

void CReportItemBase::SizeTop(int d)
{
    // d is capped at height - 1, so moving the top edge down leaves at least 1; e.g. height 40 and
    // d 100 move the top by 39.
    d = std::min(d, m_height - 1);
    m_y += d;
    m_height -= d;
    const QRect bounds = GetBounds();
    // A top edge dragged above the bounds loses the overshoot from its height and is put on the
    // bound, so the bottom edge stays where it was.
    if (HasBounds(bounds) && m_y < bounds.y()) {
        m_height -= bounds.y() - m_y;
        m_y = bounds.y();
    }
    // Catches a height taken to 0 or below by the clamp to the bound.
    m_height = std::max(m_height, 1);
}

void CReportItemBase::SizeBottom(int d)
{
    // A shrink to 0 or less gives height 1 instead.
    m_height = m_height + d <= 0 ? 1 : m_height + d;
    const QRect bounds = GetBounds();
    if (HasBounds(bounds) && m_y + m_height > bounds.y() + bounds.height())
        m_height = std::max(bounds.y() + bounds.height() - m_y, 1);
}

void CReportItemBase::SizeLeft(int d)
{
    // A positive d moves the left edge left and widens the item. The cap at 1 - width keeps at
    // least 1; e.g. width 50 and d -80 give d -49.
    d = std::max(d, 1 - m_width);
    m_x -= d;
    m_width += d;
    const QRect bounds = GetBounds();
    if (HasBounds(bounds) && m_x < bounds.x()) {
        m_width -= bounds.x() - m_x;
        m_x = bounds.x();
    }
    m_width = std::max(m_width, 1);
}

void CReportItemBase::SizeRight(int d)
{
    // A positive d narrows the item; e.g. width 100 and d -50 give 150.
    m_width = m_width - d <= 0 ? 1 : m_width - d;
    const QRect bounds = GetBounds();
    if (HasBounds(bounds) && m_x + m_width > bounds.x() + bounds.width())
        m_width = std::max(bounds.x() + bounds.width() - m_x, 1);
}

void CReportItemBase::SizeTopLeft(int dx, int dy)
{
    // Corner drags apply the vertical edge first, then the horizontal one, and each clamps on its
    // own.
    SizeTop(dy);
    SizeLeft(dx);
}

void CReportItemBase::SizeTopRight(int dx, int dy)
{
    SizeTop(dy);
    SizeRight(dx);
}

void CReportItemBase::SizeBottomLeft(int dx, int dy)
{
    SizeBottom(dy);
    SizeLeft(dx);
}

void CReportItemBase::SizeBottomRight(int dx, int dy)
{
    SizeBottom(dy);
    SizeRight(dx);
}

void CReportItemBase::Store(CArchiveWriter& archive)
{
    archive.WriteClass(kArchiveClass);
    archive.WriteString(m_caption);
    archive.WriteString(m_name);
    archive.WritePair(m_x, m_y);
    archive.WritePair(m_width, m_height);
    // The flag is stored as 0 or 1, and LoadFields treats any nonzero value as visible.
    archive.WriteI32(m_visible ? 1 : 0);
}

void CReportItemBase::Load(CArchiveReader& archive)
{
    LoadFields(archive, true);
}

void CReportItemBase::LoadFields(CArchiveReader& archive, bool checkPosition)
{
    archive.ReadClass(kArchiveClass);
    m_caption = archive.ReadString(L"the caption");
    m_name = archive.ReadString(L"the name");
    // The offset is taken before the pair is read, so an error names where the geometry starts.
    const std::size_t at = archive.GetPosition();
    std::tie(m_x, m_y) = archive.ReadPair(L"the position");
    std::tie(m_width, m_height) = archive.ReadPair(L"the size");
    // Geometry is checked before the visible flag is read, so a bad archive throws here with the
    // position and size fields already overwritten.
    CheckGeometry(archive, at, checkPosition ? std::optional<QPoint>(QPoint(m_x, m_y)) : std::nullopt,
                  {m_width, m_height});
    m_visible = archive.ReadI32(L"the visible flag") != 0;
}
