// The normal cell type.
#include "grid/CDGCellType.h"

#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSize>

QString CDGCellType::GetTypeName() const
{
    return QStringLiteral("Normal Cell Type (default)");
}

QFont CDGCellType::CellFont(CDGCell* c) const
{
    if (c != nullptr && c->GetFont() != nullptr)
        return *c->GetFont();
    if (m_control != nullptr && m_control->GetGridInfo()->m_defaultFont != nullptr)
        return *m_control->GetGridInfo()->m_defaultFont;
    return QApplication::font();
}

bool CDGCellType::CanOverflow(CDGCell* c) const
{
    return c->GetCellTypeEx() == 0 && c->IsPropertySet(CDGCell::kAlignment) && (c->GetAlignment() & kAlignLeft) != 0
        && m_canOverflow != 0;
}

void CDGCellType::DrawBorder(QPainter*, DGRect* cell, DGRect* inner, CDGCell*)
{
    *inner = *cell;
}

void CDGCellType::DrawCellText(QPainter*, DGRect*, int, int, std::int32_t, CDGCell*, int, int) {}

void CDGCellType::DrawBackground(QPainter* dc, DGRect* rect, COLORREF color, std::int32_t, int, CDGCell*, bool, bool)
{
    dc->fillRect(rect->ToQRect(), DGToQColor(color));
    dc->setBackgroundMode(Qt::TransparentMode);
}

int CDGCellType::GetOverflowSource(QPainter*, int, std::int32_t, int*, CDGCell*)
{
    return 0;
}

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

void CDGCellType::Draw(QPainter*, DGRect*, int, std::int32_t, CDGCell*, int, int) {}

bool CDGCellType::DrawFocusFrame(QPainter*, DGRect*, int, std::int32_t)
{
    return false;
}

void CDGCellType::DrawForPrinter(QPainter*, DGRect*, int, std::int32_t, CDGCell*, int, int) {}

void CDGCellType::DrawScaled(QPainter*, DGRect*, int, std::int32_t, CDGCell*) {}

void CDGCellType::OnLeaveCurrent(int, std::int32_t, CDGCell*) {}

void CDGCellType::OnColumnWidthChanged(int, std::int32_t, int*) {}

void CDGCellType::OnColumnWidthChanging(int, std::int32_t, int*) {}

void CDGCellType::OnRowHeightChanged(int, std::int32_t, int*) {}

void CDGCellType::OnRowHeightChanging(int, std::int32_t, int*) {}

void CDGCellType::MeasureCell(QPainter* dc, QSize* size, CDGCell* c)
{
    const QString* text = c->GetText();
    if (text == nullptr || text->isEmpty()) {
        *size = QSize(6, 2);
        return;
    }
    const QFont font = CellFont(c);
    const QFontMetrics metrics = dc != nullptr ? QFontMetrics(font, dc->device()) : QFontMetrics(font);
    QString measured = *text;
    if (c->GetCellTypeEx() == 0)
        measured.replace(u'\n', u' ');
    const QRect bounds = metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop, measured);
    *size = QSize(bounds.width() + 6, bounds.height() + 2);
}

bool CDGCellType::NotifyControl(std::int32_t typeIndex, int col, std::int32_t row, std::int32_t code,
                                std::intptr_t param)
{
    if (m_control == nullptr)
        return true;
    return m_control->OnCellTypeNotify(typeIndex, col, row, code, param);
}
