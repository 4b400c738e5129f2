// The tree list control: set-up, columns, nodes, expansion, selection, item records and sorting.
#include "toolkit/CTkTreeCtrl.h"

#include "toolkit/CTkTreeEditors.h"
#include "toolkit/CTkTreeRowModel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

// Holds the control's redraw lock for a scope.
class CTkTreeCtrl::RedrawLock
{
public:
    // Each lock adds one to the control's lock count through LockRedraw, so locks may nest;
    // viewport updates resume only when the outermost lock's destructor brings the count back to
    // zero.
    explicit RedrawLock(CTkTreeCtrl& ctrl)
        : m_ctrl(ctrl)
    {
        m_ctrl.LockRedraw();
    }
    // Copying is disabled because each copy's destructor would call UnlockRedraw once more and
    // unbalance the lock count.
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;
    ~RedrawLock() { m_ctrl.UnlockRedraw(); }

private:
    CTkTreeCtrl& m_ctrl;
};

namespace {

// Shows the wait cursor for a scope.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so the destructor's restore removes only the cursor
    // this object pushed, and nested wait scopes unwind in order.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// The model is a flat list of the nodes that are shown, in display order; expanding, collapsing
// and hiding insert and remove rows in it. For that reason the view's own tree indentation,
// expansion and double-click expansion are turned off below.
CTkTreeCtrl::CTkTreeCtrl(QWidget* parent)
    : QTreeView(parent)
    , m_model(new CTkTreeRowModel(this))
    , m_header(new CTkTreeHeader(this))
    , m_itemTip(std::make_unique<CTkItemTip>())
{
    setHeader(m_header);
    setItemDelegate(new CTkTreeEditDelegate(this));
    m_editTimer.setSingleShot(true);
    connect(&m_editTimer, &QTimer::timeout, this, [this] { EditLabel(); });
    connect(m_itemTip.get(), &CTkItemTip::NeedItemTip, this, &CTkTreeCtrl::NeedItemTip, Qt::DirectConnection);
    // The model gets its uniform row height from this control through the callback, so the
    // callback is installed before the model is handed to the view.
    m_model->SetRowHeightMeasure([this] { return MeasureRowHeight(); });
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // The view itself never starts an edit; EditLabel opens editors by calling edit() with
    // AllEditTriggers, which does not depend on this setting.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(0);
    // The type-ahead text is cleared when this single-shot timer runs out, 500 ms after it was
    // last started.
    m_typeAheadTimer.setSingleShot(true);
    m_typeAheadTimer.setInterval(500);
    connect(&m_typeAheadTimer, &QTimer::timeout, this, [this] { m_typeAhead.clear(); });
    // With TREE_EX_FITCOLUMNS set, any section resize queues FitColumns, so it runs later from the
    // event loop and not inside the header's resize signal.
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if ((m_exTreeStyle & TREE_EX_FITCOLUMNS) != 0)
            QMetaObject::invokeMethod(this, &CTkTreeCtrl::FitColumns, Qt::QueuedConnection);
    });
    // ApplyExStyle runs before Init, so the header's visibility and the scroll policies are
    // already set when Init adds column 0.
    ApplyExStyle();
    Init();
}

// The item tip is destroyed before the rest of the control, and its NeedItemTip connection to this
// control goes with it.
CTkTreeCtrl::~CTkTreeCtrl()
{
    m_itemTip.reset();
    // The view lets go of the rows before the nodes they point to go.
    setModel(nullptr);
}

// Calling Init again does nothing and returns true. Column 0 gets the viewport's width, but at
// least 1: a viewport 0 pixels wide still gives a width of 1. Init fails when the model does not
// put the new column at index 0.
bool CTkTreeCtrl::Init()
{
    if (m_initialised)
        return true;
    if (InsertColumn(0, QString(), LVCFMT_LEFT, std::max(viewport()->width(), 1)) != 0)
        return false;
    m_initialised = true;
    return true;
}

// Bits in remove win over bits in add. For example, with a style of 0x1, add 0x2 and remove 0x2,
// the result is 0x1. The view repaints only when the style actually changes, and the call always
// returns true.
bool CTkTreeCtrl::ModifyTreeStyle(std::uint32_t remove, std::uint32_t add)
{
    const std::uint32_t style = (m_treeStyle | add) & ~remove;
    if (style != m_treeStyle) {
        m_treeStyle = style;
        viewport()->update();
    }
    return true;
}

// This works like ModifyTreeStyle, except that a change is also pushed into the view's settings
// through ApplyExStyle.
bool CTkTreeCtrl::ModifyExTreeStyle(std::uint32_t remove, std::uint32_t add)
{
    const std::uint32_t style = (m_exTreeStyle | add) & ~remove;
    if (style != m_exTreeStyle) {
        m_exTreeStyle = style;
        ApplyExStyle();
        viewport()->update();
    }
    return true;
}

