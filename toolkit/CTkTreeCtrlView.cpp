// The tree list control: row geometry, painting, hit tests, mouse and keyboard, column sizing and item tips.
#include "toolkit/CTkTreeCtrl.h"

#include "toolkit/CTkTreeRowModel.h"

#include <QFontMetrics>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// Pixels per level of indentation.
constexpr int kIndent = 15;
// Space left and right of a cell's text.
constexpr int kTextMargin = 2;
// Added to the widest content when a column is sized to it.
constexpr int kAutoSizeExtra = 6;

// Reads COLORREF as red in the low byte, green in the next and blue in the third, so 0x00336699
// gives red 0x99, green 0x66, blue 0x33; the top byte is ignored.
QColor ToQColor(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The inverse of ToQColor; the colour's alpha is dropped, so the top byte of the result is always
// zero.
COLORREF FromQColor(const QColor& color)
{
    return static_cast<COLORREF>(color.red()) | (static_cast<COLORREF>(color.green()) << 8)
           | (static_cast<COLORREF>(color.blue()) << 16);
}

// The first pixmap's device-independent width stands for every image in the list; an absent or
// empty list takes no space.
int ImageWidth(const QList<QPixmap>* images)
{
    if (images == nullptr || images->isEmpty())
        return 0;
    return qRound(images->front().deviceIndependentSize().width());
}

int ImageHeight(const QList<QPixmap>* images)
{
    if (images == nullptr || images->isEmpty())
        return 0;
    return qRound(images->front().deviceIndependentSize().height());
}

// Bounds check before indexing a list; a negative index such as I_IMAGENONE or a state index of -1
// fails here, so nothing is drawn.
bool HasImage(const QList<QPixmap>* images, int index)
{
    return images != nullptr && index >= 0 && index < images->size();
}

Qt::Alignment TextAlignment(int format)
{
    switch (format) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// The item-tip record's alignment: 0 left, 1 centre, 2 right.
int TipAlignment(int format)
{
    // Left is the fallback, so any format other than right or centre gives 0.
    return format == LVCFMT_RIGHT ? 2 : format == LVCFMT_CENTER ? 1 : 0;
}

// A box of the given width placed in area by the column format.
QRect PlaceBox(const QRect& area, int width, int format)
{
    // The box never gets wider than the area. With an area at left 100 and width 80, a box 30 wide
    // starts at 150 for right, 125 for centre and 100 otherwise.
    width = std::min(width, area.width());
    int left = area.left();
    if (format == LVCFMT_RIGHT)
        left = area.left() + area.width() - width;
    else if (format == LVCFMT_CENTER)
        left = area.left() + (area.width() - width) / 2;
    return QRect(left, area.top(), width, area.height());
}

} // namespace

int CTkTreeCtrl::GetIndent(const CTkTreeItem* node) const
{
    // Without root decoration the top level loses one step of indent. A node at level 2 gets 30
    // pixels with TVS_LINESATROOT plus lines or buttons, and 15 without.
    const int level = node->GetLevel();
    // TVS_LINESATROOT alone does not count; it needs TVS_HASLINES or TVS_HASBUTTONS to have
    // something to draw at the root.
    const bool rootDecorated =
        (m_treeStyle & TVS_LINESATROOT) != 0 && (m_treeStyle & (TVS_HASLINES | TVS_HASBUTTONS)) != 0;
    return kIndent * (rootDecorated ? level : level - 1);
}

int CTkTreeCtrl::MeasureRowHeight() const
{
    // The row fits the font with 4 pixels to spare and the taller image list with 2. A 16-pixel
    // font gives 20 and 16-pixel images give 18, so rows are 20 high.
    const int textHeight = QFontMetrics(font()).height() + 4;
    const int imageHeight = std::max(ImageHeight(m_images), ImageHeight(m_stateImages)) + 2;
    return std::max(textHeight, imageHeight);
}

int CTkTreeCtrl::GetRowHeight() const
{
    // A positive height held by the model wins; otherwise the height is measured from the current
    // font and image lists.
    return m_model->GetRowHeight() > 0 ? m_model->GetRowHeight() : MeasureRowHeight();
}

int CTkTreeCtrl::RowAt(int y) const
{
    if (y < 0 || GetColumnCount() == 0)
        return -1;
    // Probes at the left edge of the first visible column, clamped to 0, so any y inside a row
    // finds it whatever x was asked about. indexAt gives an invalid index below the last row,
    // which becomes -1.
    const int firstSection = header()->logicalIndex(0);
    const int x = std::max(0, header()->sectionViewportPosition(firstSection));
    const QModelIndex index = indexAt(QPoint(x, y));
    return index.isValid() ? index.row() : -1;
}

int CTkTreeCtrl::RowsWidth() const
{
    // The header's length is the sum of its section sizes, so rows span every column, including
    // the parts scrolled out of view.
    return header()->length();
}

QRect CTkTreeCtrl::RowRect(int row) const
{
    const QRect first = visualRect(m_model->index(row, 0));
    // The row starts at -horizontalOffset so it covers the scrolled-off columns too. When the
    // column-0 cell has no height, the height falls back to GetRowHeight.
    return QRect(-horizontalOffset(), first.top(), RowsWidth(), first.height() > 0 ? first.height() : GetRowHeight());
}

QString CTkTreeCtrl::DisplayText(CTkTreeItem* node, int column) const
{
    // A callback text goes through GetItemText so the owner is asked for it. The const_cast is
    // needed because that call is not const.
    if (column == 0 && node->Item().textCallback)
        return const_cast<CTkTreeCtrl*>(this)->GetItemText(node, 0);
    return node->GetText(column);
}

CTkTreeCtrl::CellLayout CTkTreeCtrl::LayoutCell(CTkTreeItem* node, int row, int column) const
{
    CellLayout layout;
    const QRect rowRect = RowRect(row);
    const int top = rowRect.top();
    const int height = rowRect.height();
    // The cell comes from the header section at its current viewport position, so reordered and
    // scrolled columns are placed where they are shown.
    layout.cell = QRect(header()->sectionViewportPosition(column), top, header()->sectionSize(column), height);
    layout.format = m_model->GetColumnFormat(column);
    int x = layout.cell.left();
    if (column == 0) {
        const int indent = GetIndent(node);
        // A connector exists only when there is at least one full indent step. It takes the last
        // 15 pixels of the indent, just left of the content.
        if (indent >= kIndent) {
            layout.connector = QRect(x + indent - kIndent, top, kIndent, height);
            if ((m_treeStyle & TVS_HASBUTTONS) != 0 && node->HasButton()) {
                // The button is half the row height, centred in the connector. For a 20-pixel row
                // it is 10 square, 2 pixels in from the connector's left and 5 down.
                const int side = height * 5 / 10;
                layout.button = QRect(layout.connector.left() + (kIndent - side) / 2, top + (height - side) / 2,
                                      side, side);
            }
        }
        x += indent;
        // The state-image index sits in bits 12 to 15, minus one, so state 0 means no state image;
        // state 0x2000 gives index 1.
        const int stateIndex = static_cast<int>((node->Item().state & TVIS_STATEIMAGEMASK) >> 12) - 1;
        if (m_stateImages != nullptr && !m_stateImages->isEmpty() && stateIndex >= 0) {
            layout.stateImageIndex = stateIndex;
            layout.stateImage = QRect(x, top, ImageWidth(m_stateImages), height);
            x += layout.stateImage.width();
        }
        // A selected row shows the node's selectedImage instead of its image.
        const int image = IsRowSelected(row) ? node->Item().selectedImage : node->Item().image;
        if (m_images != nullptr && !m_images->isEmpty() && image != I_IMAGENONE) {
            layout.imageIndex = image;
            layout.image = QRect(x, top, ImageWidth(m_images), height);
            x += layout.image.width();
        }
    } else {
        // Cells after the first start one pixel right.
        x += 1;
        // Sub-item images use the node list, and only indices of 0 or above count.
        const int image = node->GetImage(column);
        if (m_images != nullptr && !m_images->isEmpty() && image >= 0) {
            layout.imageIndex = image;
            layout.image = QRect(x, top, ImageWidth(m_images), height);
            x += layout.image.width();
        }
    }
    // The text area is what remains of the cell after indent and images, never negative.
    layout.textArea = QRect(x, top, std::max(0, layout.cell.left() + layout.cell.width() - x), height);
    layout.text = DisplayText(node, column);
    const QFont* cellFont = node->GetFont(column);
    layout.font = cellFont != nullptr ? *cellFont : font();
    const QFontMetrics metrics(layout.font);
    // Elides to the text area less both margins, so the label box below never exceeds the area.
    layout.shownText =
        metrics.elidedText(layout.text, Qt::ElideRight, std::max(0, layout.textArea.width() - 2 * kTextMargin));
    // The label box is the shown text's width plus both margins, aligned in the text area by the
    // column format; hit tests, focus rectangles and edits use this box.
    layout.label =
        PlaceBox(layout.textArea, metrics.horizontalAdvance(layout.shownText) + 2 * kTextMargin, layout.format);
    return layout;
}

// The base class's row painting is replaced entirely; the style option is ignored and every cell
// is laid out and drawn here.
void CTkTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const
{
    const int row = index.row();
    CTkTreeItem* const node = m_model->GetRowNode(row);
    if (node == nullptr)
        return;
    // A drop target is painted like a selected row.
    const bool selected = IsRowSelected(row) || (node->Item().state & TVIS_DROPHILITED) != 0;
    // Without TVS_SHOWSELALWAYS the selection is highlighted only while the control has focus.
    const bool highlighted = selected && ((m_treeStyle & TVS_SHOWSELALWAYS) != 0 || hasFocus());
    // Columns are drawn in visual order, skipping hidden sections.
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(column))
            DrawCell(*painter, node, row, column, highlighted);
    }

    const QRect rowRect = RowRect(row);
    if ((m_exTreeStyle & TREE_EX_HGRID) != 0) {
        // The horizontal grid line spans the whole viewport with the full-width style. Otherwise
        // it starts after column 0's indent, so it is aligned with the node's level.
        const int left = (m_exTreeStyle & TREE_EX_HGRID_FULLWIDTH) != 0
                             ? 0
                             : header()->sectionViewportPosition(0) + GetIndent(node);
        const int right = (m_exTreeStyle & TREE_EX_HGRID_FULLWIDTH) != 0 ? viewport()->width() - 1 : rowRect.right();
        painter->setPen(ToQColor(m_hGridColor));
        painter->drawLine(left, rowRect.bottom(), right, rowRect.bottom());
    }
    const bool focusRow = currentIndex().isValid() && currentIndex().row() == row;
    // In full-row mode the focus rectangle runs from column 0's label to the end of the row.
    // Otherwise DrawCell draws it around the label only.
    if ((m_exTreeStyle & TREE_EX_FULLROW) != 0 && (m_exTreeStyle & TREE_EX_NOFOCUSRECT) == 0 && focusRow
        && hasFocus()) {
        const CellLayout first = LayoutCell(node, row, 0);
        QStyleOptionFocusRect focusOption;
        focusOption.initFrom(this);
        focusOption.rect = QRect(QPoint(first.label.left(), rowRect.top()), rowRect.bottomRight());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focusOption, painter, this);
    }
}

