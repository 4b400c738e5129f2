// The tree list's header: the sort arrow, sorting by click, dividers that size columns, the hot section.
#include "toolkit/CTkTreeHeader.h"

#include "toolkit/CTkTreeCtrl.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <cmath>

namespace {

// Margins of the sorted section's text, and the room of its arrow.
constexpr int kTextMargin = 9;
// Width taken from the text area for the arrow, on the side opposite the text's alignment.
constexpr int kArrowRoom = 21;
// Gap between the arrow and the near edge of the section.
constexpr int kArrowInset = 5;
// Side of the square the arrow is drawn in.
constexpr int kArrowSize = 11;

} // namespace

CTkTreeHeader::CTkTreeHeader(CTkTreeCtrl* tree)
    : QHeaderView(Qt::Horizontal, tree)
    , m_tree(tree)
{
    // Tracking lets moves without a pressed button reach mouseMoveEvent, so the hot section
    // follows the mouse. The built-in indicator is off because paintSection draws its own arrow.
    setMouseTracking(true);
    setSortIndicatorShown(false);
}

// Any order is reduced to its sign; for example 5 becomes 1 and -3 becomes -1. Any negative column
// becomes -1 with order 0. The whole viewport is repainted.
bool CTkTreeHeader::SetSortColumn(int column, int order)
{
    if (column < 0) {
        column = -1;
        order = 0;
    }
    m_sortColumn = column;
    m_sortOrder = order > 0 ? 1 : (order < 0 ? -1 : 0);
    viewport()->update();
    return true;
}

int CTkTreeHeader::DividerAt(int x) const
{
    // The hit band reaches grip pixels to either side of each section's right edge, and is never
    // less than 2. For example, with an edge at 120 and a grip of 4, any x from 116 to 124 hits
    // it.
    const int grip = std::max(2, style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this));
    // The rightmost column ending at x wins, so that a zero-width column can be pulled open again.
    int found = -1;
    // Sections are walked in visual order and hidden ones are skipped, so a later match in visual
    // order replaces an earlier one.
    for (int visual = 0; visual < count(); ++visual) {
        const int column = logicalIndex(visual);
        if (isSectionHidden(column))
            continue;
        const int right = sectionViewportPosition(column) + sectionSize(column);
        if (x >= right - grip && x <= right + grip)
            found = column;
    }
    return found;
}

int CTkTreeHeader::HeadingWidth(int column) const
{
    const QString text =
        model() != nullptr ? model()->headerData(column, orientation(), Qt::DisplayRole).toString() : QString();
    // The text's exact width rounded up: the painter elides a text wider than its room by a fraction of a pixel.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 2 * kTextMargin + kArrowRoom;
}

void CTkTreeHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Only the sorted section gets custom drawing; every other section, and an invalid rect, uses
    // the default painting.
    if (logicalIndex != m_sortColumn || m_sortOrder == 0 || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyle* const theme = m_theme.GetWindowTheme(this);
    // Pressed wins over hot. Pressed needs the left-button press to have landed on this same
    // section.
    int state = CTkUxTheme::HIS_NORMAL;
    if (m_pressed && m_pressedSection == logicalIndex)
        state = CTkUxTheme::HIS_PRESSED;
    else if (m_hotSection == logicalIndex)
        state = CTkUxTheme::HIS_HOT;
    m_theme.DrawThemeBackground(theme, painter, this, CTkUxTheme::HP_HEADERITEM, state, rect, rect);

    const QVariant alignmentData = model() != nullptr
                                       ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole)
                                       : QVariant();
    const Qt::Alignment alignment =
        alignmentData.isValid() ? Qt::Alignment(alignmentData.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    // Right-aligned headings put the arrow at the left edge; any other alignment puts it at the
    // right.
    const bool arrowLeft = (alignment & Qt::AlignRight) != 0;
    QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (arrowLeft)
        textRect.setLeft(textRect.left() + kArrowRoom);
    else
        textRect.setRight(textRect.right() - kArrowRoom);
    const QString text =
        model() != nullptr ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    painter->save();
    // The clip keeps both the text and the arrow inside the section; save and restore keep the
    // clip from reaching later sections.
    painter->setClipRect(rect);
    if (textRect.width() > 0)
        m_theme.DrawThemeText(theme, painter, this, CTkUxTheme::HP_HEADERITEM, state, text,
                              static_cast<int>(alignment), textRect);

    QStyleOptionHeader arrow;
    arrow.initFrom(this);
    arrow.orientation = Qt::Horizontal;
    // The style's convention: an ascending sort shows SortDown.
    arrow.sortIndicator = m_sortOrder > 0 ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
    const int top = rect.top() + (rect.height() - kArrowSize) / 2;
    // For example, in a section spanning 0 to 99 the arrow starts at 99 - 5 - 11 + 1 = 84, ends at
    // 94, and sits 5 px from the right edge.
    const int left = arrowLeft ? rect.left() + kArrowInset : rect.right() - kArrowInset - kArrowSize + 1;
    arrow.rect = QRect(left, top, kArrowSize, kArrowSize);
    style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    painter->restore();
}

void CTkTreeHeader::mousePressEvent(QMouseEvent* event)
{
    viewport()->update();
    // Focus is given to the tree because a release sorts only while the tree has focus.
    if (!m_tree->hasFocus())
        m_tree->setFocus(Qt::MouseFocusReason);
    m_pressed = event->button() == Qt::LeftButton;
    // The pressed section is recorded before the base class handles the press.
    m_pressedSection = logicalIndexAt(event->position().toPoint());
    QHeaderView::mousePressEvent(event);
}

void CTkTreeHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // Press state is cleared on every release, whichever button it was.
    QHeaderView::mouseReleaseEvent(event);
    const bool pressed = m_pressed && event->button() == Qt::LeftButton;
    m_pressed = false;
    m_pressedSection = -1;
    const std::uint32_t style = m_tree->GetExTreeStyle();
    if (!pressed || !m_tree->hasFocus() || (style & TREE_EX_HEADER) == 0 || (style & TREE_EX_NOSORTHEADER) != 0)
        return;
    const QPoint point = event->position().toPoint();
    const int column = logicalIndexAt(point);
    // A release on a divider is part of a resize, not a click, so it does not sort.
    if (column < 0 || DividerAt(point.x()) >= 0)
        return;
    // A click on the column already sorted ascending sorts it descending; any other click sorts
    // ascending.
    const bool ascending = !(column == m_sortColumn && m_sortOrder > 0);
    m_tree->SortChildren(nullptr, column, ascending);
}

void CTkTreeHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int column = DividerAt(event->position().toPoint().x());
    // A double-click on a divider sizes the column and skips the base class's handling.
    if (event->button() == Qt::LeftButton && column >= 0) {
        m_tree->AutoSizeColumn(column);
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void CTkTreeHeader::mouseMoveEvent(QMouseEvent* event)
{
    SetHotSection(logicalIndexAt(event->position().toPoint()));
    QHeaderView::mouseMoveEvent(event);
}

bool CTkTreeHeader::viewportEvent(QEvent* event)
{
    // Leaving the viewport clears the hot section, so no section stays highlighted.
    if (event->type() == QEvent::Leave)
        SetHotSection(-1);
    return QHeaderView::viewportEvent(event);
}

void CTkTreeHeader::SetHotSection(int section)
{
    if (section == m_hotSection)
        return;
    // Only the strips of the old and new hot sections are repainted; -1 and out-of-range sections
    // are skipped.
    for (const int repaint : {m_hotSection, section}) {
        if (repaint >= 0 && repaint < count())
            viewport()->update(QRect(sectionViewportPosition(repaint), 0, sectionSize(repaint), height()));
    }
    m_hotSection = section;
}
