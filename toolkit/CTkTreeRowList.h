// The rows of a tree list: the nodes that are shown, in display order.
#pragma once

#include <vector>

class CTkTreeItem;

// A plain list of node pointers; the nodes stay owned by their parents. A derived class hears of every change through
// the protected hooks (the control's item model turns them into row insertions and removals). UI thread only.
class CTkTreeRowList
{
public:
    CTkTreeRowList() = default;
    CTkTreeRowList(const CTkTreeRowList&) = delete;
    CTkTreeRowList& operator=(const CTkTreeRowList&) = delete;
    virtual ~CTkTreeRowList() = default;

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // nullptr outside 0 .. row count - 1.
    CTkTreeItem* GetRowNode(int row) const;
    // -1 for a node without a row.
    int FindRow(const CTkTreeItem* node) const;

    // Inserts the nodes as consecutive rows starting at row (clamped to the list).
    void InsertRows(int row, const std::vector<CTkTreeItem*>& nodes);
    void RemoveRows(int row, int count);
    void RemoveAllRows();
    // A row's content changed (repaint).
    virtual void RowChanged(int /*row*/) {}

protected:
    virtual void BeginInsertRows(int /*first*/, int /*last*/) {}
    virtual void EndInsertRows() {}
    virtual void BeginRemoveRows(int /*first*/, int /*last*/) {}
    virtual void EndRemoveRows() {}
    virtual void BeginRemoveAllRows() {}
    virtual void EndRemoveAllRows() {}

private:
    std::vector<CTkTreeItem*> m_rows;
};
