// List of a drop-list cell.
#include "grid/CDGLstBox.h"

#include "grid/CDGCell.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGDropListType.h"
#include "grid/CDGGrid.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

// The vertical scroll bar shows only when the lines overflow; the horizontal one never shows.
CDGLstBox::CDGLstBox(CDGCtrl* control, CDGDropListType* type, QWidget* parent)
    : QListWidget(parent), m_control(control), m_type(type), m_typeIndex(type->GetIndex())
{
    setObjectName(QStringLiteral("123"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
}

void CDGLstBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    // While the list has the focus it takes every mouse event, so a press outside it still arrives
    // here; focus loss, button release and Destroy each give the grab back.
    grabMouse();
    // Each time the list gets the focus, it counts as open with nothing chosen yet.
    m_open = 1;
    m_chosen = 0;
}

void CDGLstBox::focusOutEvent(QFocusEvent* event)
{
    releaseMouse();
    QListWidget::focusOutEvent(event);
    // Once Destroy has run, a later focus loss leaves the drop list's open cell as it is.
    if (m_destroyed)
        return;
    m_open = 0;
    // Leaving without a choice marks the open cell -2, while Accept marks it -1.
    if (!m_chosen) {
        m_type->m_openCol = -2;
        m_type->m_openRow = -2;
    }
    m_chosen = 0;
    Destroy();
    // The cell area repaints once the list is gone.
    m_control->GetCellArea()->update();
}

void CDGLstBox::mouseReleaseEvent(QMouseEvent* event)
{
    releaseMouse();
    QListWidget::mouseReleaseEvent(event);
    // A release on the scroll bar or on empty space, with no selected current line, keeps the list
    // open.
    if (currentRow() >= 0 && currentItem() != nullptr && currentItem()->isSelected())
        Accept();
}

void CDGLstBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Destroy sets m_destroyed first, so the focus loss that follows returns early and the
        // open cell keeps its column and row.
        Destroy();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentItem() != nullptr && currentItem()->isSelected()) {
            Accept();
        } else {
            m_open = 0;
            Destroy();
        }
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

void CDGLstBox::Accept()
{
    m_chosen = 1;
    // The index and text are read before any notification runs.
    const int index = currentRow();
    QString text = currentItem() != nullptr ? currentItem()->text() : QString();
    const int col = m_type->m_openCol;
    const std::int32_t row = m_type->m_openRow;
    m_type->NotifyControl(m_typeIndex, col, row, CDGDropListType::kCodeChosenIndex, index);
    // The handler gets the address of the local text and may change it; a zero result leaves the
    // cell as it was.
    if (m_type->NotifyControl(m_typeIndex, col, row, CDGDropListType::kCodeChoosing,
                              reinterpret_cast<std::intptr_t>(&text))) {
        CDGCell cell;
        // The cell starts from its effective properties, so only its text changes.
        m_control->GetEffectiveCell(col, row, &cell);
        cell.SetText(text);
        m_control->SetCell(col, row, &cell);
        m_type->NotifyControl(m_typeIndex, col, row, CDGDropListType::kCodeChosen,
                              reinterpret_cast<std::intptr_t>(&text));
        m_control->RedrawCell(col, row);
    }
    m_open = 0;
    m_type->m_openCol = -1;
    m_type->m_openRow = -1;
    // The cell area takes the focus, which closes the list.
    m_control->GetCellArea()->setFocus(Qt::OtherFocusReason);
    // When the focus loss has already run Destroy, this call returns at once.
    Destroy();
}

void CDGLstBox::Destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    releaseMouse();
    hide();
    // The drop list's pointer is cleared only while it still names this list, so a newer list is
    // kept.
    if (m_type->m_listBox == this)
        m_type->m_listBox = nullptr;
    // Deletion is deferred because Destroy runs inside this widget's own event handlers.
    deleteLater();
}
