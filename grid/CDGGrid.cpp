// The grid's cell area window.
#include "grid/CDGGrid.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGSideHdg.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Codes that keyPressEvent switches on; VirtualKey produces them from Qt keys, and the cell type
// or control may rewrite the key before the switch sees it.
constexpr unsigned kVkPrior = 33;
constexpr unsigned kVkNext = 34;
constexpr unsigned kVkEnd = 35;
constexpr unsigned kVkHome = 36;
constexpr unsigned kVkLeft = 37;
constexpr unsigned kVkUp = 38;
constexpr unsigned kVkRight = 39;
constexpr unsigned kVkDown = 40;
// Base of the F-key block: VirtualKey adds the offset from Qt::Key_F1, so F2 becomes kVkF1 + 1,
// and only F1 itself reaches the help case in keyPressEvent.
constexpr unsigned kVkF1 = 112;

// The cell under a point of the cell area; col and row -1 when there is none.
struct CellHit {
    int col = -1;
    std::int32_t row = -1;
    DGRect cell;
    bool onCell = false;
};

// A result of 0 from GetCellFromPoint counts as a hit; the mouse handlers unpack the fields by
// structured binding in declaration order (col, row, cell, onCell), so reordering the struct
// changes their meaning.
CellHit HitTest(CDGCtrl& control, QPoint point)
{
    CellHit hit;
    hit.onCell = control.GetCellFromPoint(point.x(), point.y(), &hit.col, &hit.row, &hit.cell) == 0;
    return hit;
}

} // namespace

// WA_OpaquePaintEvent stops Qt from clearing the background, because DrawCells fills every pixel
// outside the cells itself; mouse tracking delivers moves with no button held, so cell types get
// hover moves.
CDGGrid::CDGGrid(CDGCtrl* control, CDGGridInfo* info)
    : QWidget(control), m_control(control), m_info(info)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

// Unlisted keys fall through to the range checks; digits and letters pass unchanged because Qt's
// Key_0..Key_9 and Key_A..Key_Z equal their ASCII codes, and any other key gives 0, which matches
// no case in keyPressEvent.
unsigned CDGGrid::VirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    // The F keys map onto one contiguous block: F5 gives kVkF1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kVkF1 + static_cast<unsigned>(qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<unsigned>(qtKey);
    return 0;
}

// One bit per held button or modifier, taken from the state during the event and handed to the
// OnMouseMove calls.
unsigned CDGGrid::KeyFlags(const QMouseEvent* event)
{
    unsigned flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= 0x1;
    if (event->buttons() & Qt::RightButton)
        flags |= 0x2;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= 0x4;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= 0x8;
    if (event->buttons() & Qt::MiddleButton)
        flags |= 0x10;
    return flags;
}

void CDGGrid::AddCurrent(int col, std::int32_t row)
{
    // A negative index means there is no current cell (the grid state starts both at -1), so
    // nothing is queued.
    if (col < 0 || row < 0)
        return;
    if (m_info->m_rowHighlight)
        m_redrawList.AddRange(0, row, m_info->m_columnCount, row);
    else
        m_redrawList.AddCell(col, row);
}

// The update region is turned into cell ranges and added to what the repaint list already holds,
// so cells queued by the Redraw methods and cells exposed by the window system are drawn in one
// pass.
void CDGGrid::paintEvent(QPaintEvent* event)
{
    // Returning before the list is cleared keeps the queued cells pending until painting is
    // enabled again.
    if (!m_info->m_paintEnabled)
        return;
    const QRegion region = event->region();
    if (!region.isEmpty()) {
        // Each rectangle of the region adds the cells between its corners (the whole grid past its end).
        for (const QRect& update : region) {
            int firstCol = 0;
            std::int32_t firstRow = 0;
            // These defaults reach the grid's end, so a corner lying past the last cell still
            // extends the range to the last row and column.
            int lastCol = m_info->m_columnCount;
            std::int32_t lastRow = m_info->m_rowCount;
            int col = 0;
            std::int32_t row = 0;
            if (m_control->GetCellFromPoint(update.left(), update.top(), &col, &row) == 0) {
                firstCol = col;
                firstRow = row;
            }
            if (m_control->GetCellFromPoint(update.right(), update.bottom(), &col, &row) == 0) {
                lastCol = col;
                lastRow = row;
            }
            m_redrawList.AddRange(firstCol, firstRow, lastCol, lastRow);
        }
        // With a partial region the current cell is added as well, so its highlight is redrawn
        // together with the exposed cells.
        AddCurrent(m_info->m_currentCol, m_info->m_currentRow);
    } else {
        m_redrawList.AddRange(0, 0, m_info->m_columnCount, m_info->m_rowCount);
    }
    QPainter painter(this);
    DrawCells(&painter);
    m_redrawList.Clear();
    // The heading-drag outline is drawn last, over the cells, as a dithered black fill.
    if (!m_outline.IsEmpty())
        painter.fillRect(m_outline.ToQRect(), QBrush(Qt::black, Qt::Dense4Pattern));
}

