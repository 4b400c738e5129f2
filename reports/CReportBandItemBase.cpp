// CReportBandItemBase: an item placed in a report band, with its frame, fill and anchoring.
#include "reports/CReportBandItemBase.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "reports/CReportBand.h"

#include <utility>

// Schema 4. The factory gives an item without a band, which has no bounds until one is set.
const CArchiveClass CReportBandItemBase::kArchiveClass = {
    "CReportBandItemBase", 4, &CReportItemBase::kArchiveClass,
    [] { return std::unique_ptr<CArchivable>(new CReportBandItemBase); }};

CReportBandItemBase::CReportBandItemBase(QPoint position, QSize size, std::wstring caption, std::wstring name)
    : CReportItemBase(position, size, std::move(caption), std::move(name))
{
}

void CReportBandItemBase::DrawHandles(QPainter& painter, QPoint origin) const
{
    DrawHandleDots(painter, PlainRect().translated(origin), true);
}

// Puts the rect into the frame the band itself is placed in. An item at (20, 100) in a band at
// (100, 400) gives (120, 500), and this is how the band's HitTest compares it with a point.
QRect CReportBandItemBase::GetRect() const
{
    const QRect rect = CReportItemBase::GetRect();
    return m_band == nullptr ? rect : rect.translated(m_band->m_x, m_band->m_y);
}

int CReportBandItemBase::HitTest(QPoint point) const
{
    const QRect rect = PlainRect();
    return HitHandles(m_band == nullptr ? rect : rect.translated(m_band->m_x, m_band->m_y), point, true);
}

QRect CReportBandItemBase::GetBounds() const
{
    return m_band == nullptr ? QRect() : m_band->GetClientArea();
}

// Written in the order Load reads: base fields, class mark, band reference, border, fill, the
// anchoring as one byte and the fill colour as 32 bits.
void CReportBandItemBase::Store(CArchiveWriter& archive)
{
    CReportItemBase::Store(archive);
    archive.WriteClass(kArchiveClass);
    archive.WriteObject(m_band);
    archive.WriteBool(m_border);
    archive.WriteBool(m_fill);
    archive.WriteU8(m_anchoring);
    archive.WriteU32(m_fillColor);
}

void CReportBandItemBase::Load(CArchiveReader& archive)
{
    CReportItemBase::Load(archive);
    const std::uint16_t schema = archive.ReadClass(kArchiveClass);
    m_band = archive.ReadObjectReference<CReportBand>(CReportBand::kArchiveClass);
    // Fields a lower schema lacks keep their member defaults: border and fill on, no anchoring and
    // the default fill colour.
    if (schema >= 2) {
        m_border = archive.ReadBool(L"the border flag");
        m_fill = archive.ReadBool(L"the fill flag");
    }
    if (schema >= 3)
        m_anchoring = archive.ReadU8(L"the anchoring");
    if (schema >= 4)
        m_fillColor = archive.ReadU32(L"the fill colour");
}
