// One node of the tree list: its place in the hierarchy, its item record and its cells.
#include "toolkit/CTkTreeItem.h"

#include "toolkit/CTkTreeRowList.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFont>
#include <QLocale>

#include <algorithm>

namespace {

// The collator of the user's locale, made again only when the default locale changes.
const QCollator& TextCollator()
{
    // The locale name is kept alongside the collator; comparing names shows when the default
    // locale has changed.
    static QString localeName;
    static QCollator collator;
    const QLocale locale;
    if (locale.name() != localeName) {
        collator = QCollator(locale);
        localeName = locale.name();
    }
    return collator;
}

// Stable sort of nodes by their sort keys; sign -1 reverses the order and keeps equal keys in place.
void SortByText(std::vector<CTkTreeItem*>::iterator first, std::vector<CTkTreeItem*>::iterator last, int column,
                int sign, const QCollator& collator)
{
    // One sort key per node is computed up front, so the collator is not called again on every
    // comparison.
    std::vector<std::pair<QCollatorSortKey, CTkTreeItem*>> keyed;
    keyed.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it)
        keyed.emplace_back(collator.sortKey((*it)->GetText(column)), *it);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [sign](const auto& a, const auto& b) { return sign * a.first.compare(b.first) < 0; });
    for (const auto& [key, node] : keyed)
        *first++ = node;
}

} // namespace

CTkTreeItem::CTkTreeItem()
    : m_expanded(true)
    , m_expandedOnce(true)
{
    // The node made without text starts expanded and already expanded once, with image 0 and no
    // text in its mask.
    m_item.mask = TVIF_HANDLE;
    m_item.hItem = this;
    m_item.image = 0;
}

CTkTreeItem::CTkTreeItem(const QString& text, bool textCallback)
{
    m_item.mask = TVIF_TEXT | TVIF_HANDLE;
    m_item.hItem = this;
    m_item.textCallback = textCallback;
    if (!textCallback)
        m_item.text = text;
    m_item.image = I_IMAGENONE;
    m_item.selectedImage = I_IMAGENONE;
}

CTkTreeItem::~CTkTreeItem()
{
    Unlink();
    DeleteChildren();
}

void CTkTreeItem::LinkChild(CTkTreeItem* child, CTkTreeItem* after)
{
    // The sorted-children list is cached only for children whose HasOrdinaryText holds. Any other
    // child leaves the list as it is. For example, if the children are [A, C, E] and a search for
    // D stored index 2 and returned C, then after C passes the check and D goes in at index 2,
    // giving [A, C, D, E].
    if (m_sortedChildrenValid && child->HasOrdinaryText()) {
        // The node goes where the last search put it, or at an end; anywhere else the list is built again.
        const int index = m_lastSortIndex;
        if (m_firstChild == nullptr || after == TVI_FIRST)
            m_sortedChildren.insert(m_sortedChildren.begin(), child);
        else if (after == nullptr || after == TVI_LAST || after == m_lastChild)
            m_sortedChildren.push_back(child);
        else if (index > 0 && index <= static_cast<int>(m_sortedChildren.size())
                 && m_sortedChildren[static_cast<std::size_t>(index - 1)] == after)
            m_sortedChildren.insert(m_sortedChildren.begin() + index, child);
        else
            ForgetSortedChildren();
    }
    // The stored search index is good for one insertion only.
    m_lastSortIndex = -1;
    child->m_parent = this;
    if (m_firstChild == nullptr) {
        child->m_prev = child->m_next = nullptr;
        m_firstChild = m_lastChild = child;
    } else if (after == TVI_FIRST) {
        child->m_prev = nullptr;
        child->m_next = m_firstChild;
        m_firstChild->m_prev = child;
        m_firstChild = child;
    } else if (after == nullptr || after == TVI_LAST || after == m_lastChild) {
        child->m_prev = m_lastChild;
        child->m_next = nullptr;
        m_lastChild->m_next = child;
        m_lastChild = child;
    } else {
        // A node after a middle sibling is spliced in between that sibling and its next sibling;
        // the sibling must be a child of this node.
        child->m_prev = after;
        child->m_next = after->m_next;
        after->m_next->m_prev = child;
        after->m_next = child;
    }
}