// The old rectangle is invalidated before it is replaced and then the new one, so the next paint
// covers the old outline with cells and draws the new one.
void CDGGrid::SetSizingOutline(const DGRect& outline)
{
    if (!m_outline.IsEmpty())
        update(m_outline.ToQRect());
    m_outline = outline;
    if (!m_outline.IsEmpty())
        update(m_outline.ToQRect());
}

// Draws only the cells the repaint list marks invalid and skips the rest. Walking from m_topRow
// and m_leftCol, it adds up pixel offsets and records in the grid state the first row and column
// cut by the window edge.
void CDGGrid::DrawCells(QPainter* painter)
{
    CDGGridInfo& gi = *m_info;
    if (gi.m_defaultFont != nullptr)
        painter->setFont(*gi.m_defaultFont);
    m_control->OnBeforePaint(painter, nullptr, CDGCtrl::kSectionCellArea);
    // Set to the counts, which means nothing is cut. Then overwritten by the first cut index: with
    // widths of 75 and a grid width of 200, column 2 ends at 225 > 200, so m_rightCol becomes 2.
    gi.m_rightCol = gi.m_columnCount;
    gi.m_bottomRow = gi.m_rowCount;
    m_lastPaintCells = 0;

    const int gridWidth = gi.m_gridWidth;
    const int gridHeight = gi.m_gridHeight;
    DGRect focus;
    bool haveFocusRect = false;
    int lastRight = 0;
    bool columnCut = false;
    int y = 0;
    bool rowCut = false;
    std::int32_t row = std::max(gi.m_topRow, std::int32_t{0});
    for (; row < gi.m_rowCount; ++row) {
        const int height = gi.RowHeight(row);
        // A row of height 0 is hidden and takes no pixels.
        if (height == 0)
            continue;
        const bool currentRow = row == gi.m_currentRow;
        int x = 0;
        columnCut = false;
        for (int col = std::max(gi.m_leftCol, 0); col < gi.m_columnCount; ++col) {
            const int width = gi.ColumnWidth(col);
            if (width == 0)
                continue;
            DGRect rect{x, y, x + width, y + height};
            // True for the current cell, or for every cell of the current row with row
            // highlighting; the cell type receives it as the last Draw argument, 1 or 0.
            const bool current = (col == gi.m_currentCol && currentRow) || (gi.m_rowHighlight && currentRow);
            if (m_redrawList.IsInvalid(col, row)) {
                // One scratch cell is reused for every cell drawn, so its contents belong to the
                // cell being drawn only until the next iteration.
                m_control->GetEffectiveCell(col, row, &m_scratchCell);
                CDGCellType* type = m_control->GetCellTypeByIndex(m_scratchCell.GetCellType());
                // save and restore stop pen, brush, font or clip changes made by one cell type
                // from reaching the next cell.
                painter->save();
                type->Draw(painter, &rect, col, row, &m_scratchCell, 0, current ? 1 : 0);
                painter->restore();
                ++m_lastPaintCells;
            }
            // The focus rectangle is taken from the cell's position even when the cell is not
            // redrawn, because it is drawn again on every pass.
            if ((col == gi.m_currentCol || gi.m_rowHighlight) && currentRow) {
                focus = rect;
                haveFocusRect = true;
            }
            x += width;
            // Strictly greater: a column ending exactly on the edge is not cut, and the loop goes
            // on to the next column.
            if (x > gridWidth) {
                gi.m_rightCol = col;
                columnCut = true;
                break;
            }
        }
        lastRight = x;
        y += height;
        if (y > gridHeight) {
            gi.m_bottomRow = row;
            rowCut = true;
            break;
        }
        // Reached only when the last row ends inside the window.
        if (row == gi.m_rowCount - 1) {
            // The last row ends inside the window: the data source may have more.
            const std::int32_t count = gi.m_rowCount;
            // RequestRows may raise m_rowCount. In that case the first new row is queued, and
            // because the loop condition rereads m_rowCount, drawing goes on into it in this same
            // pass.
            m_control->RequestRows(count);
            if (gi.m_rowCount > count)
                m_redrawList.AddRange(0, count, gi.m_columnCount, count);
        }
    }
    // Every queued range is dropped here, including ranges that lay outside the visible part.
    m_redrawList.Clear();

    const QColor back = DGToQColor(m_control->OnGetDefaultBackColor(CDGCtrl::kSectionCellArea));
    // With no rows or columns the whole window is background. Otherwise only the strips right of
    // and below the drawn cells are filled, and a cut side needs no strip because its cells reach
    // the edge.
    if (gi.m_rowCount == 0 || gi.m_columnCount == 0) {
        painter->fillRect(rect(), back);
    } else {
        if (!columnCut && lastRight < width())
            painter->fillRect(QRect(lastRight, 0, width() - lastRight, height()), back);
        if (!rowCut && y < height())
            painter->fillRect(QRect(0, y, width(), height() - y), back);
    }

    // The focus rectangle needs focus, no open editor, and the current cell among the cells walked
    // above.
    if (hasFocus() && !m_control->IsEditing() && haveFocusRect) {
        if (gi.m_rowHighlight) {
            // With row highlighting the rectangle runs from x 0. If the current cell's right edge
            // passes the window, full-width mode stops it at the grid width. Otherwise it stops at
            // the total width of the columns from m_leftCol on, capped at 2^30: four columns of 75
            // give 300.
            int right = focus.right;
            if (right > gridWidth) {
                if (gi.m_rowHighlightFullWidth) {
                    right = gridWidth;
                } else {
                    long long sum = 0;
                    for (int c = gi.m_leftCol; c < gi.m_columnCount; ++c)
                        sum += gi.ColumnWidth(c);
                    right = static_cast<int>(std::min<long long>(sum, 1 << 30));
                }
            }
            focus = {0, focus.top, right, focus.bottom};
        }
        m_control->OnDrawFocusRect(painter, &focus);
    }
}

