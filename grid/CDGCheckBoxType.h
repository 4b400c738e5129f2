// The check-box cell type: a box with a tick and a caption from the cell's label.
#pragma once

#include "grid/CDGCell.h"
#include "grid/CDGCellType.h"

// Built into the control at index 2; the cell's number above 0 means checked, shown as a cross or, with the style
// flag kStyleTick, a tick. Clicks in the box, double clicks in it and the space character toggle the value.
// User-interface thread only.
class CDGCheckBoxType : public CDGCellType
{
public:
    // Notification code sent with the new value after a toggle.
    static constexpr std::int32_t kCodeToggled = 53;
    // Style flags of the cell: a tick instead of a cross; no caption.
    static constexpr std::int32_t kStyleTick = 0x1000;
    static constexpr std::int32_t kStyleNoCaption = 0x800;

    CDGCheckBoxType();

    QString GetTypeName() const override;
    int OnClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point) override;
    int OnDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point) override;
    int OnCharacter(int col, std::int32_t row, unsigned* key) override;
    void Draw(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected, int current) override;
    void DrawForPrinter(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected,
                        int current) override;
    void MeasureCell(QPainter* dc, QSize* size, CDGCell* c) override;

    // The box inside a cell rectangle: height - 6, at most 12 (times the printer scale when printing).
    DGRect GetBoxRect(const DGRect& cell) const;

private:
    // Stores (integer part of the value + 1) mod 2 in the cell; the new value.
    int Toggle(int col, std::int32_t row, bool redrawFirst);
    void DrawBox(QPainter* dc, DGRect* rect, CDGCell* c, int selected, int current);

    CDGCell m_scratch;
};