void CTkTreeCtrl::DrawIndent(QPainter& painter, const CTkTreeItem* node, const CellLayout& layout) const
{
    const int indent = GetIndent(node);
    // Top-level nodes without root decoration have no indent to draw.
    if (indent <= 0)
        return;
    const QPalette& colors = palette();
    // The indent gets the plain background, never the highlight, so selection starts at the
    // content.
    painter.fillRect(QRect(layout.cell.left(), layout.cell.top(), indent, layout.cell.height()),
                     colors.color(isEnabled() ? QPalette::Base : QPalette::Button));
    if (layout.connector.isNull())
        return;
    // The node's own connector and button, then the lines of the ancestors that have later siblings.
    QStyleOption branch;
    branch.initFrom(this);
    branch.rect = layout.connector;
    branch.state = QStyle::State_None;
    // With lines the connector gets an item line, plus a line going down while a later shown
    // sibling exists; the button adds the children and open states.
    if ((m_treeStyle & TVS_HASLINES) != 0) {
        branch.state |= QStyle::State_Item;
        if (!node->IsLastShownSibling())
            branch.state |= QStyle::State_Sibling;
    }
    if (!layout.button.isNull()) {
        branch.state |= QStyle::State_Children;
        if (node->IsExpanded())
            branch.state |= QStyle::State_Open;
    }
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
    if ((m_treeStyle & TVS_HASLINES) == 0)
        return;
    QRect cell = layout.connector;
    // Each ancestor's column sits one step further left. Only ancestors with a later shown sibling
    // need a vertical line passing through this row.
    for (const CTkTreeItem* ancestor = node->GetParent(); ancestor != &m_root && ancestor != nullptr;
         ancestor = ancestor->GetParent()) {
        cell.translate(-kIndent, 0);
        // Stops once the step would leave the cell, which happens when the top level has no indent
        // step.
        if (cell.left() < layout.cell.left())
            break;
        if (ancestor->IsLastShownSibling())
            continue;
        branch.rect = cell;
        branch.state = QStyle::State_Sibling;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
    }
}