// Each queued range is converted to pixels by the control and only its visible part is
// invalidated; the list stays intact for paintEvent to draw and clear.
void CDGGrid::UpdateListBounds()
{
    for (const CDGRedrawList::Range& r : m_redrawList.Ranges()) {
        DGRect area;
        m_control->GetRangeRect(r.left, r.top, r.right, r.bottom, &area);
        const QRect visible = area.ToQRect().intersected(rect());
        if (!visible.isEmpty())
            update(visible);
    }
}

// Gets the pixel shift from the previous and current left column and top row, scrolls the window
// contents by it, and queues only the strips scrolling exposes plus the old and new current cells.
void CDGGrid::RefreshAfterMove()
{
    CDGGridInfo& gi = *m_info;
    if (!gi.m_paintEnabled)
        return;
    const int gridWidth = gi.m_gridWidth;
    const int gridHeight = gi.m_gridHeight;

    // dx is the width of the columns that left the view (positive) or entered it (negative); the
    // loops stop once past one screen, where the exact value no longer matters.
    long long dx = 0;
    if (gi.m_leftCol > gi.m_previousLeftCol) {
        for (int c = gi.m_previousLeftCol; c < gi.m_leftCol && dx <= gridWidth; ++c)
            dx += gi.ColumnWidth(c);
    } else if (gi.m_leftCol < gi.m_previousLeftCol) {
        for (int c = gi.m_leftCol; c < gi.m_previousLeftCol && -dx <= gridWidth; ++c)
            dx -= gi.ColumnWidth(c);
    }
    long long dy = 0;
    if (gi.m_uniformRowHeight) {
        // Uniform rows need one multiplication: moving the top row from 10 to 13 at height 20
        // gives dy = 60.
        dy = static_cast<long long>(gi.m_topRow - gi.m_previousTopRow) * gi.m_defaultRowHeight;
    } else if (gi.m_topRow > gi.m_previousTopRow) {
        for (std::int32_t r = gi.m_previousTopRow; r < gi.m_topRow && dy <= gridHeight; ++r)
            dy += gi.RowHeight(r);
    } else if (gi.m_topRow < gi.m_previousTopRow) {
        for (std::int32_t r = gi.m_topRow; r < gi.m_previousTopRow && -dy <= gridHeight; ++r)
            dy -= gi.RowHeight(r);
    }
    // Beyond one screen nothing can be kept: everything is drawn anew.
    if (dx > gridWidth || -dx > gridWidth || dy > gridHeight || -dy > gridHeight) {
        m_redrawList.AddRange(0, 0, gi.m_columnCount, gi.m_rowCount);
        // With the shift zeroed the scroll step below is skipped; everything is already queued and
        // update() covers the window.
        dx = 0;
        dy = 0;
        update();
    }
    if (dx != 0 || dy != 0) {
        // Pixels move opposite to the view: moving the left column right by dx shifts the content
        // left by dx.
        scroll(static_cast<int>(-dx), static_cast<int>(-dy));
        // Scrolling right exposes cells from the column cut at the last paint (m_rightCol)
        // onwards; scrolling left exposes the columns before the old left column, and rows follow
        // the same pattern.
        if (dx > 0)
            m_redrawList.AddRange(gi.m_rightCol, 0, gi.m_columnCount, gi.m_rowCount);
        if (dx < 0)
            m_redrawList.AddRange(0, 0, gi.m_previousLeftCol, gi.m_rowCount);
        if (dy > 0)
            m_redrawList.AddRange(0, gi.m_bottomRow, gi.m_columnCount, gi.m_rowCount);
        if (dy < 0)
            m_redrawList.AddRange(0, 0, gi.m_columnCount, gi.m_previousTopRow);
    }
    // Both the old and the new current cell are queued so the highlight moves; AddCurrent ignores
    // -1.
    AddCurrent(gi.m_previousCurrentCol, gi.m_previousCurrentRow);
    AddCurrent(gi.m_currentCol, gi.m_currentRow);
    UpdateListBounds();
}

