// Grid state record.
#include "grid/CDGGridInfo.h"

#include "grid/CDGCell.h"
#include "grid/CDGMem.h"

// The memory data source starts out as the default data source, and the cosmetic grid-line pen
// stays one pixel wide under any painter transform.
CDGGridInfo::CDGGridInfo()
    : m_gridDefault(std::make_unique<CDGCell>()),
      m_headingDefault(std::make_unique<CDGCell>()),
      m_memDataSource(std::make_unique<CDGMem>()),
      m_gridLinePen(DGToQColor(DGRgb(220, 220, 220)), 1, Qt::SolidLine)
{
    m_defaultDataSource = m_memDataSource.get();
    m_headingDefault->SetBackColor(DGGetSysColor(COLOR_BTNFACE));
    m_headingDefault->SetBorderStyle(0x2000);
    m_headingDefault->SetAlignment(36);
    m_headingDefault->SetHeadingKind(CDGCell::kKindHeadingDefault);
    m_gridLinePen.setCosmetic(true);
}

CDGGridInfo::~CDGGridInfo() = default;

int CDGGridInfo::RowHeight(std::int32_t row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    // Uniform mode or an empty height vector gives the default height; otherwise m_rowHeights
    // needs an entry for every row below m_rowCount.
    if (m_uniformRowHeight || m_rowHeights.empty())
        return m_defaultRowHeight;
    return m_rowHeights[static_cast<std::size_t>(row)];
}

int CDGGridInfo::ColumnWidth(int col) const
{
    if (col < 0 || col >= m_columnCount)
        return 0;
    return m_columns[static_cast<std::size_t>(col)].width;
}

void CDGGridInfo::ResetMemoryDataSource()
{
    // The new store takes over the old one's control. Every column and the default pointer that
    // referred to the old store are redirected before the move assignment destroys it.
    auto fresh = std::make_unique<CDGMem>();
    fresh->SetControl(m_memDataSource->GetControl());
    const bool wasDefault = m_defaultDataSource == m_memDataSource.get();
    for (CDGColumnInfo& column : m_columns)
        if (column.dataSource == m_memDataSource.get())
            column.dataSource = fresh.get();
    m_memDataSource = std::move(fresh);
    if (wasDefault)
        m_defaultDataSource = m_memDataSource.get();
}