// This maps each extended-style bit onto a setting of the view, and it can safely run again for an
// unchanged style.
void CTkTreeCtrl::ApplyExStyle()
{
    setSelectionMode((m_exTreeStyle & TREE_EX_MULTISELECT) != 0 ? QAbstractItemView::ExtendedSelection
                                                                 : QAbstractItemView::SingleSelection);
    setHeaderHidden((m_exTreeStyle & TREE_EX_HEADER) == 0);
    const Qt::ScrollBarPolicy scrolling =
        (m_exTreeStyle & TREE_EX_NOSCROLL) != 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(scrolling);
    setVerticalScrollBarPolicy(scrolling);
    header()->setSectionsClickable((m_exTreeStyle & TREE_EX_NOSORTHEADER) == 0);
    // The tip is attached only when it has no list yet, so applying the style again does not
    // attach it a second time.
    if ((m_exTreeStyle & TREE_EX_ITEMTIPS) != 0) {
        if (m_itemTip->GetList() == nullptr)
            m_itemTip->AttachToList(this);
    } else {
        m_itemTip->DetachFromList();
    }
    // With fitting on, the sizes come from FitColumns, which is queued. Only with fitting off do
    // the sections return to Interactive resizing.
    if ((m_exTreeStyle & TREE_EX_FITCOLUMNS) != 0)
        QMetaObject::invokeMethod(this, &CTkTreeCtrl::FitColumns, Qt::QueuedConnection);
    else
        header()->setSectionResizeMode(QHeaderView::Interactive);
}

// A negative column is refused with -1. A negative width leaves the section at the size the header
// gives it. The header is resized at the index the model returns, and that same index is returned
// to the caller.
int CTkTreeCtrl::InsertColumn(int column, const QString& heading, int format, int width)
{
    if (column < 0)
        return -1;
    const int index = m_model->InsertColumn(column, heading, format);
    if (width >= 0)
        header()->resizeSection(index, width);
    return index;
}

bool CTkTreeCtrl::SetColumnHeading(int column, const QString& heading)
{
    return m_model->SetColumnHeading(column, heading);
}

// Column 0 holds the tree itself, so deleting it deletes every item and then every column. For any
// other column, the column's sub-item data is first removed from each node reached by
// GetNextInDisplayOrder, starting at the root's first child.
bool CTkTreeCtrl::DeleteColumn(int column)
{
    if (column == 0) {
        if (!DeleteItem(TVI_ROOT))
            return false;
        m_model->RemoveAllColumns();
        return true;
    }
    if (column < 0 || column >= GetColumnCount())
        return false;
    for (CTkTreeItem* node = m_root.GetFirstChild(); node != nullptr; node = node->GetNextInDisplayOrder())
        node->RemoveSubItemColumn(column);
    return m_model->RemoveColumn(column);
}

int CTkTreeCtrl::GetColumnCount() const
{
    return m_model->columnCount();
}

// A column outside 0 to count-1 gives a width of 0.
int CTkTreeCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return header()->sectionSize(column);
}

bool CTkTreeCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount() || width < 0)
        return false;
    header()->resizeSection(column, width);
    return true;
}

// Type 0 sets the normal image list and type 2 sets the state image list. Any other type changes
// nothing and returns nullptr. Only the pointer is kept, so the caller must keep the list alive
// while it is set. A nullptr result can also mean that there was no previous list.
const QList<QPixmap>* CTkTreeCtrl::SetImageList(const QList<QPixmap>* images, int type)
{
    const QList<QPixmap>** slot = type == 0 ? &m_images : type == 2 ? &m_stateImages : nullptr;
    if (slot == nullptr)
        return nullptr;
    const QList<QPixmap>* previous = *slot;
    *slot = images;
    viewport()->update();
    return previous;
}

// Only type 0 returns a list; every other type, 2 included, returns nullptr.
const QList<QPixmap>* CTkTreeCtrl::GetImageList(int type) const
{
    return type == 0 ? m_images : nullptr;
}

// A handle counts as a node only while it is in m_liveNodes. This rejects handles of deleted nodes
// without dereferencing them.
bool CTkTreeCtrl::IsNode(HTREEITEM item) const
{
    return item != nullptr && m_liveNodes.count(item) != 0;
}

// nullptr and TVI_ROOT both mean the invisible root. A handle that is not a live node gives
// nullptr, and callers treat that as failure.
CTkTreeItem* CTkTreeCtrl::NodeOrRoot(HTREEITEM item)
{
    if (item == nullptr || item == TVI_ROOT)
        return &m_root;
    return IsNode(item) ? item : nullptr;
}

int CTkTreeCtrl::FindRow(const CTkTreeItem* node) const
{
    return m_model->FindRow(node);
}

// All rows are top-level rows of the flat model, which is why the parent is the invalid index. Row
// -1 (a node with no row) counts as not selected.
bool CTkTreeCtrl::IsRowSelected(int row) const
{
    return row >= 0 && selectionModel() != nullptr && selectionModel()->isRowSelected(row, QModelIndex());
}