void CDGGrid::RedrawCell(int col, std::int32_t row)
{
    m_redrawList.AddCell(col, row);
    // The text of a cell may run into its right neighbours.
    if (m_info->m_textOverflow)
        m_redrawList.AddRange(col, row, m_info->m_columnCount, row);
    UpdateListBounds();
}

void CDGGrid::RedrawRow(std::int32_t row)
{
    m_redrawList.AddRange(0, row, m_info->m_columnCount, row);
    UpdateListBounds();
}

void CDGGrid::RedrawRange(int startCol, std::int32_t startRow, int endCol, std::int32_t endRow)
{
    m_redrawList.AddRange(startCol, startRow, endCol, endRow);
    UpdateListBounds();
}

// Queues everything and invalidates the whole window at once, instead of the per-range rectangles
// of UpdateListBounds.
void CDGGrid::Repaint()
{
    m_redrawList.AddRange(0, 0, m_info->m_columnCount, m_info->m_rowCount);
    update();
}

void CDGGrid::focusInEvent(QFocusEvent* event)
{
    m_hasFocus = 1;
    // Cleared so moves are no longer routed to the current cell's type from an earlier capture.
    m_typeHoldsMouse = 0;
    QWidget::focusInEvent(event);
    m_control->OnSetFocus(CDGCtrl::kSectionCellArea);
    // The current cell is queued so its focus rectangle appears.
    AddCurrent(m_info->m_currentCol, m_info->m_currentRow);
    UpdateListBounds();
}

