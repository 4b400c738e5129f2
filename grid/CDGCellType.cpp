// The normal cell type.
#include "grid/CDGCellType.h"

#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGDataSource.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGRedrawList.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSize>

#include <algorithm>

QString CDGCellType::GetTypeName() const
{
    return QStringLiteral("Normal Cell Type (default)");
}

QFont CDGCellType::CellFont(CDGCell* c) const
{
    // The order of precedence is the cell's own font, then the grid's default font, then the
    // application font; a copy is returned.
    if (c != nullptr && c->GetFont() != nullptr)
        return *c->GetFont();
    if (m_control != nullptr && m_control->GetGridInfo()->m_defaultFont != nullptr)
        return *m_control->GetGridInfo()->m_defaultFont;
    return QApplication::font();
}

bool CDGCellType::CanOverflow(CDGCell* c) const
{
    // Text can run into neighbours only when there are no extended style bits, the alignment bit
    // is set with the left flag, and this type allows it.
    return c->GetCellTypeEx() == 0 && c->IsPropertySet(CDGCell::kAlignment) && (c->GetAlignment() & kAlignLeft) != 0
        && m_canOverflow != 0;
}

void CDGCellType::DrawBorder(QPainter* dc, DGRect* cell, DGRect* inner, CDGCell* c)
{
    const CDGGridInfo* gi = m_control != nullptr ? m_control->GetGridInfo() : nullptr;
    const bool gridLines = gi != nullptr && gi->m_gridLines != 0;
    const short style = c->GetBorderStyle();
    *inner = *cell;
    if (!c->IsPropertySet(CDGCell::kBorderStyle) && !gridLines)
        return;
    const DGRect r = *cell;
    // Without a 3D style only grid lines are drawn, on the cell's own right and bottom pixels, so
    // the left and top lines come from the neighbours; the text area loses that pixel on each of
    // those sides.
    if ((style & (kBorderRecessed | kBorderRaised)) == 0) {
        if (!gridLines)
            return;
        dc->save();
        dc->setPen(gi->m_gridLinePen);
        dc->drawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        dc->drawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
        dc->restore();
        inner->right -= 1;
        inner->bottom -= 1;
        return;
    }
    // With width 2, a cell (0,0,100,20) leaves the text area (2,2,98,18).
    const int width = gi != nullptr ? gi->m_border3dWidth : 1;
    QPen shadow(DGToQColor(DGGetSysColor(COLOR_BTNSHADOW)), 0);
    QPen light(DGToQColor(DGGetSysColor(COLOR_BTNHIGHLIGHT)), 0);
    // Recessed draws dark top and left edges and light bottom and right ones; raised swaps the
    // pens. Each pass i moves one pixel inward, so width 2 draws two nested frames.
    if (style & kBorderRaised)
        std::swap(shadow, light);
    dc->save();
    for (int i = 0; i < width; ++i) {
        dc->setPen(shadow);
        dc->drawLine(r.left + i, r.bottom - i - 1, r.left + i, r.top + i);
        dc->drawLine(r.left + i, r.top + i, r.right - i - 1, r.top + i);
        dc->setPen(light);
        dc->drawLine(r.right - i - 1, r.top + i, r.right - i - 1, r.bottom - i - 1);
        dc->drawLine(r.right - i - 1, r.bottom - i - 1, r.left + i, r.bottom - i - 1);
    }
    dc->restore();
    *inner = {r.left + width, r.top + width, r.right - width, r.bottom - width};
}

bool CDGCellType::IsHighlighted(int selected, int current) const
{
    if (selected)
        return true;
    // The current cell is highlighted only when bit 2 of the grid's current-cell mode is set.
    return current && m_control != nullptr && (m_control->GetGridInfo()->m_currentCellMode & 2) != 0;
}