// The stored selected, focused, expanded and expanded-once bits are replaced by the live state.
// For example, if the stored state has TVIS_SELECTED but the node's row is not selected in the
// view, the record comes back without it.
TVITEM CTkTreeCtrl::RecordOf(CTkTreeItem* node) const
{
    TVITEM record = node->Item();
    record.mask |= TVIF_HANDLE;
    record.hItem = node;
    const int row = FindRow(node);
    record.state &= ~(TVIS_SELECTED | TVIS_FOCUSED | TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    if (IsRowSelected(row))
        record.state |= TVIS_SELECTED;
    if (row >= 0 && currentIndex().isValid() && currentIndex().row() == row)
        record.state |= TVIS_FOCUSED;
    if (node->IsExpanded())
        record.state |= TVIS_EXPANDED;
    if (node->IsExpandedOnce())
        record.state |= TVIS_EXPANDEDONCE;
    return record;
}

// Example: A and B are siblings, A is expanded, and A's children are A1 and A2, with A2 hidden.
// For B, the loop reaches A, sees that A is expanded, skips the hidden A2, settles on A1, which is
// not expanded, and returns A1. The result may be &m_root, and callers handle that case.
CTkTreeItem* CTkTreeCtrl::PrevShownNode(const CTkTreeItem* node) const
{
    // node is shown: the node shown before it is the deepest shown last descendant of its previous shown sibling,
    // else its parent.
    for (CTkTreeItem* sibling = node->GetPrevSibling(); sibling != nullptr; sibling = sibling->GetPrevSibling()) {
        if (sibling->IsHidden())
            continue;
        CTkTreeItem* deepest = sibling;
        while (deepest->IsExpanded()) {
            CTkTreeItem* last = deepest->GetLastChild();
            while (last != nullptr && last->IsHidden())
                last = last->GetPrevSibling();
            if (last == nullptr)
                break;
            deepest = last;
        }
        return deepest;
    }
    return node->GetParent();
}

// The node must already count as shown. Its row goes directly after the row of the node shown
// before it, or at row 0 when that node is the root.
void CTkTreeCtrl::InsertNodeRow(CTkTreeItem* node)
{
    const CTkTreeItem* previous = PrevShownNode(node);
    const int row = previous == &m_root ? 0 : FindRow(previous) + 1;
    m_model->InsertRows(row, {node});
}

// A node that has no row (hidden, or under a collapsed ancestor) is skipped.
void CTkTreeCtrl::RepaintNode(const CTkTreeItem* node)
{
    const int row = FindRow(node);
    if (row >= 0)
        m_model->RowChanged(row);
}

// This sets only the text. The full InsertItem does all the validation.
HTREEITEM CTkTreeCtrl::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.text = text;
    return InsertItem(insert);
}

// This works like the text-only overload, but it also sets both images from the start.
HTREEITEM CTkTreeCtrl::InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent,
                                  HTREEITEM after)
{
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.text = text;
    insert.item.image = image;
    insert.item.selectedImage = selectedImage;
    return InsertItem(insert);
}

// TVI_FIRST, TVI_LAST and TVI_SORT are insert positions, so they are refused as a parent.
HTREEITEM CTkTreeCtrl::InsertItem(const TVINSERTSTRUCT& insert)
{
    if (insert.hParent == TVI_FIRST || insert.hParent == TVI_LAST || insert.hParent == TVI_SORT)
        return nullptr;
    CTkTreeItem* parent = NodeOrRoot(insert.hParent);
    if (parent == nullptr)
        return nullptr;
    HTREEITEM after = insert.hInsertAfter;
    // Callback text sorts as an empty string. An after handle that is not a live child of this
    // parent falls back to appending at the end.
    if (after == TVI_SORT)
        after = parent->FindSortPosition(insert.item.textCallback ? QString() : insert.item.text, true);
    else if (after != nullptr && after != TVI_FIRST && after != TVI_LAST
             && (!IsNode(after) || after->GetParent() != parent))
        after = TVI_LAST;

    const bool hadButton = parent->HasButton();
    auto* node = new CTkTreeItem(insert.item.text, insert.item.textCallback);
    parent->LinkChild(node, after);
    // The node must be registered before the SetItem below, because SetItem refuses handles that
    // IsNode does not know.
    m_liveNodes.insert(node);
    // Fields other than the text, such as images, data, children and state, are applied through
    // SetItem. This happens before the row exists, so SetItem does not touch the selection or the
    // row for it.
    if ((insert.item.mask & ~TVIF_TEXT) != 0) {
        TVITEM record = insert.item;
        record.mask |= TVIF_HANDLE;
        record.hItem = node;
        SetItem(record);
    }
    // The parent now has a child, so it is marked as having children. A larger value already there
    // is kept.
    if (parent->Item().children == 0)
        parent->Item().children = 1;
    if (node->IsShownInList())
        InsertNodeRow(node);
    // Gaining its first child can give the parent an expand button, and that is repainted only
    // when buttons are drawn at all.
    if (parent->HasButton() != hadButton && (m_treeStyle & TVS_HASBUTTONS) != 0)
        RepaintNode(parent);
    return node;
}