void CDGGrid::focusOutEvent(QFocusEvent* event)
{
    m_hasFocus = 0;
    QWidget::focusOutEvent(event);
    m_control->OnKillFocus(CDGCtrl::kSectionCellArea, QApplication::focusWidget());
    // Repainting the current cell removes its focus rectangle; RedrawCell also covers any text
    // overflow to the right.
    if (m_info->m_currentCol >= 0 && m_info->m_currentRow >= 0)
        RedrawCell(m_info->m_currentCol, m_info->m_currentRow);
}

bool CDGGrid::focusNextPrevChild(bool)
{
    // Tab belongs to the grid (wants all keys).
    return false;
}

void CDGGrid::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken first so later keys reach this window; while an editor is open, clicks do
    // nothing more.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (m_control->IsEditing())
        return;
    QPoint point = event->position().toPoint();
    auto [col, row, cell, onCell] = HitTest(*m_control, point);
    if (event->button() == Qt::LeftButton) {
        int processed = 0;
        if (onCell) {
            // The current cell moves to the hit cell before its type sees the click. A nonzero
            // OnClicked result sets m_typeHoldsMouse, and mouseMoveEvent then sends every move to
            // the current cell's type until release.
            m_control->GotoCell(col, row);
            processed = m_control->GetCellTypeAt(col, row)->OnClicked(col, row, true, &cell, &point);
            if (processed)
                m_typeHoldsMouse = 1;
        }
        // The control is told even when the click hits no cell, with col and row as HitTest
        // reports them.
        m_control->OnCellClicked(col, row, true, &cell, &point, processed);
        // Release and drag handling run only for a press that started in this window.
        m_buttonDown = 1;
    } else if (event->button() == Qt::RightButton) {
        if (onCell)
            m_control->GotoCell(col, row);
        m_control->OnCellRightClicked(col, row, true, &cell, &point, 0);
        if (m_info->m_menuEnabled)
            m_control->ShowPopupMenu(col, row, mapToGlobal(point), CDGCtrl::kSectionCellArea);
        m_buttonDown = 1;
    }
}

void CDGGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press was not in this window is ignored.
    if (!m_buttonDown)
        return;
    QPoint point = event->position().toPoint();
    auto [col, row, cell, onCell] = HitTest(*m_control, point);
    if (event->button() == Qt::LeftButton) {
        int processed = 0;
        if (onCell)
            processed = m_control->GetCellTypeAt(col, row)->OnClicked(col, row, false, &cell, &point);
        m_control->OnCellClicked(col, row, false, &cell, &point, processed);
        m_typeHoldsMouse = 0;
    } else if (event->button() == Qt::RightButton) {
        m_control->OnCellRightClicked(col, row, false, &cell, &point, 0);
    }
    // The target becomes the current cell, so arrow keys after a click or drag step from where it
    // ended.
    m_info->m_targetCol = m_info->m_currentCol;
    m_info->m_targetRow = m_info->m_currentRow;
    m_buttonDown = 0;
}

void CDGGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QPoint point = event->position().toPoint();
    auto [col, row, cell, onCell] = HitTest(*m_control, point);
    int processed = 0;
    if (onCell)
        processed = m_control->GetCellTypeAt(col, row)->OnDoubleClicked(col, row, &cell, &point);
    m_control->OnCellDoubleClicked(col, row, &cell, &point, processed);
}

void CDGGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_control->IsEditing())
        return;
    QPoint point = event->position().toPoint();
    const unsigned flags = KeyFlags(event);
    CDGGridInfo& gi = *m_info;
    // While a cell type holds the mouse, every move goes to the current cell's type wherever the
    // pointer is, and no drag handling runs.
    if (m_typeHoldsMouse) {
        const int processed = m_control->GetCellTypeAt(gi.m_currentCol, gi.m_currentRow)
                                  ->OnMouseMove(gi.m_currentCol, gi.m_currentRow, &point, flags);
        m_control->OnMouseMove(gi.m_currentCol, gi.m_currentRow, &point, flags, processed);
        return;
    }
    auto [col, row, cell, onCell] = HitTest(*m_control, point);
    if (onCell) {
        const int processed = m_control->GetCellTypeAt(col, row)->OnMouseMove(col, row, &point, flags);
        m_control->OnMouseMove(col, row, &point, flags, processed);
    }
    // A drag needs a press made here with the left button still held.
    if (!m_buttonDown || (event->buttons() & Qt::LeftButton) == 0)
        return;
    // Dragging: the current cell follows the pointer, one step per move past the edges.
    if (onCell)
        m_control->GotoCell(col, row);
    // Past the left or top edge, or on the column or row cut at the last paint, the current cell
    // steps once per move event.
    if (point.x() < 0)
        m_control->MoveCurrentCol(0);
    else if (point.x() > gi.m_gridWidth || (onCell && col == gi.m_rightCol))
        m_control->MoveCurrentCol(1);
    if (point.y() < 0)
        m_control->MoveCurrentRow(0);
    else if (point.y() > gi.m_gridHeight || (onCell && row == gi.m_bottomRow))
        m_control->MoveCurrentRow(1);
}

void CDGGrid::wheelEvent(QWheelEvent* event)
{
    if (m_control->IsEditing())
        return;
    // 120 angle units make one notch and each notch moves three rows: +240 gives m_topRow - 6, and
    // -120 gives m_topRow + 3; a delta smaller than 120 gives 0 notches and no move.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        m_control->SetTopRow(m_info->m_topRow - notches * 3);
    // The side heading is repainted on every wheel event so it follows the new top row.
    m_control->GetSideHeading()->update();
    event->accept();
}

void CDGGrid::keyPressEvent(QKeyEvent* event)
{
    CDGGridInfo& gi = *m_info;
    const int col = gi.m_currentCol;
    const std::int32_t row = gi.m_currentRow;
    unsigned key = VirtualKey(event->key());
    CDGCellType* type = m_control->GetCellTypeAt(col, row);
    // The cell type, then the control, may rewrite the key through the pointer; the switch acts on
    // the result, so a key set to 0 matches no case and causes no navigation.
    int processed = type->OnKeyDown(col, row, &key);
    m_control->OnKeyDown(&key, processed);
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (key) {
    case kVkPrior: m_control->MoveCurrentRow(2); break;
    case kVkNext: m_control->MoveCurrentRow(3); break;
    // Home and End move the row with Ctrl held, and the column without it.
    case kVkEnd: ctrl ? m_control->MoveCurrentRow(5) : m_control->MoveCurrentCol(5); break;
    case kVkHome: ctrl ? m_control->MoveCurrentRow(4) : m_control->MoveCurrentCol(4); break;
    // Arrow keys step from m_targetCol and m_targetRow, not from the current cell; a mouse release
    // resets the target to the current cell.
    case kVkLeft: m_control->GotoCol(gi.m_targetCol - 1); break;
    case kVkUp: m_control->GotoRow(gi.m_targetRow - 1); break;
    case kVkRight: m_control->GotoCol(gi.m_targetCol + 1); break;
    case kVkDown: m_control->GotoRow(gi.m_targetRow + 1); break;
    case kVkF1: {
        const int context = m_control->OnGetHelpContext(gi.m_currentCol, gi.m_currentRow, CDGCtrl::kSectionCellArea);
        if (context != 0)
            emit HelpRequested(context);
        break;
    }
    default: break;
    }

    // The character the key produces, as a separate step after the key itself.
    const QString text = event->text();
    // Only a single printable character or a carriage return is delivered. The cell is looked up
    // again because the navigation above may have changed the current cell.
    if (text.size() == 1 && (text[0].isPrint() || text[0] == u'\r')) {
        unsigned ch = text[0].unicode();
        CDGCellType* charType = m_control->GetCellTypeAt(gi.m_currentCol, gi.m_currentRow);
        processed = charType->OnCharacter(gi.m_currentCol, gi.m_currentRow, &ch);
        m_control->OnCharacter(&ch, processed);
    }
}

void CDGGrid::keyReleaseEvent(QKeyEvent* event)
{
    // Only the control is told of releases, with 0 as the processed flag; no cell type sees them.
    unsigned key = VirtualKey(event->key());
    m_control->OnKeyUp(&key, 0);
}