// The next sibling is returned so that a caller can go on walking the list after the unlink.
// Unlinking always drops the parent's sorted cache.
CTkTreeItem* CTkTreeItem::Unlink()
{
    CTkTreeItem* const next = m_next;
    if (m_parent != nullptr) {
        m_parent->ForgetSortedChildren();
        if (m_parent->m_firstChild == this)
            m_parent->m_firstChild = m_next;
        if (m_parent->m_lastChild == this)
            m_parent->m_lastChild = m_prev;
    }
    if (m_prev != nullptr)
        m_prev->m_next = m_next;
    if (m_next != nullptr)
        m_next->m_prev = m_prev;
    m_parent = m_prev = m_next = nullptr;
    return next;
}

// The method is const because the cache fields it resets are changed from const lookups such as
// FindSortPosition.
void CTkTreeItem::ForgetSortedChildren() const
{
    m_sortedChildrenValid = false;
    m_sortedChildren.clear();
    m_lastSortIndex = -1;
}

void CTkTreeItem::SetText(const QString& text, bool textCallback)
{
    m_item.mask |= TVIF_TEXT;
    m_item.textCallback = textCallback;
    // A text supplied by callback is not stored. The parent's cache is dropped because this node
    // may now be out of order.
    m_item.text = textCallback ? QString() : text;
    if (m_parent != nullptr)
        m_parent->ForgetSortedChildren();
}

void CTkTreeItem::DeleteChildren()
{
    // Each delete unlinks its child, which moves m_firstChild on, so the loop ends once the list
    // is empty.
    while (m_firstChild != nullptr)
        delete m_firstChild; // its destructor unlinks it
}

int CTkTreeItem::GetChildCount() const
{
    int count = 0;
    for (const CTkTreeItem* child = m_firstChild; child != nullptr; child = child->m_next)
        ++count;
    return count;
}

// A pre-order walk that ignores expansion and hidden flags: the first child, else the next sibling
// of the nearest node, this one or an ancestor, that has one.
CTkTreeItem* CTkTreeItem::GetNextInDisplayOrder() const
{
    if (m_firstChild != nullptr)
        return m_firstChild;
    for (const CTkTreeItem* node = this; node != nullptr; node = node->m_parent) {
        if (node->m_next != nullptr)
            return node->m_next;
    }
    return nullptr;
}

// The node before this one is the deepest last descendant of the previous sibling, or the parent
// when there is no previous sibling.
CTkTreeItem* CTkTreeItem::GetPrevInDisplayOrder() const
{
    if (m_prev == nullptr)
        return m_parent;
    CTkTreeItem* node = m_prev;
    while (node->m_lastChild != nullptr)
        node = node->m_lastChild;
    return node;
}

bool CTkTreeItem::IsDescendantOf(const CTkTreeItem* ancestor) const
{
    for (const CTkTreeItem* node = m_parent; node != nullptr; node = node->m_parent) {
        if (node == ancestor)
            return true;
    }
    return false;
}

void CTkTreeItem::SetHidden(bool hidden)
{
    // Hiding clears the kShown bit, and showing sets it.
    m_flags = hidden ? (m_flags & ~kShown) : (m_flags | kShown);
}

void CTkTreeItem::SetDisabled(bool disabled)
{
    m_flags = disabled ? (m_flags | kDisabled) : (m_flags & ~kDisabled);
}

void CTkTreeItem::ResetExpansion()
{
    m_expanded = false;
    m_expandedOnce = false;
}

// Expansion of this node itself does not count; only its own hidden flag and each ancestor's
// hidden and expanded flags matter.
bool CTkTreeItem::IsShownInList() const
{
    if (IsHidden())
        return false;
    for (const CTkTreeItem* node = m_parent; node != nullptr; node = node->m_parent) {
        if (node->IsHidden() || !node->m_expanded)
            return false;
    }
    return true;
}

bool CTkTreeItem::HasCollapsedAncestor() const
{
    for (const CTkTreeItem* node = m_parent; node != nullptr; node = node->m_parent) {
        if (!node->m_expanded)
            return true;
    }
    return false;
}

bool CTkTreeItem::IsLastShownSibling() const
{
    for (const CTkTreeItem* node = m_next; node != nullptr; node = node->m_next) {
        if (!node->IsHidden())
            return false;
    }
    return true;
}

// A positive child count in the record gives a button even when there are no child nodes, so
// children can be added later.
bool CTkTreeItem::HasButton() const
{
    if (m_item.children > 0)
        return true;
    for (const CTkTreeItem* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (!child->IsHidden())
            return true;
    }
    return false;
}

int CTkTreeItem::GetLevel() const
{
    int level = 0;
    for (const CTkTreeItem* node = m_parent; node != nullptr; node = node->m_parent)
        ++level;
    return level;
}

