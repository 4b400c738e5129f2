// Check-box cell type.
#include "grid/CDGCheckBoxType.h"

#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"

#include <QPainter>
#include <QPolygon>
#include <QSize>

#include <algorithm>
#include <cmath>

CDGCheckBoxType::CDGCheckBoxType()
{
    m_textEditable = 0;
    m_canOverflow = 0;
}

QString CDGCheckBoxType::GetTypeName() const
{
    return QStringLiteral("CheckBox");
}

DGRect CDGCheckBoxType::GetBoxRect(const DGRect& cell) const
{
    const double scale = m_printing ? m_scale : 1.0;
    int size = std::min(cell.Height() - static_cast<int>(6 * scale), static_cast<int>(12 * scale));
    size = std::max(size, 0);
    const int left = cell.left + static_cast<int>(3 * scale);
    const int top = cell.top + (cell.Height() - size) / 2;
    return {left, top, left + size, top + size};
}

int CDGCheckBoxType::Toggle(int col, std::int32_t row, bool redrawFirst)
{
    m_control->GetEffectiveCell(col, row, &m_scratch);
    const int value = static_cast<int>((static_cast<long long>(std::trunc(m_scratch.GetNumber())) + 1) % 2);
    m_scratch.SetNumber(value);
    m_control->SetCell(col, row, &m_scratch);
    if (redrawFirst)
        m_control->RedrawCell(col, row);
    NotifyControl(m_index, col, row, kCodeToggled, value);
    if (!redrawFirst)
        m_control->RedrawCell(col, row);
    return value;
}

int CDGCheckBoxType::OnClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point)
{
    if (!down || m_control == nullptr || !GetBoxRect(*cell).Contains(*point))
        return 0;
    Toggle(col, row, false);
    return 1;
}

int CDGCheckBoxType::OnDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point)
{
    return OnClicked(col, row, true, cell, point);
}

int CDGCheckBoxType::OnCharacter(int col, std::int32_t row, unsigned* key)
{
    if (*key != 32 || m_control == nullptr || col != m_control->GetCurrentColumn()
        || row != m_control->GetCurrentRow())
        return 0;
    Toggle(col, row, true);
    return 1;
}

void CDGCheckBoxType::DrawBox(QPainter* dc, DGRect* rect, CDGCell* c, int selected, int current)
{
    DGRect inner;
    DrawBorder(dc, rect, &inner, c);
    const bool highlighted = IsHighlighted(selected, current);
    DrawBackground(dc, &inner, highlighted ? c->GetHighlightBackColor() : c->GetBackColor(), 0, 0, c, current != 0,
                   selected != 0);
    DGRect box = GetBoxRect(inner);
    const int size = box.Width();
    dc->save();
    QPen pen(highlighted ? Qt::white : Qt::black, 0);
    dc->setPen(pen);
    dc->setBrush(Qt::NoBrush);
    if (size > 5)
        dc->drawRect(QRect(box.left, box.top, size - 1, size - 1));
    box.left += 1;
    box.top += 1;
    if (c->GetNumber() > 0) {
        const int l = box.left;
        const int t = box.top;
        const int r = box.right;
        const int b = box.bottom;
        dc->drawPolyline(QPolygon({QPoint(l + 2, b - 4), QPoint(l + 4, b - 2), QPoint(r + 3, t - 1)}));
        if (size >= 10) {
            dc->drawPolyline(QPolygon({QPoint(l + 2, b - 5), QPoint(l + 4, b - 3), QPoint(r + 3, t - 2)}));
            dc->drawLine(l + 5, b - 2, r + 4, t - 1);
            dc->drawLine(l + 2, b - 6, l + 5, b - 3);
        }
    }
    dc->restore();
    const int left = inner.left;
    inner.left += size + 6;
    m_drawLabel = 1;
    DrawCellText(dc, &inner, 0, 0, 0, c, selected, current);
    inner.left = left;
}

void CDGCheckBoxType::Draw(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected,
                           int current)
{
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

void CDGCheckBoxType::MeasureCell(QPainter* dc, QSize* size, CDGCell* c)
{
    CDGCell label;
    QString caption;
    c->GetLabelText(&caption);
    label.SetText(caption);
    if (c->GetFont() != nullptr)
        label.SetFont(c->GetFont());
    CDGCellType::MeasureCell(dc, size, &label);
    *size = QSize(size->width() + 18, size->height() + 2);
}