void CTkTreeCtrl::DrawCell(QPainter& painter, CTkTreeItem* node, int row, int column, bool highlighted) const
{
    const CellLayout layout = LayoutCell(node, row, column);
    if (layout.cell.width() <= 0)
        return;
    painter.save();
    // Clipping to the cell keeps images and text that do not fit from spilling into the next
    // column.
    painter.setClipRect(layout.cell);
    const QPalette& colors = palette();
    const bool focused = hasFocus();
    const bool fullRow = (m_exTreeStyle & TREE_EX_FULLROW) != 0;
    // Without full-row highlight only column 0 carries the highlight.
    const bool cellHighlighted = highlighted && (column == 0 || fullRow);

    // Back colour order: the cell's own colour, then Base, or Button when the control is disabled.
    const QColor normalBack = node->HasBackColor(column) ? ToQColor(node->GetBackColor(column))
                                                         : colors.color(isEnabled() ? QPalette::Base : QPalette::Button);
    // An unfocused highlight uses the Button colour, as with TVS_SHOWSELALWAYS.
    const QColor highlightBack = colors.color(focused ? QPalette::Highlight : QPalette::Button);
    QColor textColor;
    // Text colour order: highlighted text while focused, then the disabled colour, then the cell's
    // own colour, then the palette's text colour.
    if (cellHighlighted && focused)
        textColor = colors.color(QPalette::HighlightedText);
    else if (node->IsDisabled())
        textColor = colors.color(QPalette::Dark);
    else if (node->HasTextColor(column))
        textColor = ToQColor(node->GetTextColor(column));
    else
        textColor = colors.color(QPalette::Text);

    if (column == 0)
        DrawIndent(painter, node, layout);
    QRect content = layout.cell;
    // In column 0 the content fill starts after the indent, so the connector that DrawIndent drew
    // is kept.
    if (column == 0)
        content.setLeft(layout.cell.left() + GetIndent(node));
    painter.fillRect(content, highlighted && fullRow ? highlightBack : normalBack);

    if (HasImage(m_stateImages, layout.stateImageIndex)) {
        const QPixmap& image = (*m_stateImages)[layout.stateImageIndex];
        // The state image always sits on the normal background, even in a highlighted row.
        painter.fillRect(layout.stateImage, normalBack);
        painter.drawPixmap(layout.stateImage.left(),
                           layout.stateImage.top()
                               + (layout.stateImage.height() - qRound(image.deviceIndependentSize().height())) / 2,
                           image);
    }
    if (HasImage(m_images, layout.imageIndex)) {
        const QPixmap& image = (*m_images)[layout.imageIndex];
        // In a highlighted sub-column the image is shown on the highlight colour with a
        // translucent tint of it (alpha 64) over the pixmap, so it looks selected.
        const bool blended = column > 0 && cellHighlighted;
        painter.fillRect(layout.image, blended ? highlightBack : normalBack);
        const int y = layout.image.top() + (layout.image.height() - qRound(image.deviceIndependentSize().height())) / 2;
        painter.drawPixmap(layout.image.left(), y, image);
        if (blended) {
            QColor tint = highlightBack;
            tint.setAlpha(64);
            painter.fillRect(QRect(QPoint(layout.image.left(), y), image.deviceIndependentSize().toSize()), tint);
        }
    }

    // Without full-row highlight only the text box of column 0 is highlighted, as in a plain tree.
    painter.fillRect(layout.label, cellHighlighted ? highlightBack : normalBack);
    painter.setFont(layout.font);
    painter.setPen(textColor);
    painter.drawText(layout.label.adjusted(kTextMargin, 0, -kTextMargin, 0),
                     static_cast<int>(TextAlignment(layout.format) | Qt::AlignVCenter | Qt::TextSingleLine),
                     layout.shownText);
    const bool focusRow = currentIndex().isValid() && currentIndex().row() == row;
    // Outside full-row mode the focus rectangle hugs column 0's label.
    if (column == 0 && !fullRow && focusRow && focused && (m_exTreeStyle & TREE_EX_NOFOCUSRECT) == 0) {
        QStyleOptionFocusRect focusOption;
        focusOption.initFrom(this);
        focusOption.rect = layout.label;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focusOption, &painter, this);
    }
    if ((m_exTreeStyle & TREE_EX_VGRID) != 0) {
        painter.setPen(ToQColor(m_vGridColor));
        // The vertical grid line lies on the cell's right edge, inside the clip.
        painter.drawLine(layout.cell.right(), layout.cell.top(), layout.cell.right(), layout.cell.bottom());
    }
    painter.restore();
}

