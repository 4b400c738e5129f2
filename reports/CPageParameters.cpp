// CPageParameters: the paper size and margins of a report.
#include "reports/CPageParameters.h"

#include "foundation/CArchiveReader.h"
#include "foundation/CArchiveWriter.h"

const CArchiveClass CPageParameters::kArchiveClass = {
    "CPageParameters", 2, nullptr, [] { return std::unique_ptr<CArchivable>(new CPageParameters); }};

CPageParameters::CPageParameters(int paperWidth, int paperHeight, int margin)
    : m_paperWidth(paperWidth), m_paperHeight(paperHeight), m_topMargin(margin), m_bottomMargin(margin),
      m_leftMargin(margin), m_rightMargin(margin)
{
}

void CPageParameters::Store(CArchiveWriter& archive)
{
    archive.WriteClass(kArchiveClass);
    archive.WritePair(m_paperWidth, m_paperHeight);
    archive.WriteI32(m_topMargin);
    archive.WriteI32(m_bottomMargin);
    archive.WriteI32(m_leftMargin);
    archive.WriteI32(m_rightMargin);
}

void CPageParameters::Load(CArchiveReader& archive)
{
    const std::uint16_t schema = archive.ReadClass(kArchiveClass);
    std::tie(m_paperWidth, m_paperHeight) = archive.ReadPair(L"the paper size");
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