// Every handle in the subtree becomes invalid for IsNode, and a drop target inside the subtree is
// dropped. The recursion goes as deep as the subtree.
void CTkTreeCtrl::ForgetSubtree(CTkTreeItem* node)
{
    m_liveNodes.erase(node);
    if (m_dropTarget == node)
        m_dropTarget = nullptr;
    for (CTkTreeItem* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        ForgetSubtree(child);
}

bool CTkTreeCtrl::DeleteItem(HTREEITEM item)
{
    // Deleting the root sends one TVN_DELETEITEMW for the root only, not one for each child. The
    // rows are removed before the nodes they refer to are freed.
    if (item == TVI_ROOT) {
        NMTREEVIEW record;
        record.code = TVN_DELETEITEMW;
        record.itemOld = m_root.Item();
        record.itemOld.hItem = TVI_ROOT;
        qintptr result = 0;
        emit Notify(record, result);
        m_model->RemoveAllRows();
        m_liveNodes.clear();
        m_dropTarget = nullptr;
        m_root.DeleteChildren();
        m_root.Item().children = 0;
        return true;
    }
    if (!IsNode(item))
        return false;
    // A handler that deletes the node again while its deletion notice is being sent gets true, and
    // nothing else happens.
    if (std::find(m_nodesBeingDeleted.begin(), m_nodesBeingDeleted.end(), item) != m_nodesBeingDeleted.end())
        return true;
    CTkTreeItem* const node = item;
    // Hiding the node first takes its own row and all its descendants' rows out of the model.
    if (!HideItem(node, true))
        return false;
    CTkTreeItem* const parent = node->GetParent();
    // If this was the parent's last child, the parent loses its children mark, and a non-root
    // parent has its expansion reset.
    if (parent->GetChildCount() < 2 && parent->Item().children == 1) {
        parent->Item().children = 0;
        if (parent != &m_root)
            parent->ResetExpansion();
    }

    NMTREEVIEW record;
    record.code = TVN_DELETEITEMW;
    record.itemOld = RecordOf(node);
    qintptr result = 0;
    m_nodesBeingDeleted.push_back(node);
    emit Notify(record, result);
    m_nodesBeingDeleted.pop_back();
    // The handler may have deleted the node, or the whole tree, itself.
    if (!IsNode(node))
        return true;

    // The subtree is unregistered before it is freed, so later calls with these handles fail in
    // IsNode and never touch freed memory.
    node->RemoveRowsOfChildren(*m_model);
    ForgetSubtree(node);
    delete node;
    // The parent repaints once it has no child left, so that a button it no longer needs
    // disappears.
    if (parent->GetFirstChild() == nullptr)
        RepaintNode(parent);
    return true;
}

// TVN_ITEMEXPANDINGW is sent first, and a nonzero result cancels. TVN_ITEMEXPANDEDW follows only
// when ChangeExpandState reports a real change, and that record is read again so the handler sees
// the new state.
bool CTkTreeCtrl::Expand(HTREEITEM item, std::uint32_t code)
{
    if (!IsNode(item))
        return false;
    NMTREEVIEW record;
    record.code = TVN_ITEMEXPANDINGW;
    record.action = code;
    record.itemNew = RecordOf(item);
    qintptr result = 0;
    emit Notify(record, result);
    // Cancelled, or the handler deleted the node.
    if (result != 0 || !IsNode(item))
        return false;
    bool changed = false;
    {
        RedrawLock lock(*this);
        changed = item->ChangeExpandState(code, *m_model);
    }
    if (!changed)
        return false;
    RepaintNode(item);
    record.code = TVN_ITEMEXPANDEDW;
    record.itemNew = RecordOf(item);
    result = 0;
    emit Notify(record, result);
    return true;
}

// The row is looked up before the hidden flag changes, while the node still counts as shown.
bool CTkTreeCtrl::HideItem(HTREEITEM item, bool hide)
{
    if (!IsNode(item))
        return false;
    if (item->IsHidden() == hide)
        return true;
    RedrawLock lock(*this);
    const int row = FindRow(item);
    item->SetHidden(hide);
    if (hide) {
        if (row >= 0) {
            // The children's rows go first, and then the node's own row is found again and
            // removed.
            item->RemoveRowsOfChildren(*m_model);
            m_model->RemoveRows(FindRow(item), 1);
        }
    } else if (item->IsShownInList()) {
        InsertNodeRow(item);
        if (item->IsExpanded())
            item->InsertRowsOfChildren(*m_model, FindRow(item) + 1);
    }
    // The connectors of the rows above change with the node's presence.
    viewport()->update();
    return true;
}

// The walk up stops at the first ancestor that is shown and expanded, because the rows below it
// already exist. The collapsed ancestors are expanded from the outermost one inward, so that each
// becomes shown before its child is expanded.
bool CTkTreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (!IsNode(item))
        return false;
    if (!item->IsShownInList()) {
        std::vector<CTkTreeItem*> collapsed;
        for (CTkTreeItem* ancestor = item->GetParent(); ancestor != &m_root; ancestor = ancestor->GetParent()) {
            if (ancestor->IsShownInList() && ancestor->IsExpanded())
                break;
            if (!ancestor->IsExpanded())
                collapsed.push_back(ancestor);
        }
        for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it) {
            // A handler of the notifications may delete nodes.
            if (!IsNode(item) || !IsNode(*it))
                return false;
            Expand(*it, TVE_EXPAND);
        }
        if (!IsNode(item))
            return false;
    }
    // A handler may cancel one of the expansions, and then the node still has no row, so the call
    // fails.
    const int row = FindRow(item);
    if (row < 0)
        return false;
    scrollTo(m_model->index(row, 0));
    return true;
}