bool CTkTreeCtrl::GetItemPartRect(int part, HTREEITEM item, QRect& rect) const
{
    // IsNode comes before FindRow, so an unknown handle is never treated as a node.
    const int row = IsNode(item) ? FindRow(item) : -1;
    if (row < 0)
        return false;
    // Only column 0 has a button, state image and indent, so parts are always taken from it.
    const CellLayout layout = LayoutCell(item, row, 0);
    switch (part) {
    // A part the node lacks yields a null rect but still returns true.
    case 0:
        rect = layout.button;
        return true;
    case 1:
        rect = layout.image;
        return true;
    case 2:
        rect = layout.stateImage;
        return true;
    case 3:
        rect = layout.label;
        return true;
    default:
        return false;
    }
}

bool CTkTreeCtrl::GetItemRect(HTREEITEM item, QRect& rect, bool textOnly) const
{
    if (textOnly)
        return GetItemPartRect(3, item, rect);
    const int row = IsNode(item) ? FindRow(item) : -1;
    if (row < 0)
        return false;
    rect = RowRect(row);
    return true;
}

HTREEITEM CTkTreeCtrl::HitTest(TVHITTESTINFO& info) const
{
    info.hItem = nullptr;
    info.flags = 0;
    const QPoint point = info.pt;
    const QRect client = viewport()->rect();
    // Outside the viewport only position flags are set and no node is returned; a point above and
    // to the left gets TVHT_ABOVE and TVHT_TOLEFT.
    if (!client.contains(point)) {
        if (point.y() < client.top())
            info.flags |= TVHT_ABOVE;
        else if (point.y() > client.bottom())
            info.flags |= TVHT_BELOW;
        if (point.x() < client.left())
            info.flags |= TVHT_TOLEFT;
        else if (point.x() > client.right())
            info.flags |= TVHT_TORIGHT;
        return nullptr;
    }
    const int row = RowAt(point.y());
    // Inside the viewport but below the last row or past the rows' width is TVHT_NOWHERE.
    if (row < 0 || !RowRect(row).contains(point)) {
        info.flags = TVHT_NOWHERE;
        return nullptr;
    }
    CTkTreeItem* const node = m_model->GetRowNode(row);
    // Only column 0's parts are tested.
    const CellLayout layout = LayoutCell(node, row, 0);
    // A point elsewhere on the row, including the indent and every other column, counts as
    // TVHT_ONITEM with TVHT_TORIGHT.
    if (layout.button.contains(point))
        info.flags = TVHT_ONITEM | TVHT_ONITEMBUTTON;
    else if (layout.label.contains(point) || layout.image.contains(point) || layout.stateImage.contains(point))
        info.flags = TVHT_ONITEM;
    else
        info.flags = TVHT_ONITEM | TVHT_TORIGHT;
    info.hItem = node;
    return node;
}