QString CTkTreeItem::GetText(int column) const
{
    if (column == 0)
        return m_item.text;
    const CTkTreeSubItem* cell = FindSubItem(column);
    return cell != nullptr ? cell->text : QString();
}

int CTkTreeItem::GetImage(int column) const
{
    if (column == 0)
        return m_item.image;
    const CTkTreeSubItem* cell = FindSubItem(column);
    return cell != nullptr && (cell->mask & TKSUB_IMAGE) != 0 ? cell->image : I_IMAGENONE;
}

const QFont* CTkTreeItem::GetFont(int column) const
{
    const CTkTreeSubItem* cell = FindSubItem(column);
    // Column 0 never has a cell, so it never has a font here.
    return cell != nullptr && (cell->mask & TKSUB_FONT) != 0 && cell->font ? &*cell->font : nullptr;
}

bool CTkTreeItem::HasTextColor(int column) const
{
    const CTkTreeSubItem* cell = FindSubItem(column);
    return cell != nullptr && (cell->mask & TKSUB_TEXTCOLOR) != 0;
}

bool CTkTreeItem::HasBackColor(int column) const
{
    const CTkTreeSubItem* cell = FindSubItem(column);
    return cell != nullptr && (cell->mask & TKSUB_BACKCOLOR) != 0;
}

COLORREF CTkTreeItem::GetTextColor(int column) const
{
    const CTkTreeSubItem* cell = FindSubItem(column);
    // A missing cell gives the color of a default-constructed cell, so the default is defined in
    // one place.
    return cell != nullptr ? cell->textColor : CTkTreeSubItem().textColor;
}

COLORREF CTkTreeItem::GetBackColor(int column) const
{
    const CTkTreeSubItem* cell = FindSubItem(column);
    return cell != nullptr ? cell->backColor : CTkTreeSubItem().backColor;
}

// Cells are searched one by one; column 0 lives in the item record, not in the cells.
const CTkTreeSubItem* CTkTreeItem::FindSubItem(int column) const
{
    if (column <= 0)
        return nullptr;
    for (const auto& cell : m_cells) {
        if (cell->column == column)
            return cell.get();
    }
    return nullptr;
}

CTkTreeSubItem* CTkTreeItem::FindCell(int column)
{
    return const_cast<CTkTreeSubItem*>(FindSubItem(column));
}

bool CTkTreeItem::SetSubItem(int column, std::uint32_t mask, const QString& text, int image, const QFont* font,
                             COLORREF textColor, COLORREF backColor)
{
    if (column <= 0)
        return false;
    CTkTreeSubItem* cell = FindCell(column);
    if (cell == nullptr) {
        // A cell is made even when the mask is 0. SetEditMode and SetValueList rely on this to
        // make sure a cell exists.
        m_cells.push_back(std::make_unique<CTkTreeSubItem>());
        cell = m_cells.back().get();
        cell->column = column;
    }
    if ((mask & TKSUB_IMAGE) != 0) {
        cell->image = image;
        cell->mask |= TKSUB_IMAGE;
    }
    if ((mask & TKSUB_TEXT) != 0) {
        cell->text = text;
        cell->mask |= TKSUB_TEXT;
    }
    if ((mask & TKSUB_TEXTCOLOR) != 0) {
        cell->textColor = textColor;
        cell->mask |= TKSUB_TEXTCOLOR;
    }
    if ((mask & TKSUB_BACKCOLOR) != 0) {
        cell->backColor = backColor;
        cell->mask |= TKSUB_BACKCOLOR;
    }
    if ((mask & TKSUB_FONT) != 0) {
        // A null font with TKSUB_FONT removes the cell's font.
        if (font != nullptr) {
            cell->font = *font;
            cell->mask |= TKSUB_FONT;
        } else {
            cell->font.reset();
            cell->mask &= ~TKSUB_FONT;
        }
    }
    return true;
}

int CTkTreeItem::GetEditMode(int column) const
{
    if (column == 0)
        return m_editMode;
    const CTkTreeSubItem* cell = FindSubItem(column);
    return cell != nullptr ? cell->editMode : TREE_EDIT_TEXT;
}

QStringList CTkTreeItem::GetValueList(int column) const
{
    if (column == 0)
        return m_values;
    const CTkTreeSubItem* cell = FindSubItem(column);
    return cell != nullptr ? cell->values : QStringList();
}