// nullptr and TVI_ROOT both mean the root. Any other handle must be a live node.
HTREEITEM CTkTreeCtrl::GetNextItem(HTREEITEM item, std::uint32_t code) const
{
    const CTkTreeItem* node = item == TVI_ROOT || item == nullptr ? &m_root : item;
    if (node != &m_root && !IsNode(item))
        return nullptr;
    const int rowCount = m_model->GetRowCount();
    switch (code) {
    // This gives the first child of the node's parent, which is the first sibling for a node, and
    // nullptr when the node has no parent.
    case TVGN_ROOT:
        return node->GetParent() != nullptr ? node->GetParent()->GetFirstChild() : nullptr;
    case TVGN_NEXT:
        return node->GetNextSibling();
    case TVGN_PREVIOUS:
        return node->GetPrevSibling();
    // A top-level node has no parent to report, so it gives nullptr.
    case TVGN_PARENT:
        return node->GetParent() == &m_root ? nullptr : node->GetParent();
    case TVGN_CHILD:
        return node->GetFirstChild();
    case TVGN_FIRSTVISIBLE:
        return m_model->GetRowNode(RowAt(0));
    case TVGN_NEXTVISIBLE: {
        const int row = FindRow(node);
        return row >= 0 ? m_model->GetRowNode(row + 1) : nullptr;
    }
    case TVGN_PREVIOUSVISIBLE: {
        const int row = FindRow(node);
        return row > 0 ? m_model->GetRowNode(row - 1) : nullptr;
    }
    // The search covers the rows after the given node, or every row when the root is given. A node
    // that has no row gives nullptr, because start then works out to 0 from FindRow's -1.
    case TVGN_DROPHILITE: {
        int start = 0;
        if (node != &m_root) {
            start = FindRow(node) + 1;
            if (start == 0)
                return nullptr;
        }
        for (int row = start; row < rowCount; ++row) {
            if ((m_model->GetRowNode(row)->Item().state & TVIS_DROPHILITED) != 0)
                return m_model->GetRowNode(row);
        }
        return nullptr;
    }
    // The current row counts as the caret only while it is also selected.
    case TVGN_CARET: {
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        return IsRowSelected(row) ? m_model->GetRowNode(row) : nullptr;
    }
    // Both codes share the loop: FIRSTSELECTED starts at row 0, and NEXTSELECTED starts after the
    // given node's row and needs that node to have a row.
    case TVGN_NEXTSELECTED:
    case TVGN_FIRSTSELECTED: {
        int start = 0;
        if (code == TVGN_NEXTSELECTED) {
            start = FindRow(node) + 1;
            if (start == 0)
                return nullptr;
        }
        for (int row = start; row < rowCount; ++row) {
            if (IsRowSelected(row))
                return m_model->GetRowNode(row);
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// In single-selection mode, or when the item is nullptr, the selection is cleared before anything
// else. Multi-selection adds the row to the existing selection and makes it current. Note that a
// single-mode call with a node that has no row clears the selection and still returns false.
bool CTkTreeCtrl::Select(HTREEITEM item, std::uint32_t code)
{
    if (code == TVGN_CARET) {
        if ((m_exTreeStyle & TREE_EX_MULTISELECT) == 0 || item == nullptr)
            selectionModel()->clearSelection();
        if (item == nullptr)
            return true;
        const int row = IsNode(item) ? FindRow(item) : -1;
        if (row < 0)
            return false;
        selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return true;
    }
    // The old target loses its highlight flag and repaints before the new one is set. A handle
    // that is not a node simply clears the drop target. Codes other than the caret and the drop
    // target return false.
    if (code == TVGN_DROPHILITE) {
        if (m_dropTarget != nullptr) {
            m_dropTarget->Item().state &= ~TVIS_DROPHILITED;
            RepaintNode(m_dropTarget);
        }
        m_dropTarget = IsNode(item) ? item : nullptr;
        if (m_dropTarget != nullptr) {
            m_dropTarget->Item().state |= TVIS_DROPHILITED;
            RepaintNode(m_dropTarget);
        }
        return true;
    }
    return false;
}

// Only the fields named in mask are filled. Callback text and I_IMAGENONE images are asked for
// with TVN_GETDISPINFOW, and the record's mask then names only those fields. The item's lParam is
// passed along so the handler can identify the item.
bool CTkTreeCtrl::GetItem(TVITEM& item)
{
    if (!IsNode(item.hItem))
        return false;
    CTkTreeItem* const node = item.hItem;
    const TVITEM own = RecordOf(node);
    std::uint32_t ask = 0;
    if ((item.mask & TVIF_TEXT) != 0) {
        item.textCallback = false;
        item.text = own.text;
        if (own.textCallback)
            ask |= TVIF_TEXT;
    }
    if ((item.mask & TVIF_IMAGE) != 0) {
        item.image = own.image;
        if (own.image == I_IMAGENONE)
            ask |= TVIF_IMAGE;
    }
    if ((item.mask & TVIF_SELECTEDIMAGE) != 0) {
        item.selectedImage = own.selectedImage;
        if (own.selectedImage == I_IMAGENONE)
            ask |= TVIF_SELECTEDIMAGE;
    }
    if ((item.mask & TVIF_PARAM) != 0)
        item.lParam = own.lParam;
    if ((item.mask & TVIF_CHILDREN) != 0)
        item.children = own.children;
    // The state comes from RecordOf, so it holds the live selection and expansion bits, filtered
    // by the caller's stateMask.
    if ((item.mask & TVIF_STATE) != 0)
        item.state = own.state & item.stateMask;
    if (ask != 0) {
        NMTVDISPINFO record;
        record.code = TVN_GETDISPINFOW;
        record.item = item;
        record.item.mask = ask;
        record.item.hItem = node;
        record.item.lParam = own.lParam;
        emit DispInfo(record);
        if ((ask & TVIF_TEXT) != 0)
            item.text = record.item.text;
        if ((ask & TVIF_IMAGE) != 0)
            item.image = record.item.image;
        if ((ask & TVIF_SELECTEDIMAGE) != 0)
            item.selectedImage = record.item.selectedImage;
    }
    return true;
}

// Fields are stored only where mask names them. State bits change only inside stateMask, and only
// when TVIF_STATE is set. For example, with a stored state of 0b0110, state 0b0001 and stateMask
// 0b0011, the result is 0b0101.
bool CTkTreeCtrl::SetItem(const TVITEM& item)
{
    if (!IsNode(item.hItem))
        return false;
    CTkTreeItem* const node = item.hItem;
    TVITEM& own = node->Item();
    std::uint32_t announce = 0;
    if ((item.mask & TVIF_IMAGE) != 0) {
        own.image = item.image;
        if (item.image == I_IMAGENONE)
            announce |= TVIF_IMAGE;
    }
    if ((item.mask & TVIF_TEXT) != 0) {
        node->SetText(item.text, item.textCallback);
        if (item.textCallback)
            announce |= TVIF_TEXT;
    }
    if ((item.mask & TVIF_SELECTEDIMAGE) != 0) {
        own.selectedImage = item.selectedImage;
        if (item.selectedImage == I_IMAGENONE)
            announce |= TVIF_SELECTEDIMAGE;
    }
    if ((item.mask & TVIF_PARAM) != 0)
        own.lParam = item.lParam;
    if ((item.mask & TVIF_CHILDREN) != 0)
        own.children = item.children;
    const std::uint32_t stateMask = (item.mask & TVIF_STATE) != 0 ? item.stateMask : 0;
    own.state = (own.state & ~stateMask) | (item.state & stateMask);
    // Callback text and I_IMAGENONE images are announced with TVN_SETDISPINFOW. The handler may
    // delete the node, and the call then ends with true.
    if (announce != 0) {
        NMTVDISPINFO record;
        record.code = TVN_SETDISPINFOW;
        record.item = item;
        record.item.mask = announce;
        record.item.hItem = node;
        emit DispInfo(record);
        if (!IsNode(node))
            return true;
    }
    // Only a node that has a row syncs the view. A selection bit in stateMask selects or deselects
    // the whole row, and an expansion bit goes through Expand, so its notifications are sent and
    // can cancel it.
    const int row = FindRow(node);
    if (row >= 0) {
        if ((stateMask & TVIS_SELECTED) != 0) {
            const QModelIndex index = m_model->index(row, 0);
            selectionModel()->select(index, ((item.state & TVIS_SELECTED) != 0 ? QItemSelectionModel::Select
                                                                                 : QItemSelectionModel::Deselect)
                                                | QItemSelectionModel::Rows);
        }
        m_model->RowChanged(row);
        if ((stateMask & TVIS_EXPANDED) != 0)
            Expand(node, (item.state & TVIS_EXPANDED) != 0 ? TVE_EXPAND : TVE_COLLAPSE);
    }
    // Setting the drop highlight goes through Select, so m_dropTarget follows and any old target
    // is cleared. Clearing the bit only clears the flag. The IsNode check guards against a handler
    // of the Expand notifications having deleted the node.
    if ((stateMask & TVIS_DROPHILITED) != 0 && (item.state & TVIS_DROPHILITED) != 0 && IsNode(node)
        && node != m_dropTarget)
        Select(node, TVGN_DROPHILITE);
    return true;
}

// Columns other than 0 are read straight from the node. Column 0 goes through GetItem, so callback
// text is asked for from the handler. An invalid handle gives an empty string.
QString CTkTreeCtrl::GetItemText(HTREEITEM item, int column)
{
    if (!IsNode(item))
        return {};
    if (column != 0)
        return item->GetText(column);
    TVITEM record;
    record.mask = TVIF_TEXT | TVIF_HANDLE;
    record.hItem = item;
    GetItem(record);
    return record.text;
}

// Columns other than 0 are written as sub-item text. Column 0 goes through SetItem, so a callback
// flag is not set here.
bool CTkTreeCtrl::SetItemText(HTREEITEM item, const QString& text, int column)
{
    if (!IsNode(item))
        return false;
    if (column != 0)
        return SetSubItem(item, column, TKSUB_TEXT, text, 0, nullptr, 0, 0);
    TVITEM record;
    record.mask = TVIF_TEXT | TVIF_HANDLE;
    record.hItem = item;
    record.text = text;
    return SetItem(record);
}

bool CTkTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage, int column)
{
    if (!IsNode(item))
        return false;
    if (column != 0)
        return SetSubItem(item, column, TKSUB_IMAGE, QString(), image, nullptr, 0, 0);
    TVITEM record;
    record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    record.hItem = item;
    record.image = image;
    record.selectedImage = selectedImage;
    return SetItem(record);
}

// An invalid handle gives 0, which looks the same as an item with none of the masked bits set.
std::uint32_t CTkTreeCtrl::GetItemState(HTREEITEM item, std::uint32_t stateMask)
{
    TVITEM record;
    record.mask = TVIF_STATE | TVIF_HANDLE;
    record.hItem = item;
    record.stateMask = stateMask;
    return GetItem(record) ? record.state : 0;
}

bool CTkTreeCtrl::SetItemState(HTREEITEM item, std::uint32_t state, std::uint32_t stateMask)
{
    TVITEM record;
    record.mask = TVIF_STATE | TVIF_HANDLE;
    record.hItem = item;
    record.state = state;
    record.stateMask = stateMask;
    return SetItem(record);
}

// An invalid handle gives 0, which looks the same as stored data of 0.
std::intptr_t CTkTreeCtrl::GetItemData(HTREEITEM item)
{
    TVITEM record;
    record.mask = TVIF_PARAM | TVIF_HANDLE;
    record.hItem = item;
    return GetItem(record) ? record.lParam : 0;
}

bool CTkTreeCtrl::SetItemData(HTREEITEM item, std::intptr_t data)
{
    TVITEM record;
    record.mask = TVIF_PARAM | TVIF_HANDLE;
    record.hItem = item;
    record.lParam = data;
    return SetItem(record);
}

// Only sub-item columns are accepted. Column 0 is refused, and so is any node whose own SetSubItem
// fails.
bool CTkTreeCtrl::SetSubItem(HTREEITEM item, int column, std::uint32_t mask, const QString& text, int image,
                             const QFont* font, COLORREF textColor, COLORREF backColor)
{
    if (!IsNode(item) || column <= 0)
        return false;
    if (!item->SetSubItem(column, mask, text, image, font, textColor, backColor))
        return false;
    RepaintNode(item);
    return true;
}

// Both nodes need rows, in either order. Every row between them is repainted, including the rows
// of nodes shown in between.
bool CTkTreeCtrl::RedrawItems(HTREEITEM first, HTREEITEM last)
{
    const int firstRow = IsNode(first) ? FindRow(first) : -1;
    const int lastRow = IsNode(last) ? FindRow(last) : -1;
    if (firstRow < 0 || lastRow < 0)
        return false;
    for (int row = std::min(firstRow, lastRow); row <= std::max(firstRow, lastRow); ++row)
        m_model->RowChanged(row);
    return true;
}

// The header's sort mark is set before sorting. The root is allowed as the parent, which sorts the
// top-level nodes.
bool CTkTreeCtrl::SortChildren(HTREEITEM parent, int column, bool ascending, PFNTVCOMPARE compare,
                               std::intptr_t lParam)
{
    CTkTreeItem* const node = NodeOrRoot(parent);
    if (node == nullptr)
        return false;
    m_header->SetSortColumn(column, ascending ? 1 : -1);
    WaitCursor wait;
    RedrawLock lock(*this);

    // The rows are taken out and put back in the new order; selection and focus follow their nodes.
    std::vector<CTkTreeItem*> selected;
    // Selection and focus are kept as nodes, because sorting moves rows and row numbers would then
    // point at other nodes.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected.push_back(m_model->GetRowNode(index.row()));
    CTkTreeItem* const focused = currentIndex().isValid() ? m_model->GetRowNode(currentIndex().row()) : nullptr;
    // The children have rows only when the node is expanded and itself has a row, and the root
    // always counts as having a row.
    const bool hadRows = node->IsExpanded() && (node == &m_root || FindRow(node) >= 0);
    if (hadRows)
        node->RemoveRowsOfChildren(*m_model);
    node->SortChildren(column, node != &m_root, ascending, compare, lParam);
    if (hadRows)
        node->UpdateRowsOfChildren(*m_model);

    // Selected nodes that no longer have a row are dropped. Each remaining one is selected across
    // all columns, with at least column 0.
    QItemSelection selection;
    for (const CTkTreeItem* item : selected) {
        const int row = FindRow(item);
        if (row >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, std::max(0, GetColumnCount() - 1)));
    }
    // The current index is moved with NoUpdate so that it does not change the selection.
    // ClearAndSelect then replaces the whole selection in one step.
    if (focused != nullptr && FindRow(focused) >= 0)
        selectionModel()->setCurrentIndex(m_model->index(FindRow(focused), 0), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    return true;
}

// Only the first lock turns updates off, so nested locks cost nothing extra.
void CTkTreeCtrl::LockRedraw()
{
    if (m_redrawLocks++ == 0)
        viewport()->setUpdatesEnabled(false);
}

// An unlock with no lock held is ignored. The last unlock turns updates back on and repaints once.
void CTkTreeCtrl::UnlockRedraw()
{
    if (m_redrawLocks > 0 && --m_redrawLocks == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

// The column must be below the column count, and the node decides whether the mode is accepted.
bool CTkTreeCtrl::SetItemEditMode(HTREEITEM item, int column, int mode)
{
    return IsNode(item) && column < GetColumnCount() && item->SetEditMode(column, mode);
}

int CTkTreeCtrl::GetItemEditMode(HTREEITEM item, int column) const
{
    return IsNode(item) ? item->GetEditMode(column) : TREE_EDIT_NONE;
}

bool CTkTreeCtrl::SetItemValueList(HTREEITEM item, int column, const QStringList& values)
{
    return IsNode(item) && column < GetColumnCount() && item->SetValueList(column, values);
}

QStringList CTkTreeCtrl::GetItemValueList(HTREEITEM item, int column) const
{
    return IsNode(item) ? item->GetValueList(column) : QStringList();
}

// Stopping the timer keeps a pending start from firing after a direct call. Editing needs
// TVS_EDITLABELS and no editor already open. The cell is the one under the last mouse-down point,
// and a press on the expand button never starts an edit.
bool CTkTreeCtrl::EditLabel()
{
    m_editTimer.stop();
    if ((m_treeStyle & TVS_EDITLABELS) == 0 || m_editor != nullptr)
        return false;
    TVHITTESTINFO hit;
    hit.pt = m_lastMouseDown;
    CTkTreeItem* const node = HitTest(hit);
    const int column = header()->logicalIndexAt(m_lastMouseDown.x());
    if (node == nullptr || column < 0 || (hit.flags & TVHT_ONITEMBUTTON) != 0)
        return false;
    const int mode = node->GetEditMode(column);
    if (mode == TREE_EDIT_NONE)
        return false;
    NMTVEDIT record;
    record.code = TVN_BEGINLABELEDITW;
    record.item = node;
    record.column = column;
    record.editMode = mode;
    record.text = GetItemText(node, column);
    qintptr result = 0;
    emit LabelEdit(record, result);
    // A nonzero result from the TVN_BEGINLABELEDITW handler cancels the edit, and so does the
    // handler deleting the node.
    if (result != 0 || !IsNode(node))
        return false;
    const int row = FindRow(node);
    if (row < 0)
        return false;
    // GetEditedCellText, GetEditedCellValues and GetEditedCellRect read these fields, so they are
    // set before edit() opens the editor, and they are undone when the view refuses.
    m_editNode = node;
    m_editColumn = column;
    m_editMode = mode;
    m_editCommitted = false;
    const QModelIndex index = m_model->index(row, column);
    if (!edit(index, QAbstractItemView::AllEditTriggers, nullptr)) {
        m_editNode = nullptr;
        m_editMode = TREE_EDIT_NONE;
        return false;
    }
    // The edit counts as started only when a widget is found for the cell.
    m_editor = indexWidget(index);
    return m_editor != nullptr;
}

// When no node is being edited, or the node has since been deleted, the result is an empty string.
QString CTkTreeCtrl::GetEditedCellText()
{
    return IsNode(m_editNode) ? GetItemText(m_editNode, m_editColumn) : QString();
}

QStringList CTkTreeCtrl::GetEditedCellValues() const
{
    return IsNode(m_editNode) ? m_editNode->GetValueList(m_editColumn) : QStringList();
}

// When no node is being edited, or the node has no row, the result is an empty rectangle.
QRect CTkTreeCtrl::GetEditedCellRect() const
{
    if (!IsNode(m_editNode))
        return QRect();
    const int row = FindRow(m_editNode);
    if (row < 0)
        return QRect();
    // Column 0's editor starts after the indent and the images.
    const CellLayout layout = LayoutCell(m_editNode, row, m_editColumn);
    QRect rect = layout.cell;
    if (m_editColumn == 0)
        rect.setLeft(std::clamp(layout.textArea.left(), layout.cell.left(), layout.cell.right()));
    return rect;
}

// The view's own commitData is not called. The text is only kept here, and closeEditor writes it
// to the node.
void CTkTreeCtrl::commitData(QWidget* editor)
{
    if (editor != m_editor)
        return;
    m_editText = CTkTreeEditDelegate::EditorText(editor);
    m_editCommitted = true;
}

void CTkTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Every editor of this view is the control's own; a second end of the same edit is ignored.
    if (editor == nullptr || editor != m_editor)
        return;
    // The edit state is cleared before the notification, so a closeEditor reached again from a
    // handler returns at once. m_editColumn stays set because the record below uses it.
    m_editor = nullptr;
    CTkTreeItem* const node = m_editNode;
    m_editNode = nullptr;
    m_editMode = TREE_EDIT_NONE;
    if (IsNode(node)) {
        NMTVEDIT record;
        record.code = TVN_ENDLABELEDITW;
        record.item = node;
        record.column = m_editColumn;
        // An editor closed without a commit is reported as cancelled with empty text. A nonzero
        // result, or a node deleted by the handler, leaves the item's text as it was.
        record.cancelled = !m_editCommitted;
        record.text = m_editCommitted ? m_editText : QString();
        qintptr result = 0;
        emit LabelEdit(record, result);
        if (!record.cancelled && result == 0 && IsNode(node))
            SetItemText(node, record.text, record.column);
    }
    m_editCommitted = false;
    // The base class closes the editor in every case, even when the node is gone.
    QTreeView::closeEditor(editor, hint);
}