int CTkTreeCtrl::GetColumnMaxWidth(int column)
{
    // With no rows the width is the padding alone.
    if (m_model->GetRowCount() == 0)
        return kAutoSizeExtra;
    int widest = 0;
    // Only shown rows count; collapsed or hidden nodes do not widen the column.
    for (int row = 0; row < m_model->GetRowCount(); ++row) {
        CTkTreeItem* const node = m_model->GetRowNode(row);
        int extra = 0;
        // Column 0 adds the indent, the state-image width when any state-image bits are set, and
        // the image width when the node has an image. With indent 15, a 16-pixel image and 40
        // pixels of text the width is 77.
        if (column == 0) {
            extra = GetIndent(node);
            if ((node->Item().state & TVIS_STATEIMAGEMASK) != 0)
                extra += ImageWidth(m_stateImages);
            if (node->Item().image != I_IMAGENONE)
                extra += ImageWidth(m_images);
        } else if (node->GetImage(column) >= 0) {
            extra = ImageWidth(m_images);
        }
        const QFont* cellFont = node->GetFont(column);
        const int textWidth = QFontMetrics(cellFont != nullptr ? *cellFont : font())
                                  .horizontalAdvance(DisplayText(node, column));
        widest = std::max(widest, extra + textWidth + kAutoSizeExtra);
    }
    return widest;
}

