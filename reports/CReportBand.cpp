// CReportBand: one horizontal section of a report page and the items placed in it.
#include "reports/CReportBand.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "reports/CReport.h"
#include "reports/CReportBandItemBase.h"
#include "reports/ReportPainting.h"

#include <QPainter>

#include <algorithm>
#include <utility>

// Schema 1, with CReportItemBase as the base class. The factory makes a band with no report and no
// items, which Load then fills.
const CArchiveClass CReportBand::kArchiveClass = {
    "CReportBand", 1, &CReportItemBase::kArchiveClass, [] { return std::unique_ptr<CArchivable>(new CReportBand); }};

CReportBand::CReportBand() = default;

CReportBand::CReportBand(CReport* report, QPoint position, QSize size, std::wstring caption, std::wstring name)
    : CReportItemBase(position, size, std::move(caption), std::move(name)), m_report(report)
{
}

CReportBand::~CReportBand() = default;

// An invisible band draws nothing: no tab, body, items or handles. The tab sits at the band's
// top-left corner and the body starts m_tabHeight below it, so items get the band's top-left
// corner as their origin, because their positions count from the tab's top.
void CReportBand::Draw(QPainter& painter, QPoint origin) const
{
    if (!m_visible)
        return;
    const QRectF tab(m_x + origin.x(), m_y + origin.y(), m_tabWidth, m_tabHeight);
    painter.save();
    painter.fillRect(tab, QColor(226, 226, 199));
    FrameRect(painter, tab, 4);
    painter.setPen(Qt::black);
    painter.setFont(ArialOfSize(40));
    painter.drawText(tab.adjusted(10, 5, -10, -5), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdWString(m_caption));
    painter.fillRect(QRectF(m_x + origin.x(), m_y + origin.y() + m_tabHeight, m_width, m_height), QColor(220, 220, 220));
    painter.restore();
    const QPoint itemOrigin(m_x + origin.x(), m_y + origin.y());
    for (const auto& item : m_items)
        item->Draw(painter, itemOrigin);
    // Handles come last so they lie over the items.
    if (m_selected)
        DrawHandles(painter, origin);
}

void CReportBand::DrawHandles(QPainter& painter, QPoint origin) const
{
    DrawHandleDots(painter, BodyRect().translated(origin), false);
}

// An unselected band never answers a hit. A point inside a visible item gives kHitNothing, so the
// item rather than the band takes it. Both rects are in the frame of the band's own position,
// since an item's GetRect adds the band's x and y.
int CReportBand::HitTest(QPoint point) const
{
    if (!m_selected)
        return kHitNothing;
    for (const auto& item : m_items)
        if (item->m_visible && item->GetRect().contains(point))
            return kHitNothing;
    return HitHandles(BodyRect(), point, false);
}

QRect CReportBand::GetBounds() const
{
    if (m_report == nullptr)
        return {};
    const CPageParameters parameters = m_report->GetPageParameters();
    return {parameters.m_leftMargin, parameters.m_topMargin, m_report->GetPrintableWidth(),
            m_report->GetPrintableHeight()};
}

// Items without anchoring keep their place. For a width of 1900, a right-anchored item 300 wide
// moves to x 1600, and a stretched item goes to x 0 and becomes 1900 wide. The report is not laid
// out here.
void CReportBand::SetWidth(int width)
{
    m_width = width;
    for (const auto& item : m_items) {
        if (item->m_anchoring == CReportBandItemBase::kAnchorRight) {
            item->m_x = width - item->m_width;
        } else if (item->m_anchoring == CReportBandItemBase::kAnchorStretch) {
            item->m_x = 0;
            item->SetWidth(width);
        }
    }
}

void CReportBand::MoveBy(int, int dy)
{
    m_y += dy;
    const QRect bounds = GetBounds();
    // Clamping happens only with a printable area of positive height. The bottom is kept above the
    // printable bottom first, then the top below the top margin, and the second limit wins for a
    // band taller than the page. With top margin 100, printable height 2770 and a band 300 high, y
    // stays within 100 to 2570.
    if (bounds.height() > 0) {
        m_y = std::min(m_y, bounds.y() + bounds.height() - m_height);
        m_y = std::max(m_y, bounds.y());
    }
    if (m_report != nullptr)
        m_report->LayoutBands();
}