bool CTkTreeItem::SetEditMode(int column, int mode)
{
    // The edit mode must lie from TREE_EDIT_TEXT through TREE_EDIT_NONE.
    if (column < 0 || mode < TREE_EDIT_TEXT || mode > TREE_EDIT_NONE)
        return false;
    if (column == 0) {
        m_editMode = mode;
        return true;
    }
    SetSubItem(column, 0, QString(), I_IMAGENONE, nullptr, 0, 0);
    FindCell(column)->editMode = mode;
    return true;
}

bool CTkTreeItem::SetValueList(int column, const QStringList& values)
{
    if (column < 0)
        return false;
    if (column == 0) {
        m_values = values;
        return true;
    }
    SetSubItem(column, 0, QString(), I_IMAGENONE, nullptr, 0, 0);
    FindCell(column)->values = values;
    return true;
}

bool CTkTreeItem::RemoveSubItemColumn(int column)
{
    if (column < 1)
        return false;
    // Cells are found by their column, not by their position: they need not have been set in column order.
    bool changed = false;
    // For example, cells for columns 1, 3 and 2 with column 2 removed leave cells for 1 and 2, the
    // former 3. The result is false when no cell was at or beyond the column.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if ((*it)->column == column) {
            it = m_cells.erase(it);
            changed = true;
            continue;
        }
        if ((*it)->column > column) {
            --(*it)->column;
            changed = true;
        }
        ++it;
    }
    return changed;
}

// A pre-order walk that skips hidden children along with their whole subtrees, and goes into a
// child only while it is expanded.
void CTkTreeItem::CollectShownDescendants(std::vector<CTkTreeItem*>& nodes) const
{
    for (CTkTreeItem* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (child->IsHidden())
            continue;
        nodes.push_back(child);
        if (child->m_expanded)
            child->CollectShownDescendants(nodes);
    }
}

// Returns the row after the inserted block; for example, three nodes inserted at row 4 give 7. A
// node without a parent counts as shown whenever it is expanded.
int CTkTreeItem::InsertRowsOfChildren(CTkTreeRowList& rows, int row) const
{
    if (!m_expanded || (m_parent != nullptr && !IsShownInList()))
        return row;
    std::vector<CTkTreeItem*> nodes;
    CollectShownDescendants(nodes);
    rows.InsertRows(row, nodes);
    return row + static_cast<int>(nodes.size());
}

void CTkTreeItem::RemoveRowsOfChildren(CTkTreeRowList& rows) const
{
    if (m_parent == nullptr) {
        rows.RemoveAllRows();
        return;
    }
    // A node with no row of its own is hidden or under a collapsed node, so its children are
    // cleared one by one below.
    const int row = rows.FindRow(this);
    if (row >= 0) {
        // The rows of a node's descendants follow its own row without a gap.
        int count = 0;
        while (row + 1 + count < rows.GetRowCount() && rows.GetRowNode(row + 1 + count)->IsDescendantOf(this))
            ++count;
        rows.RemoveRows(row + 1, count);
        return;
    }
    for (const CTkTreeItem* child = m_firstChild; child != nullptr; child = child->m_next) {
        child->RemoveRowsOfChildren(rows);
        const int childRow = rows.FindRow(child);
        if (childRow >= 0)
            rows.RemoveRows(childRow, 1);
    }
}

void CTkTreeItem::UpdateRowsOfChildren(CTkTreeRowList& rows) const
{
    if (!m_expanded) {
        RemoveRowsOfChildren(rows);
        return;
    }
    if (m_parent == nullptr) {
        InsertRowsOfChildren(rows, 0);
        return;
    }
    // An expanded node with no row of its own gets no rows inserted below it.
    const int row = rows.FindRow(this);
    if (row >= 0)
        InsertRowsOfChildren(rows, row + 1);
}

bool CTkTreeItem::ChangeExpandState(std::uint32_t code, CTkTreeRowList& rows)
{
    // Shown state does not depend on the node's own expansion, so the value taken here still holds
    // after the change below.
    const bool wasShown = IsShownInList();
    switch (code) {
    case TVE_COLLAPSE:
        if (!m_expanded)
            return true;
        m_expanded = false;
        break;
    case TVE_EXPAND:
        if (m_expanded)
            return true;
        m_expanded = true;
        break;
    case TVE_TOGGLE:
        m_expanded = !m_expanded;
        break;
    case TVE_COLLAPSERESET:
        // The rows come out before the children are deleted, while the row list still points at
        // them. The node returns to the never-expanded state with a child count of 0.
        RemoveRowsOfChildren(rows);
        DeleteChildren();
        m_expanded = m_expandedOnce = false;
        m_item.children = 0;
        return true;
    default:
        return false;
    }
    if (m_expanded)
        m_expandedOnce = true;
    // A node that was not listed and is now collapsed has no rows to change.
    if (!wasShown && !m_expanded)
        return true;
    // This branch covers a listed node, or a node that was just collapsed; collapsing a listed
    // node removes its children's rows.
    if (IsShownInList() || !m_expanded) {
        UpdateRowsOfChildren(rows);
        return true;
    }
    // Expanded under a collapsed ancestor: expanding the nearest one brings this node and its children in (and
    // continues upwards when that one is hidden by a collapsed ancestor of its own).
    for (CTkTreeItem* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
        if (!ancestor->m_expanded)
            return ancestor->ChangeExpandState(TVE_EXPAND, rows);
    }
    return true;
}