bool CTkTreeCtrl::AutoSizeColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    // Resizing the section triggers the header's normal resize handling.
    header()->resizeSection(column, GetColumnMaxWidth(column));
    return true;
}

void CTkTreeCtrl::FitColumns()
{
    // Does nothing before Init has made the first column, or without TREE_EX_FITCOLUMNS.
    if ((m_exTreeStyle & TREE_EX_FITCOLUMNS) == 0 || !m_initialised)
        return;
    const int client = viewport()->width();
    const int count = header()->count();
    int sum = 0;
    // Columns are visited in visual order. Any column crossing the view's right edge is cut to
    // what is left, down to 0, and the last widens to fill. In a 300-pixel view, widths 120, 150,
    // 100 become 120, 150, 30, and 100, 80, 50 become 100, 80, 120.
    for (int visual = 0; visual < count; ++visual) {
        const int column = header()->logicalIndex(visual);
        int width = header()->sectionSize(column);
        if (sum + width > client)
            width = std::max(0, client - sum);
        if (visual == count - 1 && sum + width < client)
            width = client - sum;
        // The view's right edge is the last column's: it is not dragged by hand.
        header()->setSectionResizeMode(column, visual == count - 1 ? QHeaderView::Fixed : QHeaderView::Interactive);
        if (width != header()->sectionSize(column)) {
            // Signals are blocked so the header's resize notifications do not fire for these
            // adjustments.
            const QSignalBlocker quiet(header());
            header()->resizeSection(column, width);
        }
        sum += width;
    }
    // The scroll ranges and painting follow the new widths before listeners hear ColumnsFitted.
    updateGeometries();
    viewport()->update();
    emit ColumnsFitted();
}

