// The tree list control: a tree whose nodes have a cell in every column, shown as the rows of an item view.
#pragma once

#include "toolkit/CTkItemTip.h"
#include "toolkit/CTkTreeHeader.h"
#include "toolkit/CTkTreeItem.h"
#include "toolkit/CTkTreeTypes.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class CTkTreeRowModel;

// A tree-view style interface (node handles, TVI_* handles, item records, notifications as signals) over a flat
// item view whose rows are the shown nodes. The control owns the nodes; image lists are borrowed and must outlive
// their use. Only shown nodes have rows. UI thread only.
class CTkTreeCtrl : public QTreeView
{
    Q_OBJECT

public:
    explicit CTkTreeCtrl(QWidget* parent = nullptr);
    ~CTkTreeCtrl() override;

    // Gives the control its first column (empty heading, as wide as the view); true at once when done before.
    bool Init();

    // Tree style (TVS_*) and extended style (TREE_EX_*): the bits in add are set, then those in remove cleared.
    std::uint32_t GetTreeStyle() const { return m_treeStyle; }
    bool ModifyTreeStyle(std::uint32_t remove, std::uint32_t add);
    std::uint32_t GetExTreeStyle() const { return m_exTreeStyle; }
    bool ModifyExTreeStyle(std::uint32_t remove, std::uint32_t add);

    // Columns. InsertColumn returns the new column's index (-1 for a negative index); width -1 keeps the default.
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    // Column 0 deletes every node and every column; another column deletes its cells from every node.
    bool DeleteColumn(int column);
    int GetColumnCount() const;
    // Replaces the column's heading; false for a missing column.
    bool SetColumnHeading(int column, const QString& heading);
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    // type 0: the nodes' images, type 2: the state images. Returns the previous list; nullptr for another type.
    const QList<QPixmap>* SetImageList(const QList<QPixmap>* images, int type);
    const QList<QPixmap>* GetImageList(int type) const;

    // Nodes. parent nullptr or TVI_ROOT: top level; after TVI_FIRST, TVI_LAST (or nullptr), a sibling or TVI_SORT.
    // nullptr for a parent of TVI_FIRST, TVI_LAST or TVI_SORT.
    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const TVINSERTSTRUCT& insert);
    // Deletes the node and its subtree (one TVN_DELETEITEMW, for the node), or everything for TVI_ROOT (one
    // TVN_DELETEITEMW naming TVI_ROOT). A handler may delete nodes itself.
    bool DeleteItem(HTREEITEM item);
    // TVN_ITEMEXPANDINGW (a non-zero result cancels, false), the change, TVN_ITEMEXPANDEDW.
    virtual bool Expand(HTREEITEM item, std::uint32_t code);
    bool HideItem(HTREEITEM item, bool hide);
    // Expands the collapsed ancestors and scrolls the row into view; false when the node gets no row.
    bool EnsureVisible(HTREEITEM item);
    HTREEITEM GetNextItem(HTREEITEM item, std::uint32_t code) const;
    HTREEITEM GetFirstSelectedItem() const { return GetNextItem(TVI_ROOT, TVGN_FIRSTSELECTED); }
    // TVGN_CARET: selects the node's row (alone unless multi-select; nullptr clears); TVGN_DROPHILITE: the drop
    // target. false for another code or a node without row.
    bool Select(HTREEITEM item, std::uint32_t code);
    bool SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    // item.hItem names the node; parts held by the owner are asked for with TVN_GETDISPINFOW.
    bool GetItem(TVITEM& item);
    bool SetItem(const TVITEM& item);
    QString GetItemText(HTREEITEM item, int column = 0);
    bool SetItemText(HTREEITEM item, const QString& text, int column = 0);
    bool SetItemImage(HTREEITEM item, int image, int selectedImage, int column = 0);
    std::uint32_t GetItemState(HTREEITEM item, std::uint32_t stateMask);
    bool SetItemState(HTREEITEM item, std::uint32_t state, std::uint32_t stateMask);
    std::intptr_t GetItemData(HTREEITEM item);
    bool SetItemData(HTREEITEM item, std::intptr_t data);
    // false for a missing node or a column below 1.
    bool SetSubItem(HTREEITEM item, int column, std::uint32_t mask, const QString& text, int image,
                    const QFont* font, COLORREF textColor, COLORREF backColor);
    // false unless both nodes have rows.
    bool RedrawItems(HTREEITEM first, HTREEITEM last);
    // Viewport coordinates; the label (textOnly) or the whole row. false without a row.
    bool GetItemRect(HTREEITEM item, QRect& rect, bool textOnly) const;
    // The part of a node's column 0: 0 button, 1 image, 2 state image, 3 label. false without a row.
    bool GetItemPartRect(int part, HTREEITEM item, QRect& rect) const;
    HTREEITEM HitTest(TVHITTESTINFO& info) const;
    // Sorts the parent's children (the whole tree for nullptr or TVI_ROOT) by the compare function or the column's
    // texts; the header shows the column and direction. Selection and focus stay with their nodes.
    virtual bool SortChildren(HTREEITEM parent, int column, bool ascending, PFNTVCOMPARE compare = nullptr,
                              std::intptr_t lParam = 0);
    // The number of nodes.
    int GetCount() const { return static_cast<int>(m_liveNodes.size()); }
    // Nested; the view repaints when the last lock goes.
    void LockRedraw();
    void UnlockRedraw();

    // Pixels left of a node's column-0 content: 15 per level.
    int GetIndent(const CTkTreeItem* node) const;
    int GetRowHeight() const;
    // The column becomes as wide as its widest content (6 on an empty tree); false for a missing column.
    bool AutoSizeColumn(int column);
    int GetColumnMaxWidth(int column);
    // With TREE_EX_FITCOLUMNS: the columns end within the view, the last one fills it; then ColumnsFitted.
    void FitColumns();
    // Fills the item-tip record for its point.
    virtual void OnNeedItemTip(ItemTipRecord& record);
    // How long typed characters add to one search.
    void SetTypeAheadResetMs(int ms) { m_typeAheadTimer.setInterval(ms); }
    CTkTreeHeader* GetHeader() const { return m_header; }

    // In-place editing (with TVS_EDITLABELS). A cell's editor: TREE_EDIT_TEXT, _LIST, _DATE or _NONE; its value
    // list holds the list editor's entries or the date editor's earliest and latest dates.
    bool SetItemEditMode(HTREEITEM item, int column, int mode);
    int GetItemEditMode(HTREEITEM item, int column) const;
    bool SetItemValueList(HTREEITEM item, int column, const QStringList& values);
    QStringList GetItemValueList(HTREEITEM item, int column) const;
    // Edits the cell under the last mouse-down point with the editor of its mode, after TVN_BEGINLABELEDITW (a
    // non-zero result refuses). false without label editing, without a cell there, for mode TREE_EDIT_NONE or when
    // refused. Enter and focus loss end the edit keeping the text, Escape cancels; TVN_ENDLABELEDITW tells the end,
    // and the text is stored unless the edit was cancelled or the result is non-zero.
    bool EditLabel();
    // The open editor, nullptr when none.
    QWidget* GetEditControl() const { return m_editor; }
    // The cell being edited, for the editors.
    int GetEditedCellMode() const { return m_editMode; }
    QString GetEditedCellText();
    QStringList GetEditedCellValues() const;
    QRect GetEditedCellRect() const;
    CTkItemTip* GetItemTip() const { return m_itemTip.get(); }

