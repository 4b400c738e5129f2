// CPageParameters: the paper size and margins of a report.
#include "reports/CPageParameters.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"
#include "reports/CReportItemBase.h"

// Registers the class for the archive under schema 2; the factory makes an all-zero object, which
// Load then fills.
const CArchiveClass CPageParameters::kArchiveClass = {
    "CPageParameters", 2, nullptr, [] { return std::unique_ptr<CArchivable>(new CPageParameters); }};

CPageParameters::CPageParameters(int paperWidth, int paperHeight, int margin)
    : m_paperWidth(paperWidth), m_paperHeight(paperHeight), m_topMargin(margin), m_bottomMargin(margin),
      m_leftMargin(margin), m_rightMargin(margin)
{
}

// Each of the six values must lie from 0 to kMaxCoordinate, and once one fails the flag stays
// false; the margins must then leave a positive width and height.
std::wstring CPageParameters::FindFault(const std::wstring& where) const
{
    bool inRange = true;
    for (const int value : {m_paperWidth, m_paperHeight, m_topMargin, m_bottomMargin, m_leftMargin, m_rightMargin})
        inRange = inRange && value >= 0 && value <= kMaxCoordinate;
    // Within the range the sums cannot overflow.
    if (inRange && m_leftMargin + m_rightMargin < m_paperWidth && m_topMargin + m_bottomMargin < m_paperHeight)
        return {};
    // For example 2100 x 2970 with margins of 2000 on the left and 200 on the right gives "the
    // page size 2100 x 2970 with margins …", followed by `where` and the expected ranges.
    return L"the page size " + std::to_wstring(m_paperWidth) + L" x " + std::to_wstring(m_paperHeight)
           + L" with margins " + std::to_wstring(m_topMargin) + L", " + std::to_wstring(m_bottomMargin) + L", "
           + std::to_wstring(m_leftMargin) + L", " + std::to_wstring(m_rightMargin) + where
           + L", expected values from 0 to " + std::to_wstring(kMaxCoordinate)
           + L" and margins that leave room on the paper";
}

// Load reads back in this same order: the paper size as a pair, then the top, bottom, left and
// right margins.
void CPageParameters::Store(CArchiveWriter& archive)
{
    archive.WriteClass(kArchiveClass);
    archive.WritePair(m_paperWidth, m_paperHeight);
    archive.WriteI32(m_topMargin);
    archive.WriteI32(m_bottomMargin);
    archive.WriteI32(m_leftMargin);
    archive.WriteI32(m_rightMargin);
}

// Load checks no ranges; the caller runs FindFault on the result, as CReport::Load does.
void CPageParameters::Load(CArchiveReader& archive)
{
    const std::uint16_t schema = archive.ReadClass(kArchiveClass);
    std::tie(m_paperWidth, m_paperHeight) = archive.ReadPair(L"the paper size");
    // When the schema is 0, neither branch runs and the margins keep the values they had before.
    if (schema == 1) {
        const std::int32_t margin = archive.ReadI32(L"the margin");
        m_topMargin = m_bottomMargin = m_leftMargin = m_rightMargin = margin;
    } else if (schema >= 2) {
        m_topMargin = archive.ReadI32(L"the top margin");
        m_bottomMargin = archive.ReadI32(L"the bottom margin");
        m_leftMargin = archive.ReadI32(L"the left margin");
        m_rightMargin = archive.ReadI32(L"the right margin");
    }
}
