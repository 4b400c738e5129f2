// The rows of a tree list: the nodes that are shown, in display order.
#include "toolkit/CTkTreeRowList.h"

#include "toolkit/CTkTreeItem.h"

#include <algorithm>

// Keeps the shown nodes as a flat vector of pointers and reports each change through the Begin/End
// hooks, which are called before and after the vector is changed so a derived model can announce
// it. Each node caches its row in m_rowHint. InsertRows sets it, and every removal sets it back to
// -1. FindRow tries the hint first and falls back to a linear search.
CTkTreeItem* CTkTreeRowList::GetRowNode(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)];
}

int CTkTreeRowList::FindRow(const CTkTreeItem* node) const
{
    // A node remembers the row it was given; rows inserted or removed above it since make that a hint only.
    if (node == nullptr || node->m_rowHint < 0)
        return -1;
    const int hint = node->m_rowHint;
    if (hint < GetRowCount() && m_rows[static_cast<std::size_t>(hint)] == node)
        return hint;
    // A stale hint falls back to a full search, which also repairs the hint. For example, a node
    // given row 5 that then gets two rows inserted above it is found at 7 and remembers 7.
    const auto it = std::find(m_rows.begin(), m_rows.end(), node);
    if (it == m_rows.end()) {
        node->m_rowHint = -1;
        return -1;
    }
    node->m_rowHint = static_cast<int>(it - m_rows.begin());
    return node->m_rowHint;
}

void CTkTreeRowList::InsertRows(int row, const std::vector<CTkTreeItem*>& nodes)
{
    if (nodes.empty())
        return;
    // Clamping: with 4 rows, row -3 inserts at the top and row 9 appends at 4.
    row = std::clamp(row, 0, GetRowCount());
    BeginInsertRows(row, row + static_cast<int>(nodes.size()) - 1);
    m_rows.insert(m_rows.begin() + row, nodes.begin(), nodes.end());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->m_rowHint = row + static_cast<int>(i);
    EndInsertRows();
}

void CTkTreeRowList::RemoveRows(int row, int count)
{
    // A span that is empty or not wholly inside the list changes nothing and calls no hook.
    if (row < 0 || count <= 0 || row + count > GetRowCount())
        return;
    BeginRemoveRows(row, row + count - 1);
    const auto first = m_rows.begin() + row;
    for (auto it = first; it != first + count; ++it)
        (*it)->m_rowHint = -1;
    m_rows.erase(first, first + count);
    EndRemoveRows();
}

void CTkTreeRowList::RemoveAllRows()
{
    BeginRemoveAllRows();
    for (CTkTreeItem* node : m_rows)
        node->m_rowHint = -1;
    m_rows.clear();
    EndRemoveAllRows();
}