void CDGCellType::DrawCellText(QPainter* dc, DGRect* rect, int offset, int, std::int32_t, CDGCell* c, int selected,
                               int current)
{
    DGRect r = *rect;
    QString text;
    if (m_drawLabel) {
        // Without a label or text the string stays empty, and only the background shows.
        c->GetLabelText(&text);
    } else if (const QString* cellText = c->GetText()) {
        text = *cellText;
    }
    const QFont font = CellFont(c);
    dc->save();
    dc->setFont(font);
    const bool highlighted = IsHighlighted(selected, current);
    const COLORREF textColor = highlighted ? c->GetHighlightTextColor() : c->GetTextColor();
    const COLORREF backColor = highlighted ? c->GetHighlightBackColor() : c->GetBackColor();
    DrawBackground(dc, &r, backColor, 0, 0, c, current != 0, selected != 0);

    const QFontMetrics metrics(font, dc->device());
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    const int margin = m_control != nullptr ? m_control->GetGridInfo()->m_textMargin : 4;
    const short align = c->GetAlignment();
    // The offset shifts left-aligned text, and a negative offset from GetOverflowSource starts it
    // back in the column the text comes from. Centred text ignores both margin and offset.
    int x = r.left + margin + offset;
    if (align & kAlignCentre)
        x = r.left + (r.Width() - textWidth) / 2;
    else if (align & kAlignRight)
        x = r.right - margin - textWidth;
    int y = r.top + 1;
    if (align & kAlignVCentre)
        y = r.top + (r.Height() - textHeight) / 2;
    else if (align & kAlignBottom)
        y = r.bottom - textHeight - 1;
    if (offset < 0)
        r.left -= 1;

    dc->setPen(DGToQColor(textColor));
    dc->setBackgroundMode(Qt::TransparentMode);
    // The clip is intersected with the caller's, so text is cut at the cell edge; the restore at
    // the end lifts it.
    dc->setClipRect(r.ToQRect(), Qt::IntersectClip);
    if ((c->GetCellTypeEx() & kStyleWordWrap) == 0) {
        dc->drawText(QRect(x, y, std::max(textWidth, 1), textHeight), Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        DGRect t = r;
        int flags = Qt::TextWordWrap | Qt::AlignTop;
        if (align & kAlignCentre) {
            flags |= Qt::AlignHCenter;
        } else if (align & kAlignRight) {
            flags |= Qt::AlignRight;
            t.right -= margin + offset;
        } else {
            flags |= Qt::AlignLeft;
            t.left += margin + offset;
        }
        if (align & (kAlignVCentre | kAlignBottom)) {
            // Measured in a very tall box so no line is cut. In a 40-pixel-high area, 30 pixels of
            // wrapped text start 5 pixels down when centred and 10 when bottom-aligned.
            const QRect wrapped = metrics.boundingRect(QRect(t.left, t.top, std::max(t.Width(), 1), 1 << 20), flags, text);
            if (align & kAlignVCentre)
                t.top = t.top + (t.Height() - wrapped.height()) / 2;
            else
                t.top = t.bottom - wrapped.height();
        }
        dc->drawText(t.ToQRect(), flags, text);
    }
    dc->restore();
}

void CDGCellType::DrawBackground(QPainter* dc, DGRect* rect, COLORREF color, std::int32_t, int, CDGCell*, bool, bool)
{
    dc->fillRect(rect->ToQRect(), DGToQColor(color));
    dc->setBackgroundMode(Qt::TransparentMode);
}

// Finds the column whose text runs into this empty cell and returns the negative pixel distance
// from that column's left edge to this cell's, or 0 when no column's text does.
int CDGCellType::GetOverflowSource(QPainter* dc, int col, std::int32_t row, int* sourceCol, CDGCell* sourceCell)
{
    if (m_control == nullptr)
        return 0;
    CDGGridInfo* gi = m_control->GetGridInfo();
    // Column 0 has nothing to its left.
    if (!gi->m_textOverflow || col <= 0 || col >= gi->m_columnCount)
        return 0;
    CDGDataSource* source = gi->m_columns[static_cast<std::size_t>(col)].dataSource;
    if (source == nullptr)
        source = gi->m_defaultDataSource;
    int found = col;
    // A nonzero result from the data source means no column was found, and the found column must
    // lie left of this one.
    if (source->GetPrevNonBlankColumn(&found, row) != 0 || found >= col || found < 0)
        return 0;
    m_control->GetEffectiveCell(found, row, sourceCell);
    CDGCellType* sourceType = m_control->GetCellTypeByIndex(sourceCell->GetCellType());
    QSize needed;
    sourceType->MeasureCell(dc, &needed, sourceCell);
    // The source's text must be wider than its own column, and its type must allow overflow.
    if (needed.width() <= gi->ColumnWidth(found) || !sourceType->CanOverflow(sourceCell))
        return 0;
    long long sum = 0;
    for (int c = found; c < col; ++c) {
        sum += gi->ColumnWidth(c);
        // Text that ends before this column does not reach it. With columns 2 and 3 at 50 pixels
        // each and 80 pixels of text in column 2, column 4 gets 0 and column 3 gets -50.
        if (sum > needed.width())
            return 0;
    }
    // A text exactly as wide as the columns before this one ends at this cell's edge.
    if (sum >= needed.width())
        return 0;
    *sourceCol = found;
    if (!m_printing)
        m_scale = 1.0;
    return -static_cast<int>(static_cast<double>(sum) * m_scale);
}

// These default handlers do nothing and return 0.
int CDGCellType::AdjustEditRect(DGRect*)
{
    return 0;
}

int CDGCellType::OnClicked(int, std::int32_t, bool, DGRect*, QPoint*)
{
    return 0;
}

int CDGCellType::OnDoubleClicked(int, std::int32_t, DGRect*, QPoint*)
{
    return 0;
}

int CDGCellType::OnKeyDown(int, std::int32_t, unsigned*)
{
    return 0;
}

int CDGCellType::OnCharacter(int, std::int32_t, unsigned*)
{
    return 0;
}

int CDGCellType::OnMouseMove(int, std::int32_t, QPoint*, unsigned)
{
    return 0;
}

void CDGCellType::Draw(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected, int current)
{
    if (m_printing) {
        DrawForPrinter(dc, rect, col, row, c, selected, current);
        return;
    }
    DGRect inner;
    CDGGridInfo* gi = m_control != nullptr ? m_control->GetGridInfo() : nullptr;
    // Overflow applies only to body cells (non-negative column and row) and only when the grid
    // allows it.
    if (gi != nullptr && gi->m_textOverflow && col >= 0 && row >= 0 && CanOverflow(c)) {
        const QString* text = c->GetText();
        CDGRedrawList* redraw = m_control->GetCellArea()->GetRedrawList();
        if (text != nullptr && !text->isEmpty()) {
            // A cell with text marks the next cell for redraw, since its text may run into it.
            redraw->AddCell(col + 1, row);
        } else {
            int sourceCol = col;
            CDGCell source;
            const int offset = GetOverflowSource(dc, col, row, &sourceCol, &source);
            if (offset != 0) {
                // The empty cell keeps its own border but shows the source's text with the
                // source's type, shifted left by the offset. The next cell is marked again so the
                // text can continue beyond it.
                DrawBorder(dc, rect, &inner, c);
                CDGCellType* sourceType = m_control->GetCellTypeByIndex(source.GetCellType());
                sourceType->DrawCellText(dc, &inner, offset, sourceCol, row, &source, selected, current);
                redraw->AddCell(col + 1, row);
                return;
            }
        }
    }
    DrawBorder(dc, rect, &inner, c);
    DrawCellText(dc, &inner, 0, col, row, c, selected, current);
}

bool CDGCellType::DrawFocusFrame(QPainter*, DGRect*, int, std::int32_t)
{
    return false;
}

void CDGCellType::DrawForPrinter(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected,
                                 int current)
{
    DGRect r = *rect;
    const QString* text = c->GetText();
    const bool hasText = text != nullptr && !text->isEmpty();
    if (!hasText && col >= 0 && row >= 0 && m_control != nullptr && CanOverflow(c)) {
        // An empty cell that another cell's text runs into is drawn by that cell.
        int sourceCol = col;
        CDGCell source;
        if (GetOverflowSource(dc, col, row, &sourceCol, &source) != 0)
            return;
    }
    if (hasText && m_printExtend && CanOverflow(c))
        r.right = m_printExtend(col, row, r, *text);
    DGRect inner;
    DrawBorder(dc, &r, &inner, c);
    DrawCellText(dc, &inner, 0, col, row, c, selected, current);
}

void CDGCellType::DrawScaled(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c)
{
    DGRect r = *rect;
    double height = r.Height();
    int rowHeight = 0;
    if (m_control != nullptr) {
        const CDGGridInfo* gi = m_control->GetGridInfo();
        if (col < 0 && row < 0 && gi->m_topHeadingRowCount > 0)
            height /= gi->m_topHeadingRowCount;
        m_control->GetRowHeight(row, &rowHeight);
    }
    // The scale is the target height over the row height: a 30-pixel rect over a 20-pixel row
    // gives 1.5, so a 12-pixel font draws at 18. The top-left heading cell first divides its
    // height by the number of heading rows.
    m_scale = rowHeight > 0 ? height / rowHeight : 1.0;
    QFont* original = c->GetFont();
    const bool hadFont = c->IsPropertySet(CDGCell::kFont);
    QFont scaled = CellFont(c);
    // A point-sized font has no pixel size, so QFontInfo supplies the resolved one.
    const int pixels = scaled.pixelSize() > 0 ? scaled.pixelSize() : QFontInfo(scaled).pixelSize();
    scaled.setPixelSize(std::max(1, static_cast<int>(pixels * m_scale + 0.5)));
    c->SetFont(&scaled);
    dc->save();
    Draw(dc, &r, col, row, c, 0, 0);
    dc->restore();
    DGRect inner;
    DGRect passed = *rect;
    DrawBorder(dc, &passed, &inner, c);
    // The cell pointed at a local font while drawing, so the original pointer is put back and the
    // font bit is cleared again if it was unset before.
    c->SetFont(original);
    if (!hadFont)
        c->SetPropertyMask(c->GetPropertyMask() & ~CDGCell::kFont);
}

void CDGCellType::OnLeaveCurrent(int, std::int32_t, CDGCell*) {}

void CDGCellType::OnColumnWidthChanged(int, std::int32_t, int*) {}

void CDGCellType::OnColumnWidthChanging(int, std::int32_t, int*) {}

void CDGCellType::OnRowHeightChanged(int, std::int32_t, int*) {}

void CDGCellType::OnRowHeightChanging(int, std::int32_t, int*) {}

void CDGCellType::MeasureCell(QPainter* dc, QSize* size, CDGCell* c)
{
    const QString* text = c->GetText();
    // An empty cell measures 6 by 2, which is the padding alone.
    if (text == nullptr || text->isEmpty()) {
        *size = QSize(6, 2);
        return;
    }
    const QFont font = CellFont(c);
    // The painter's device metrics are used when a painter is given, so a printer measures at its
    // own resolution.
    const QFontMetrics metrics = dc != nullptr ? QFontMetrics(font, dc->device()) : QFontMetrics(font);
    QString measured = *text;
    // Without extended style bits, newlines are measured as spaces, that is, as one line.
    if (c->GetCellTypeEx() == 0)
        measured.replace(u'\n', u' ');
    // The padding adds 6 pixels of width and 2 of height to the text bounds.
    const QRect bounds = metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, measured);
    *size = QSize(bounds.width() + 6, bounds.height() + 2);
}

bool CDGCellType::NotifyControl(std::int32_t typeIndex, int col, std::int32_t row, std::int32_t code,
                                std::intptr_t param)
{
    // With no control to ask, the result is true.
    if (m_control == nullptr)
        return true;
    return m_control->OnCellTypeNotify(typeIndex, col, row, code, param);
}