void CReportBand::SizeTop(int d)
{
    // A positive d moves the top down and so makes the band lower, but never below 1.
    ApplyHeight(std::max(m_height - d, 1), true);
}

void CReportBand::SizeBottom(int d)
{
    ApplyHeight(m_height + d <= 0 ? 1 : m_height + d, false);
}

void CReportBand::ApplyHeight(int height, bool fromTop)
{
    // Item bottoms count from the tab's top, so the tab height is taken off. An item at y 290 that
    // is 50 high, under a tab of 90, keeps the band at least 250 high. The printable height is
    // applied afterwards and so wins over a lower item.
    int lowest = 1;
    for (const auto& item : m_items)
        lowest = std::max(lowest, item->m_y + item->m_height - m_tabHeight);
    height = std::max(height, lowest);
    if (m_report != nullptr)
        height = std::max(std::min(height, m_report->GetPrintableHeight()), 1);
    // From the top, y moves by the change so the bottom edge stays put: going from 300 to 250
    // moves y down by 50. The top margin then limits y.
    if (fromTop) {
        m_y += m_height - height;
        if (m_report != nullptr)
            m_y = std::max(m_y, m_report->GetPageParameters().m_topMargin);
    }
    m_height = height;
    if (m_report != nullptr)
        m_report->LayoutBands();
}

CReportBandItemBase& CReportBand::AddItem(std::unique_ptr<CReportBandItemBase> item)
{
    // The reference is taken before the move, which empties `item`. The band is set before the
    // zero-step move and sizes, so the item's limits see this band's client area through
    // GetBounds.
    CReportBandItemBase& added = *item;
    m_items.push_back(std::move(item));
    added.m_band = this;
    added.MoveBy(0, 0);
    added.SizeTop(0);
    added.SizeLeft(0);
    return added;
}

std::unique_ptr<CReportBandItemBase> CReportBand::RemoveItem(const CReportBandItemBase* item)
{
    // Ownership goes to the caller, and the item's m_band is left pointing at this band.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() == item) {
            std::unique_ptr<CReportBandItemBase> removed = std::move(*it);
            m_items.erase(it);
            return removed;
        }
    }
    return nullptr;
}

void CReportBand::DeleteAllItems()
{
    m_items.clear();
}

void CReportBand::Store(CArchiveWriter& archive)
{
    // Written in the order Load reads: base fields, class mark, tab size, report reference, item
    // count, then each item.
    CReportItemBase::Store(archive);
    archive.WriteClass(kArchiveClass);
    archive.WritePair(m_tabWidth, m_tabHeight);
    archive.WriteObject(m_report);
    archive.WriteCount(static_cast<std::uint32_t>(m_items.size()));
    for (const auto& item : m_items)
        archive.WriteObject(item.get());
}

void CReportBand::Load(CArchiveReader& archive)
{
    // The report's layout places a visible band anew, and may place it beyond the range of an item's position:
    // the stored position is not refused, only kept within that range.
    LoadFields(archive, false);
    m_x = std::clamp(m_x, -kMaxCoordinate, kMaxCoordinate);
    m_y = std::clamp(m_y, -kMaxCoordinate, kMaxCoordinate);
    archive.ReadClass(kArchiveClass);
    const std::size_t at = archive.GetPosition();
    std::tie(m_tabWidth, m_tabHeight) = archive.ReadPair(L"the caption tab size");
    CheckGeometry(archive, at, {}, {m_tabWidth, m_tabHeight});
    m_report = archive.ReadObjectReference<CReport>(CReport::kArchiveClass);
    const std::uint32_t count = archive.ReadCount(L"the number of items");
    // No room is made for the count in advance: each item must be there before it is kept.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t itemAt = archive.GetPosition();
        std::unique_ptr<CReportBandItemBase> item =
            archive.ReadOwnedObject<CReportBandItemBase>(CReportBandItemBase::kArchiveClass);
        if (item == nullptr)
            archive.Throw(L"holds a null item at offset " + std::to_wstring(itemAt) + L", expected a band item");
        m_items.push_back(std::move(item));
    }
}