void CTkTreeCtrl::OnNeedItemTip(ItemTipRecord& record)
{
    // A record that arrives with result 2 or 3 is left as it is.
    if (record.result == 2 || record.result == 3)
        return;
    const int row = RowAt(record.point.y());
    const int column = header()->logicalIndexAt(record.point.x());
    // Result 3 means the point lies on no row or column.
    if (row < 0 || column < 0) {
        record.result = 3;
        return;
    }
    record.row = row;
    record.column = column;
    CTkTreeItem* const node = m_model->GetRowNode(row);
    // A sub-column without a cell gives result 6.
    if (column > 0 && node->FindSubItem(column) == nullptr) {
        record.result = 6;
        return;
    }
    const CellLayout layout = LayoutCell(node, row, column);
    // Points on the indent or images, left of the text area, give result 4.
    if (record.point.x() < layout.textArea.left()) {
        record.result = 4;
        return;
    }
    if (node->IsDisabled())
        record.textColor = FromQColor(palette().color(QPalette::Dark));
    else if (node->HasTextColor(column))
        record.textColor = node->GetTextColor(column);
    // Back colour -1 as a COLORREF, all bits set.
    record.backColor = static_cast<COLORREF>(-1);
    record.text = layout.text;
    // An empty text gives result 5, the same as text that fits.
    if (record.text.isEmpty()) {
        record.result = 5;
        return;
    }
    record.font = layout.font;
    record.offset = kTextMargin;
    record.alignment = TipAlignment(layout.format);
    const int textWidth = QFontMetrics(layout.font).horizontalAdvance(record.text);
    const QRect area = layout.textArea.adjusted(kTextMargin, 0, -kTextMargin, 0);
    // No tip is needed when the whole text fits its area and the area is fully inside the
    // viewport.
    if (textWidth <= area.width() && viewport()->rect().contains(layout.textArea)) {
        record.result = 5;
        return;
    }
    // The tip covers the text box and is as wide as the whole text with its margins.
    const int tipWidth = textWidth + 2 * kTextMargin;
    // The tip's left edge follows the column format. Right-aligned text 120 wide in a text area at
    // 200, 84 wide, gives a 124-pixel tip starting at 160, so its text lines up with the cell's.
    int left = layout.textArea.left();
    if (layout.format == LVCFMT_RIGHT)
        left = layout.textArea.left() + layout.textArea.width() - tipWidth;
    else if (layout.format == LVCFMT_CENTER)
        left = layout.textArea.left() + (layout.textArea.width() - tipWidth) / 2;
    record.rect = QRect(left, layout.textArea.top(), tipWidth, layout.textArea.height());
    record.result = 1;
}

void CTkTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // Takes focus first so the highlight colours are the focused ones, and stops a pending edit,
    // since any new press cancels it.
    setFocus(Qt::MouseFocusReason);
    m_editTimer.stop();
    TVHITTESTINFO hit;
    hit.pt = event->position().toPoint();
    // EditLabel edits the cell under this point.
    m_lastMouseDown = hit.pt;
    HTREEITEM node = HitTest(hit);
    // A second click on the one selected row begins an edit, unless a double-click follows.
    if ((m_treeStyle & TVS_EDITLABELS) != 0 && event->button() == Qt::LeftButton && node != nullptr
        && (hit.flags & TVHT_ONITEMBUTTON) == 0 && event->modifiers() == Qt::NoModifier
        && GetFirstSelectedItem() == node && GetNextItem(node, TVGN_NEXTSELECTED) == nullptr)
        m_editTimer.start(QApplication::doubleClickInterval());
    // For other buttons the view handles only clicks on a row.
    if (event->button() != Qt::LeftButton) {
        // Right and middle clicks outside a row are swallowed.
        if (node != nullptr)
            QTreeView::mousePressEvent(event);
        return;
    }
    if (node == nullptr) {
        // A left click on empty space reaches the view only with multi-select.
        if ((m_exTreeStyle & TREE_EX_MULTISELECT) != 0)
            QTreeView::mousePressEvent(event);
        return;
    }
    // A click on the button toggles the node without changing the selection.
    if ((hit.flags & TVHT_ONITEMBUTTON) != 0) {
        Expand(node, TVE_TOGGLE);
        return;
    }
    // Multi-select uses the view's selection handling, with its modifiers; otherwise the node
    // becomes the only selection.
    if ((m_exTreeStyle & TREE_EX_MULTISELECT) != 0)
        QTreeView::mousePressEvent(event);
    else
        SelectItem(node);
}

void CTkTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Stops the timer a second click just started, so a double-click never begins an edit.
    m_editTimer.stop();
    // The base class is never called, so doubleClicked is emitted here by hand.
    if (event->button() != Qt::LeftButton)
        return;
    TVHITTESTINFO hit;
    hit.pt = event->position().toPoint();
    HTREEITEM node = HitTest(hit);
    if (node == nullptr)
        return;
    // As the list does with a double-click: the row is selected, then its node toggles.
    if ((hit.flags & TVHT_ONITEMBUTTON) == 0 && (m_exTreeStyle & TREE_EX_MULTISELECT) == 0)
        SelectItem(node);
    // Expand sends TVN_ITEMEXPANDINGW, whose handler may veto the change.
    Expand(node, TVE_TOGGLE);
    // The row is looked up again because a handler of the expand notifications may have deleted
    // the node.
    const int row = IsNode(node) ? FindRow(node) : -1;
    if (row >= 0)
        emit doubleClicked(m_model->index(row, std::max(0, header()->logicalIndexAt(hit.pt.x()))));
}

void CTkTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Navigation keys keep the view's behaviour, including its selection handling.
        QTreeView::keyPressEvent(event);
        return;
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
        // Modifier keys alone neither reach the view nor feed the type-ahead.
        return;
    case Qt::Key_Left: {
        CTkTreeItem* const node = GetFirstSelectedItem();
        if (node == nullptr)
            break;
        // Left collapses an expanded node. Otherwise focus moves to the parent, except for
        // top-level nodes.
        if (node->IsExpanded()) {
            Expand(node, TVE_COLLAPSE);
        } else if (node->GetParent() != &m_root) {
            CTkTreeItem* const parent = node->GetParent();
            // The selection is cleared first so that with multi-select only the target stays
            // selected.
            SelectItem(nullptr);
            SelectItem(parent);
            EnsureVisible(parent);
        }
        break;
    }
    case Qt::Key_Right: {
        CTkTreeItem* const node = GetFirstSelectedItem();
        if (node == nullptr)
            break;
        if (!node->IsExpanded()) {
            Expand(node, TVE_EXPAND);
            break;
        }
        // Right expands a collapsed node. On an expanded node it moves to the first child that is
        // not hidden.
        CTkTreeItem* child = node->GetFirstChild();
        while (child != nullptr && child->IsHidden())
            child = child->GetNextSibling();
        if (child != nullptr) {
            SelectItem(nullptr);
            SelectItem(child);
            EnsureVisible(child);
        }
        break;
    }
    default: {
        const QString text = event->text();
        // Text typed with Ctrl or Alt goes to the view as a shortcut, not to the search.
        const bool printable = !text.isEmpty() && text.front().isPrint()
                               && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (!printable) {
            QTreeView::keyPressEvent(event);
            return;
        }
        TypeAhead(text);
        break;
    }
    }
    event->accept();
}

// The view's own keyboard search is disabled so it does not compete with TypeAhead.
void CTkTreeCtrl::keyboardSearch(const QString& /*search*/)
{
    // The control's own type-ahead (TypeAhead) replaces the view's.
}

void CTkTreeCtrl::TypeAhead(const QString& text)
{
    const int rowCount = m_model->GetRowCount();
    // With fewer than two rows there is nothing to search between.
    if (rowCount <= 1)
        return;
    m_typeAheadTimer.stop();
    m_typeAhead += text.toUpper();
    const int focused = currentIndex().isValid() ? currentIndex().row() : -1;
    // A first character searches from the row after the focused one, so repeating a letter cycles
    // through its matches. A longer prefix starts at the focused row, so the row stays while it
    // still matches. Focus on row 3: "b" starts at 4, then "br" starts at 3.
    int row = focused < 0 ? 0 : (m_typeAhead.size() >= 2 ? focused : focused + 1);
    // Tries each row at most once, matching column 0's text without regard to case.
    for (int tried = 0; tried < rowCount; ++tried, ++row) {
        // With no focused row the search runs from row 0 to the end without wrapping.
        if (row >= rowCount) {
            // Only a search that started after a focused row wraps around.
            if (focused < 0)
                break;
            row = 0;
        }
        CTkTreeItem* const node = m_model->GetRowNode(row);
        if (DisplayText(node, 0).toUpper().startsWith(m_typeAhead)) {
            SelectItem(nullptr);
            SelectItem(node);
            EnsureVisible(node);
            break;
        }
    }
    // The timer restarts after every character, so typing keeps the search going.
    m_typeAheadTimer.start();
}

void CTkTreeCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    if ((m_exTreeStyle & TREE_EX_FITCOLUMNS) != 0)
        QMetaObject::invokeMethod(this, &CTkTreeCtrl::FitColumns, Qt::QueuedConnection);
}

// The highlight of the selected rows depends on the focus.
void CTkTreeCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // Repaints everything, since the highlight colours change with focus.
    viewport()->update();
}

void CTkTreeCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}
