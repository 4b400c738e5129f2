// CReportBand: one horizontal section of a report page and the items placed in it.
#pragma once

#include "reports/CReportItemBase.h"

#include <list>
#include <memory>

class CReport;
class CReportBandItemBase;

// Owns its items; its report is not owned. The height is the printed height; the caption tab above it exists
// in the design form only, and item positions count from the top of the tab. UI thread only.
class CReportBand : public CReportItemBase
{
public:
    static const CArchiveClass kArchiveClass;
    using ItemList = std::list<std::unique_ptr<CReportBandItemBase>>;

    CReportBand();
    CReportBand(CReport* report, QPoint position, QSize size, std::wstring caption, std::wstring name);
    ~CReportBand() override;

    // The design form: caption tab, body, items and, while selected, the handles.
    void Draw(QPainter& painter, QPoint origin) const override;
    void DrawHandles(QPainter& painter, QPoint origin) const override;

    QSize GetSize() const override { return {m_width, m_height + m_tabHeight}; }
    // 0 also when the point lies in one of the band's visible items.
    int HitTest(QPoint point) const override;
    // The page's printable area; empty without a report.
    QRect GetBounds() const override;
    QRect GetClientArea() const override { return {0, m_tabHeight, m_width, m_height}; }

    // Sets the width, then moves right-anchored items to the right edge and stretches stretched ones.
    void SetWidth(int width) override;
    // Vertical only, then the report lays its bands out again.
    void MoveBy(int dx, int dy) override;
    // The height stays between the lowest item's bottom and the printable height, the top below the top margin;
    // then the report lays its bands out again.
    void SizeTop(int d) override;
    void SizeBottom(int d) override;
    void SizeLeft(int) override {}
    void SizeRight(int) override {}
    void SizeTopLeft(int, int dy) override { SizeTop(dy); }
    void SizeTopRight(int, int dy) override { SizeTop(dy); }
    void SizeBottomLeft(int, int dy) override { SizeBottom(dy); }
    void SizeBottomRight(int, int dy) override { SizeBottom(dy); }

    // Appends the item, makes this band its parent and fits it into the client area.
    CReportBandItemBase& AddItem(std::unique_ptr<CReportBandItemBase> item);
    // The item taken out of the list, or null when it is not there.
    std::unique_ptr<CReportBandItemBase> RemoveItem(const CReportBandItemBase* item);
    void DeleteAllItems();
    const ItemList& GetItems() const { return m_items; }
    CReport* GetReport() const { return m_report; }
    void SetReport(CReport* report) { m_report = report; }

    const CArchiveClass& GetArchiveClass() const override { return kArchiveClass; }
    void Store(CArchiveWriter& archive) override;
    // A null item in the list is refused.
    void Load(CArchiveReader& archive) override;

    int m_tabWidth = 500;
    int m_tabHeight = 90;

private:
    // The body: below the caption tab.
    QRect BodyRect() const { return {m_x, m_y + m_tabHeight, m_width, m_height}; }
    // Applies a new height within the limits, moving the top by `topShift`, then lays the report out.
    void ApplyHeight(int height, bool fromTop);

    CReport* m_report = nullptr;
    ItemList m_items;
};
