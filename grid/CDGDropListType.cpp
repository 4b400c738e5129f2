// Drop-list cell type.
#include "grid/CDGDropListType.h"

#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGLstBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QSize>
#include <QStyle>

#include <algorithm>

namespace {

constexpr unsigned kKeyEnter = 13;
constexpr unsigned kKeyDown = 40;
// Caps the number of lines that OpenList sizes the list's height for.
constexpr int kMaxLines = 15;

} // namespace

CDGDropListType::CDGDropListType()
    : m_buttonWidth(QApplication::style() != nullptr ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                                     : 16)
{
    // Drop-list cells start with overflow turned off.
    m_canOverflow = 0;
}

CDGDropListType::~CDGDropListType()
{
    // The QPointer reads null once the list window is gone, and deleting null does nothing.
    delete m_listBox.data();
}

QString CDGDropListType::GetTypeName() const
{
    return QStringLiteral("DropList");
}

QStringList CDGDropListType::SplitChoices(const QString& label)
{
    // For "Red\nBlue\nx" the split gives Red, Blue, x; the last piece is then dropped, leaving Red
    // and Blue.
    QStringList choices = label.split(u'\n');
    // Text after the last newline is not a choice.
    choices.removeLast();
    return choices;
}

int CDGDropListType::AdjustEditRect(DGRect* editor)
{
    // One pixel more than the button is taken so the editor stops where Draw stops the cell's
    // text.
    editor->right -= m_buttonWidth + 1;
    return 0;
}

void CDGDropListType::MeasureCell(QPainter* dc, QSize* size, CDGCell* c)
{
    CDGCellType::MeasureCell(dc, size, c);
    // The measured size leaves room for the button beside the text.
    size->setWidth(size->width() + m_buttonWidth);
}

void CDGDropListType::CloseList()
{
    m_openCol = -1;
    m_openRow = -1;
    if (CDGLstBox* list = m_listBox) {
        // The member is cleared before Destroy runs, so a nested CloseList reached during
        // destruction finds no list to destroy again.
        m_listBox = nullptr;
        list->Destroy();
    }
}

int CDGDropListType::OnClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point)
{
    if (m_control == nullptr)
        return 0;
    if (!down) {
        // On release only a press that started on the button is undone and redrawn; 1 reports the
        // release as handled.
        if (!m_buttonPressed)
            return 0;
        m_buttonPressed = 0;
        m_control->RedrawCell(col, row);
        return 1;
    }
    // A click on the text part is left to the control, and it also clears the -2 state so the next
    // button click can open the list.
    if (point->x() <= cell->right - m_buttonWidth) {
        if (m_openCol == -2) {
            m_openCol = -1;
            m_openRow = -1;
        }
        return 0;
    }
    // The click that took the focus from the open list closes it without reopening it.
    if (m_openCol == -2) {
        m_openCol = -1;
        m_openRow = -1;
        return 0;
    }
    // A second press on the button of the cell whose list is open closes it, so the button
    // toggles.
    if (m_openCol == col && m_openRow == row && m_listBox != nullptr) {
        CloseList();
        return 0;
    }
    // The button rectangle is kept so OnMouseMove can tell when the held pointer leaves or
    // re-enters it.
    m_buttonRect = *cell;
    m_buttonRect.left = cell->right - m_buttonWidth;
    m_buttonPressed = 1;
    m_openCol = col;
    m_openRow = row;
    m_control->RedrawCell(col, row);
    OpenList();
    return 1;
}

int CDGDropListType::OnDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point)
{
    // A double click on the text part is not handled; on the button it acts as a fresh press.
    if (point->x() <= cell->right - m_buttonWidth)
        return 0;
    return OnClicked(col, row, true, cell, point);
}

int CDGDropListType::OnMouseMove(int, std::int32_t, QPoint* point, unsigned)
{
    // Nothing is tracked unless the left button is held.
    if ((QApplication::mouseButtons() & Qt::LeftButton) == 0)
        return 1;
    const int pressed = m_buttonRect.Contains(*point) ? 1 : 0;
    // The pressed look follows the pointer in and out of the button while held, redrawing only
    // when it changes.
    if (pressed != m_buttonPressed) {
        m_buttonPressed = pressed;
        if (m_control != nullptr && m_openCol >= 0)
            m_control->RedrawCell(m_openCol, m_openRow);
    }
    return 0;
}