signals:
    // TVN_ITEMEXPANDINGW (set result non-zero to cancel), TVN_ITEMEXPANDEDW, TVN_DELETEITEMW. Direct connections.
    void Notify(NMTREEVIEW& record, qintptr& result);
    // TVN_GETDISPINFOW (fill the parts named by record.item.mask), TVN_SETDISPINFOW.
    void DispInfo(NMTVDISPINFO& record);
    void ColumnsFitted();
    // The record of an item tip as the control filled it; a listener may change it. Direct connections.
    void NeedItemTip(ItemTipRecord& record);
    // TVN_BEGINLABELEDITW (set result non-zero to refuse) and TVN_ENDLABELEDITW (non-zero keeps the old text).
    // Direct connections.
    void LabelEdit(NMTVEDIT& record, qintptr& result);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Where the parts of one cell lie, in viewport coordinates.
    struct CellLayout
    {
        QRect cell;
        QRect connector;
        QRect button;
        QRect stateImage;
        QRect image;
        int imageIndex = I_IMAGENONE;
        int stateImageIndex = -1;
        QRect textArea;
        QRect label;
        QString text;
        QString shownText;
        QFont font;
        int format = LVCFMT_LEFT;
    };

    class RedrawLock;

    bool IsNode(HTREEITEM item) const;
    CTkTreeItem* NodeOrRoot(HTREEITEM item);
    TVITEM RecordOf(CTkTreeItem* node) const;
    void ForgetSubtree(CTkTreeItem* node);
    CTkTreeItem* PrevShownNode(const CTkTreeItem* node) const;
    void InsertNodeRow(CTkTreeItem* node);
    void RepaintNode(const CTkTreeItem* node);
    int FindRow(const CTkTreeItem* node) const;
    bool IsRowSelected(int row) const;
    int RowAt(int y) const;
    QRect RowRect(int row) const;
    int RowsWidth() const;
    int MeasureRowHeight() const;
    QString DisplayText(CTkTreeItem* node, int column) const;
    CellLayout LayoutCell(CTkTreeItem* node, int row, int column) const;
    void DrawIndent(QPainter& painter, const CTkTreeItem* node, const CellLayout& layout) const;
    void DrawCell(QPainter& painter, CTkTreeItem* node, int row, int column, bool highlighted) const;
    void TypeAhead(const QString& text);
    void ApplyExStyle();

    CTkTreeRowModel* m_model;
    CTkTreeHeader* m_header;
    std::unique_ptr<CTkItemTip> m_itemTip;
    CTkTreeItem m_root;
    std::unordered_set<const CTkTreeItem*> m_liveNodes;
    // Nodes whose deletion is being announced: a handler deleting one of them again does nothing.
    std::vector<const CTkTreeItem*> m_nodesBeingDeleted;
    std::uint32_t m_treeStyle = 0;
    std::uint32_t m_exTreeStyle = TREE_EX_HEADER | TREE_EX_MULTISELECT | TREE_EX_ITEMTIPS;
    CTkTreeItem* m_dropTarget = nullptr;
    COLORREF m_hGridColor = 0;
    COLORREF m_vGridColor = 0;
    const QList<QPixmap>* m_images = nullptr;
    const QList<QPixmap>* m_stateImages = nullptr;
    int m_redrawLocks = 0;
    QTimer m_typeAheadTimer;
    QString m_typeAhead;
    bool m_initialised = false;
    // In-place editing: where the mouse last went down, the cell being edited and its editor.
    QPoint m_lastMouseDown{-1, -1};
    QTimer m_editTimer;
    CTkTreeItem* m_editNode = nullptr;
    int m_editColumn = -1;
    int m_editMode = TREE_EDIT_NONE;
    QPointer<QWidget> m_editor;
    QString m_editText;
    bool m_editCommitted = false;
};
