// Check-box cell type.
#include "grid/CDGCheckBoxType.h"

#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"

#include <QPainter>
#include <QPolygonF>
#include <QSize>

#include <algorithm>
#include <cmath>

// The box has no editable text, and its caption never runs into neighbouring cells, so this
// constructor turns off both of the base type's switches.
CDGCheckBoxType::CDGCheckBoxType()
{
    m_textEditable = 0;
    m_canOverflow = 0;
}

QString CDGCheckBoxType::GetTypeName() const
{
    return QStringLiteral("CheckBox");
}

// The scale applies only while printing. On screen, a cell 20 high gives a box of min(20 - 6, 12)
// = 12, placed 3 in from the left and (20 - 12) / 2 = 4 below the top. A cell 4 high gives -2,
// which is clamped to an empty box.
DGRect CDGCheckBoxType::GetBoxRect(const DGRect& cell) const
{
    const double scale = m_printing ? m_scale : 1.0;
    int size = std::min(cell.Height() - static_cast<int>(6 * scale), static_cast<int>(12 * scale));
    size = std::max(size, 0);
    const int left = cell.left + static_cast<int>(3 * scale);
    const int top = cell.top + (cell.Height() - size) / 2;
    return {left, top, left + size, top + size};
}

// Reads the effective cell, with its column default merged in, into the shared scratch cell, then
// writes it back with the new number. For example, 0 becomes 1, 1 becomes 0, and 2.7 truncates to
// 2, so it becomes (2 + 1) % 2 = 1.
int CDGCheckBoxType::Toggle(int col, std::int32_t row, bool redrawFirst)
{
    m_control->GetEffectiveCell(col, row, &m_scratch);
    const int value = static_cast<int>((static_cast<long long>(std::trunc(m_scratch.GetNumber())) + 1) % 2);
    m_scratch.SetNumber(value);
    m_control->SetCell(col, row, &m_scratch);
    // The caller decides the order: the space key redraws before the control hears of the change,
    // while a click notifies first and redraws afterwards.
    if (redrawFirst)
        m_control->RedrawCell(col, row);
    NotifyControl(m_index, col, row, kCodeToggled, value);
    if (!redrawFirst)
        m_control->RedrawCell(col, row);
    return value;
}

// Only a press inside the box toggles. A release, a press elsewhere in the cell, or a type not yet
// given a control answers 0.
int CDGCheckBoxType::OnClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point)
{
    if (!down || m_control == nullptr || !GetBoxRect(*cell).Contains(*point))
        return 0;
    Toggle(col, row, false);
    return 1;
}

// Treated as one more press, so a double click inside the box toggles the value again.
int CDGCheckBoxType::OnDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point)
{
    return OnClicked(col, row, true, cell, point);
}

// 32 is the space character. It toggles only the control's current cell, never another cell of
// this type.
int CDGCheckBoxType::OnCharacter(int col, std::int32_t row, unsigned* key)
{
    if (*key != 32 || m_control == nullptr || col != m_control->GetCurrentColumn()
        || row != m_control->GetCurrentRow())
        return 0;
    Toggle(col, row, true);
    return 1;
}

// Shared by the screen and printer paths. DrawBackground and DrawCellText receive 0 for the row
// and column, so nothing they draw here can depend on the cell's position.
void CDGCheckBoxType::DrawBox(QPainter* dc, DGRect* rect, CDGCell* c, int selected, int current)
{
    DGRect inner;
    DrawBorder(dc, rect, &inner, c);
    const bool highlighted = IsHighlighted(selected, current);
    DrawBackground(dc, &inner, highlighted ? c->GetHighlightBackColor() : c->GetBackColor(), 0, 0, c, current != 0,
                   selected != 0);
    const DGRect box = GetBoxRect(inner);
    const int size = box.Width();
    const std::int32_t style = c->GetCellTypeEx();
    const QColor ink = highlighted ? Qt::white : Qt::black;
    // The outline as four strips, so that on a printer it grows with the box and stays inside it.
    const int line = m_printing ? std::max(1, static_cast<int>(std::lround(m_scale))) : 1;
    // A box of 5 pixels or less gets no outline, though it can still get a mark.
    if (size > 5) {
        dc->fillRect(QRect(box.left, box.top, size, line), ink);
        dc->fillRect(QRect(box.left, box.bottom - line, size, line), ink);
        dc->fillRect(QRect(box.left, box.top, line, size), ink);
        dc->fillRect(QRect(box.right - line, box.top, line, size), ink);
    }
    // The room left inside the outline: a 12-pixel box with 1-pixel strips leaves 10 by 10.
    // Numbers of 0 or less draw no mark.
    const int side = size - 2 * line;
    if (c->GetNumber() > 0 && side > 0) {
        // The mark in proportion to the box and clipped to its inside, on the screen and on paper alike.
        const QRectF room(box.left + line, box.top + line, side, side);
        const auto at = [&room](double x, double y) {
            return QPointF(room.left() + x * room.width(), room.top() + y * room.height());
        };
        dc->save();
        dc->setClipRect(room, Qt::IntersectClip);
        // The stroke grows with the box: 12 / 6 gives a 2-pixel pen, and small boxes still get 1.
        QPen pen(ink, std::max(1.0, std::round(size / 6.0)));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        dc->setPen(pen);
        dc->setBrush(Qt::NoBrush);
        if ((style & kStyleTick) != 0) {
            dc->drawPolyline(QPolygonF({at(0.15, 0.5), at(0.4, 0.75), at(0.85, 0.2)}));
        } else {
            dc->drawLine(at(0.2, 0.2), at(0.8, 0.8));
            dc->drawLine(at(0.8, 0.2), at(0.2, 0.8));
        }
        dc->restore();
    }
    // With kStyleNoCaption only the box is drawn, and the caption text is never asked for.
    if ((style & kStyleNoCaption) != 0)
        return;
    // The caption keeps its distance from the box on paper too.
    const int left = inner.left;
    // The caption starts one box width plus a 6-pixel gap (scaled on paper) to the right, so a
    // 12-pixel box moves it 18 in.
    inner.left += size + (m_printing ? static_cast<int>(6 * m_scale) : 6);
    m_drawLabel = 1;
    DrawCellText(dc, &inner, 0, 0, 0, c, selected, current);
    inner.left = left;
}

void CDGCheckBoxType::Draw(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected,
                           int current)
{
    // Printing goes through DrawForPrinter, so a subclass that overrides only the printer drawing
    // still changes what lands on paper.
    if (m_printing) {
        DrawForPrinter(dc, rect, col, row, c, selected, current);
        return;
    }
    DrawBox(dc, rect, c, selected, current);
}

void CDGCheckBoxType::DrawForPrinter(QPainter* dc, DGRect* rect, int, std::int32_t, CDGCell* c, int selected,
                                     int current)
{
    DrawBox(dc, rect, c, selected, current);
}

// Measures only the caption, in a temporary cell that carries just the text and font. The base
// measurement therefore sees no style flags and counts one line. The 18 adds the 12-pixel box and
// its 6-pixel gap.
void CDGCheckBoxType::MeasureCell(QPainter* dc, QSize* size, CDGCell* c)
{
    CDGCell label;
    QString caption;
    if ((c->GetCellTypeEx() & kStyleNoCaption) == 0)
        c->GetLabelText(&caption);
    label.SetText(caption);
    if (c->GetFont() != nullptr)
        label.SetFont(c->GetFont());
    CDGCellType::MeasureCell(dc, size, &label);
    *size = QSize(size->width() + 18, size->height() + 2);
}
