// One node of the tree list: its place in the hierarchy, its item record and its cells.
#pragma once

#include "toolkit/CTkTreeSubItem.h"
#include "toolkit/CTkTreeTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QFont;
class CTkTreeRowList;

// A node owns its children (through the sibling list) and its cells; the control owns the hidden root. The node's
// address is its handle. Knows nothing of painting; the rows it shows live in a CTkTreeRowList. UI thread only.
class CTkTreeItem
{
public:
    // The hidden root: no text, image 0, expanded.
    CTkTreeItem();
    // A node with a text, or with a text that the owner supplies on demand (textCallback).
    explicit CTkTreeItem(const QString& text, bool textCallback = false);
    CTkTreeItem(const CTkTreeItem&) = delete;
    CTkTreeItem& operator=(const CTkTreeItem&) = delete;
    // Unlinks the node and deletes its subtree.
    virtual ~CTkTreeItem();

    // Hierarchy. after: nullptr or TVI_LAST appends, TVI_FIRST prepends, else a child of this node to follow.
    void LinkChild(CTkTreeItem* child, CTkTreeItem* after);
    // Takes the node out of its parent's list; returns its former next sibling.
    CTkTreeItem* Unlink();
    void DeleteChildren();
    CTkTreeItem* GetParent() const { return m_parent; }
    CTkTreeItem* GetNextSibling() const { return m_next; }
    CTkTreeItem* GetPrevSibling() const { return m_prev; }
    CTkTreeItem* GetFirstChild() const { return m_firstChild; }
    CTkTreeItem* GetLastChild() const { return m_lastChild; }
    int GetChildCount() const;
    // Walks in display order, ignoring the shown and expanded states.
    CTkTreeItem* GetNextInDisplayOrder() const;
    CTkTreeItem* GetPrevInDisplayOrder() const;
    bool IsDescendantOf(const CTkTreeItem* ancestor) const;

    // States.
    bool IsHidden() const { return (m_flags & kShown) == 0; }
    void SetHidden(bool hidden);
    bool IsDisabled() const { return (m_flags & kDisabled) != 0; }
    void SetDisabled(bool disabled);
    bool IsExpanded() const { return m_expanded; }
    bool IsExpandedOnce() const { return m_expandedOnce; }
    // Marks a node whose last child went: collapsed and never expanded.
    void ResetExpansion();
    // Not hidden, and every ancestor up to the root neither hidden nor collapsed.
    bool IsShownInList() const;
    bool HasCollapsedAncestor() const;
    bool IsLastShownSibling() const;
    // The record's children count is above 0, or a child is not hidden.
    bool HasButton() const;
    // The number of ancestors, the root included.
    int GetLevel() const;

    // The item record; its handle is this node. Texts are the node's own copy; change them with SetText.
    TVITEM& Item() { return m_item; }
    const TVITEM& Item() const { return m_item; }
    // The text is an ordinary string (not absent, not supplied by the owner).
    bool HasOrdinaryText() const { return (m_item.mask & TVIF_TEXT) != 0 && !m_item.textCallback; }
    // A copy of text, or a text that the owner supplies on demand.
    void SetText(const QString& text, bool textCallback);

    // Cells. Column 0 reads the node's own fields; a missing cell has an empty text, no image and no font.
    QString GetText(int column) const;
    int GetImage(int column) const;
    const QFont* GetFont(int column) const;
    bool HasTextColor(int column) const;
    bool HasBackColor(int column) const;
    COLORREF GetTextColor(int column) const;
    COLORREF GetBackColor(int column) const;
    const CTkTreeSubItem* FindSubItem(int column) const;
    int GetSubItemCount() const { return static_cast<int>(m_cells.size()); }
    // false for a column below 1. Creates the cell when missing; mask bits TKSUB_*; a null font clears the font.
    bool SetSubItem(int column, std::uint32_t mask, const QString& text, int image, const QFont* font,
                    COLORREF textColor, COLORREF backColor);
    // The in-place editing of a cell (column 0 included). Setting it creates a missing cell.
    int GetEditMode(int column) const;
    QStringList GetValueList(int column) const;
    bool SetEditMode(int column, int mode);
    bool SetValueList(int column, const QStringList& values);
    // A column was deleted: its cell goes, the cells right of it move one column left. false for a column below 1 or
    // when no cell lies at or right of it.
    bool RemoveSubItemColumn(int column);

    // Rows. Inserts the rows of the shown descendants at row; returns the row after the last one inserted.
    int InsertRowsOfChildren(CTkTreeRowList& rows, int row) const;
    void RemoveRowsOfChildren(CTkTreeRowList& rows) const;
    // Expanded: the shown descendants get rows after this node's row; collapsed: they lose theirs.
    void UpdateRowsOfChildren(CTkTreeRowList& rows) const;
    // TVE_COLLAPSE, TVE_EXPAND, TVE_TOGGLE or TVE_COLLAPSERESET (deletes the children); false for another code.
    // Expanding a node under a collapsed ancestor expands the collapsed ancestors too.
    bool ChangeExpandState(std::uint32_t code, CTkTreeRowList& rows);

    // Stable sort of the children by the compare function (of the item data) or by the column's texts in the user's
    // locale. A node whose text the owner supplies keeps its place in a text sort. Sorts the whole subtree unless
    // onlyThisLevel.
    bool SortChildren(int column, bool onlyThisLevel, bool ascending, PFNTVCOMPARE compare, std::intptr_t lParam);
    // Where a node with this text goes among sorted children: the child to follow, TVI_FIRST or TVI_LAST. An equal
    // text goes before its equals; an empty text goes last ascending and first descending.
    CTkTreeItem* FindSortPosition(const QString& text, bool ascending) const;

private:
    friend class CTkTreeRowList;

    static constexpr std::uint32_t kShown = 0x1;
    static constexpr std::uint32_t kDisabled = 0x2;

    void CollectShownDescendants(std::vector<CTkTreeItem*>& nodes) const;
    void RelinkChildren(const std::vector<CTkTreeItem*>& order);
    CTkTreeSubItem* FindCell(int column);
    void ForgetSortedChildren() const;

    TVITEM m_item;
    std::uint32_t m_flags = kShown;
    bool m_expanded = false;
    bool m_expandedOnce = false;
    CTkTreeItem* m_parent = nullptr;
    CTkTreeItem* m_next = nullptr;
    CTkTreeItem* m_prev = nullptr;
    CTkTreeItem* m_firstChild = nullptr;
    CTkTreeItem* m_lastChild = nullptr;
    std::vector<std::unique_ptr<CTkTreeSubItem>> m_cells;
    int m_editMode = TREE_EDIT_TEXT;
    QStringList m_values;
    mutable int m_rowHint = -1;
    // The children with an ordinary text, in sibling order, for halving in FindSortPosition; kept up to date by the
    // insertion that follows a search, rebuilt after any other change.
    mutable std::vector<CTkTreeItem*> m_sortedChildren;
    mutable bool m_sortedChildrenValid = false;
    mutable int m_lastSortIndex = -1;
};
