// Plain in-place editor.
#include "grid/CDGEdit.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"

#include <QFontMetrics>

#include <algorithm>

CDGEdit::CDGEdit(CDGCtrl* control, QWidget* parent) : CDGEditBase(control, parent)
{
    viewport()->setCursor(Qt::IBeamCursor);
    connect(this, &QPlainTextEdit::textChanged, this, &CDGEdit::AutoSize);
}

void CDGEdit::BeginEdit()
{
    CDGCell* cell = m_control->GetEditCell();
    // Growing is enabled only when allowed and the edited cell's type lets it overflow.
    m_autoSizeActive = m_autoSizeAllowed && m_control->GetCellTypeByIndex(cell->GetCellType())->CanOverflow(cell);
    m_startHeight = viewport()->height() + 4;
    m_currentHeight = m_startHeight;
    // Sizing before the base BeginEdit fits the editor to the text the edit starts with.
    AutoSize();
    CDGEditBase::BeginEdit();
}

void CDGEdit::AutoSize()
{
    if (!m_autoSizeActive || !m_control->GetGridInfo()->m_textOverflow || !m_control->IsEditing())
        return;
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    const QString text = toPlainText() + QStringLiteral(" X X");
    const DGRect e = DGRect::FromQRect(geometry());
    const DGRect p = DGRect::FromQRect(parent->rect());

    // The text laid out with word breaks from 2 pixels inside the editor to the parent's right edge.
    DGRect n = e;
    n.left += 2;
    n.right = p.right;
    const QFontMetrics metrics(font());
    // The huge height leaves only the width to limit wrapping.
    const QRect needed = metrics.boundingRect(QRect(n.left, n.top, std::max(n.Width(), 1), 1 << 20),
                                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    n.right = n.left + needed.width();
    n.bottom = n.top + needed.height();
    n.left -= 2;
    // The grown editor never reaches past the parent's bottom.
    n.bottom = std::min(n.bottom, p.bottom - 1);

    const bool inCellArea = parent == m_control->GetCellArea();
    // A wider editor snaps its right edge to the cell just past the text: text ending at 140 in a
    // cell spanning 120 to 180 gives right 179.
    if (n.Width() > e.Width()) {
        int col = -1;
        std::int32_t row = -1;
        DGRect cell;
        int right = p.right;
        if (inCellArea && m_control->GetCellFromPoint(n.right + 1, n.top + 1, &col, &row, &cell) == 0)
            right = std::min(cell.right, p.right);
        n.right = right - 1;
    }
    // Once the text wraps taller, the editor spans to the parent's right edge and its bottom snaps
    // to the cell below.
    if (n.Height() > e.Height()) {
        n.right = p.right;
        int col = -1;
        std::int32_t row = -1;
        DGRect cell;
        if (inCellArea && m_control->GetCellFromPoint(n.left + 1, n.bottom + 1, &col, &row, &cell) == 0)
            n.bottom = cell.bottom - 1;
    }
    // The editor never becomes smaller than it already is.
    n.right = std::max(n.right, e.right);
    n.bottom = std::max(n.bottom, e.bottom);
    n.bottom = std::min(n.bottom, std::max(p.bottom - 1, e.bottom));
    if (n.Width() != e.Width() || n.Height() != e.Height()) {
        setGeometry(n.ToQRect());
        m_currentHeight = n.Height();
    }
}