// The order must hold at least one node, since its front and back are read; SortChildren calls
// this only with two or more.
void CTkTreeItem::RelinkChildren(const std::vector<CTkTreeItem*>& order)
{
    CTkTreeItem* prev = nullptr;
    for (CTkTreeItem* node : order) {
        node->m_prev = prev;
        if (prev != nullptr)
            prev->m_next = node;
        prev = node;
    }
    ForgetSortedChildren();
    m_firstChild = order.front();
    m_lastChild = order.back();
    m_lastChild->m_next = nullptr;
}

bool CTkTreeItem::SortChildren(int column, bool onlyThisLevel, bool ascending, PFNTVCOMPARE compare,
                               std::intptr_t lParam)
{
    std::vector<CTkTreeItem*> children;
    for (CTkTreeItem* child = m_firstChild; child != nullptr; child = child->m_next)
        children.push_back(child);
    const int sign = ascending ? 1 : -1;
    if (children.size() > 1) {
        if (compare != nullptr) {
            // The owner's comparison gets each node's lParam and the caller's lParam; descending
            // reverses it by sign, and ties keep their old order.
            std::stable_sort(children.begin(), children.end(), [=](const CTkTreeItem* a, const CTkTreeItem* b) {
                return sign * compare(a->m_item.lParam, b->m_item.lParam, lParam) < 0;
            });
        } else {
            // A node whose text the owner supplies is never moved: the runs between such nodes sort on their own.
            const QCollator& collator = TextCollator();
            auto runStart = children.begin();
            // For example, [b, X, a, c] with X's text supplied by callback sorts [b] and [a, c]
            // separately, so X stays second.
            for (auto it = children.begin();; ++it) {
                if (it == children.end() || (*it)->m_item.textCallback) {
                    SortByText(runStart, it, column, sign, collator);
                    if (it == children.end())
                        break;
                    runStart = it + 1;
                }
            }
        }
        RelinkChildren(children);
    }
    if (!onlyThisLevel) {
        // The recursion uses the already sorted vector, so subtrees are visited in their new
        // order.
        for (CTkTreeItem* child : children) {
            if (child->m_firstChild != nullptr)
                child->SortChildren(column, false, ascending, compare, lParam);
        }
    }
    return true;
}

CTkTreeItem* CTkTreeItem::FindSortPosition(const QString& text, bool ascending) const
{
    // An empty text goes last when ascending and first when descending.
    if (text.isEmpty())
        return ascending ? TVI_LAST : TVI_FIRST;
    // The cache is rebuilt from the current sibling order, which is assumed to be sorted in the
    // direction being asked.
    if (!m_sortedChildrenValid) {
        m_sortedChildren.clear();
        for (CTkTreeItem* child = m_firstChild; child != nullptr; child = child->m_next) {
            if (child->HasOrdinaryText())
                m_sortedChildren.push_back(child);
        }
        m_sortedChildrenValid = true;
    }
    // The children are in sorted order: halve to the first one that does not collate strictly before the new text
    // (after it, descending); the new node follows the one before that.
    const QCollator& collator = TextCollator();
    const auto firstNotBefore =
        std::partition_point(m_sortedChildren.begin(), m_sortedChildren.end(), [&](const CTkTreeItem* child) {
            // Column 0 text is compared, whatever column the children were last sorted by.
            const int order = collator.compare(child->m_item.text, text);
            return ascending ? order < 0 : order > 0;
        });
    // The index is stored so that LinkChild can insert into the cache without sorting it again.
    m_lastSortIndex = static_cast<int>(firstNotBefore - m_sortedChildren.begin());
    if (firstNotBefore == m_sortedChildren.begin())
        return TVI_FIRST;
    return *(firstNotBefore - 1);
}