int CDGDropListType::OnKeyDown(int col, std::int32_t row, unsigned* key)
{
    const bool ctrl = (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    // Only Enter, or Down with Ctrl held, opens the list; setting the key to 0 consumes it.
    if (*key != kKeyEnter && !(*key == kKeyDown && ctrl))
        return 0;
    m_openCol = col;
    m_openRow = row;
    OpenList();
    *key = 0;
    return 1;
}

int CDGDropListType::OnCharacter(int, std::int32_t, unsigned* key)
{
    return *key == 13 || *key == 40 ? 1 : 0;
}

void CDGDropListType::OnLeaveCurrent(int, std::int32_t, CDGCell*)
{
    CloseList();
}

void CDGDropListType::OpenList()
{
    if (m_control == nullptr || (m_listBox != nullptr && m_listBox->IsOpen()))
        return;
    const int col = m_control->GetCurrentColumn();
    const std::int32_t row = m_control->GetCurrentRow();
    m_openCol = col;
    m_openRow = row;
    CDGCell cell;
    m_control->GetEffectiveCell(col, row, &cell);
    QString label;
    cell.GetLabelText(&label);
    QStringList choices = SplitChoices(label);
    // The address of the choice list goes with code kCodeOpening, so the handler may change the
    // choices; a zero answer cancels and resets the open cell.
    if (!NotifyControl(m_index, col, row, kCodeOpening, reinterpret_cast<std::intptr_t>(&choices))) {
        m_openCol = -1;
        m_openRow = -1;
        return;
    }

    const QFont font = CellFont(&cell);
    const int lineHeight = QFontMetrics(font).height();
    DGRect cellRect;
    m_control->GetCellRect(col, row, &cellRect);
    // With 4 choices and a 16-pixel line the list is 4*16+6 = 70 pixels high, placed under the
    // cell and 10 pixels to the right; 20 choices still give only 15 lines.
    const int lines = std::min(static_cast<int>(choices.size()), kMaxLines);
    DGRect list{cellRect.left + 10, cellRect.bottom, cellRect.right + 10, cellRect.bottom + lines * lineHeight + 6};
    CDGGrid* area = m_control->GetCellArea();
    const int areaWidth = area->width();
    const int areaHeight = area->height();
    // The list moves up only as far as the area's top: bottom 300 in a 250-high area with top 230
    // moves up 50, but with top 20 it moves up only 20.
    if (list.bottom > areaHeight) {
        const int up = std::min(list.bottom - areaHeight, list.top);
        list.top -= up;
        list.bottom -= up;
    }
    if (list.right > areaWidth) {
        const int left = std::min(list.right - areaWidth, list.left);
        list.left -= left;
        list.right -= left;
    }

    // A previous list window is destroyed first; CloseList resets the open cell, so it is set
    // again after.
    if (m_listBox != nullptr)
        CloseList();
    m_openCol = col;
    m_openRow = row;
    // The list is a child of the cell area, whose size bounded the rectangle above.
    auto* box = new CDGLstBox(m_control, this, area);
    m_listBox = box;
    box->setFont(font);
    box->setGeometry(list.ToQRect());
    box->addItems(choices);
    box->show();
    box->raise();
    box->setFocus(Qt::OtherFocusReason);
    // The press ends here because the list has taken over the click.
    m_buttonPressed = 0;
    m_control->RedrawCell(col, row);
}

void CDGDropListType::DrawButton(QPainter* dc, const DGRect& cell, int col, std::int32_t row)
{
    const double scale = m_printing ? m_scale : 1.0;
    const int width = static_cast<int>(m_buttonWidth * scale);
    DGRect button{cell.right - width, cell.top, cell.right, cell.bottom};
    if (m_printing) {
        // When printing, the button is inset by the scale, at least one pixel.
        const int inset = std::max(1, static_cast<int>(scale));
        button = {button.left + inset, button.top + inset, button.right - inset, button.bottom - inset};
    }
    // One pressed flag serves every cell of this type, so only the current cell shows the button
    // pressed.
    const bool pressed = m_buttonPressed && m_control != nullptr && col == m_control->GetCurrentColumn()
        && row == m_control->GetCurrentRow();
    CDGCell frame;
    frame.SetBorderStyle(pressed ? kBorderRecessed : kBorderRaised);
    DGRect inside;
    DrawBorder(dc, &button, &inside, &frame);
    const QColor face = DGToQColor(DGGetSysColor(COLOR_BTNFACE));
    dc->fillRect(inside.ToQRect(), face);
    dc->setPen(QPen(face, 0));
    // A line in the face colour just left of the button separates it from the text.
    dc->drawLine(button.left - 1, button.top, button.left - 1, button.bottom - 1);
    dc->setPen(QPen(Qt::black, 0));
    if (!m_printing) {
        // On screen the arrow is three rows of 5, 3 and 1 pixels; the printer gets a triangle
        // scaled to the button.
        const int cx = button.left + button.Width() / 2;
        const int cy = button.top + button.Height() / 2 - 1;
        dc->drawLine(cx - 2, cy, cx + 2, cy);
        dc->drawLine(cx - 1, cy + 1, cx + 1, cy + 1);
        dc->drawPoint(cx, cy + 2);
    } else {
        const int w = button.Width();
        const int h = button.Height();
        dc->setBrush(Qt::black);
        dc->drawPolygon(QPolygon({QPoint(button.left + w * 3 / 10, button.top + h * 5 / 12),
                                  QPoint(button.left + w * 7 / 10, button.top + h * 5 / 12),
                                  QPoint(button.left + w / 2, button.top + h * 7 / 12)}));
        dc->drawLine(button.left, button.top, button.right - 1, button.top);
    }
}

void CDGDropListType::Draw(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected,
                           int current)
{
    if (m_printing) {
        DrawForPrinter(dc, rect, col, row, c, selected, current);
        return;
    }
    DGRect inner;
    DrawBorder(dc, rect, &inner, c);
    dc->save();
    DrawButton(dc, inner, col, row);
    dc->restore();
    const double scale = m_printing ? m_scale : 1.0;
    DGRect text = inner;
    // The text stops one pixel before the button, matching AdjustEditRect.
    text.right -= static_cast<int>(m_buttonWidth * scale) + 1;
    DrawCellText(dc, &text, 0, col, row, c, selected, current);
}

void CDGDropListType::DrawForPrinter(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c,
                                     int selected, int current)
{
    DGRect inner;
    DrawBorder(dc, rect, &inner, c);
    dc->save();
    DrawButton(dc, inner, col, row);
    dc->restore();
    DGRect text = inner;
    text.right -= static_cast<int>(m_buttonWidth * m_scale) + 1;
    DrawCellText(dc, &text, 0, col, row, c, selected, current);
}

CDGLstBox* CDGDropListType::GetListBox() const
{
    // Null once the list window has been destroyed.
    return m_listBox.data();
}
