// Linked-node cell store with a cursor.
#include "grid/CDGMem.h"

#include "grid/CDGCell.h"

namespace {

// Long chains are freed in a loop: a recursive release would run out of stack.
template <typename Node>
void ReleaseChain(std::unique_ptr<Node>& next)
{
    // Each node's next is moved out before the node dies, so every destructor finds an empty next
    // and the release never nests deeper than one node.
    auto node = std::move(next);
    while (node)
        node = std::move(node->next);
}

// Moves a cursor along a chain of row or column nodes to target; with create, missing nodes are added after the
// last node or before first, the head that owns the chain. False when the chain ends first.
template <typename Node, typename Index>
bool WalkTo(Index target, bool create, Node*& cursor, Index& index, std::unique_ptr<Node>& first)
{
    // For example, from index 2 to target 5 the cursor takes three forward steps; from 0 to -1 it
    // takes one back.
    while (index != target) {
        const bool forward = index < target;
        Node* step = forward ? cursor->next.get() : cursor->prev;
        if (step == nullptr) {
            if (!create)
                return false;
            auto node = std::make_unique<Node>();
            step = node.get();
            if (forward) {
                step->prev = cursor;
                cursor->next = std::move(node);
            } else {
                cursor->prev = step;
                step->next = std::move(first);
                first = std::move(node);
            }
        }
        cursor = step;
        index += forward ? 1 : -1;
    }
    return true;
}

} // namespace

CDGMem::ColumnNode::~ColumnNode()
{
    ReleaseChain(next);
}

CDGMem::RowNode::~RowNode()
{
    ReleaseChain(next);
}

CDGMem::~CDGMem()
{
    Empty();
}

int CDGMem::Empty()
{
    // Resetting the head frees every row, and each row frees its own column chain.
    m_firstRow.reset();
    m_row0 = nullptr;
    m_row = nullptr;
    m_rowIndex = 0;
    m_col = nullptr;
    m_colIndex = 0;
    return 0;
}

bool CDGMem::MoveToRow(std::int32_t row, bool create)
{
    // The first row node ever made is row 0, whatever row was asked for.
    if (m_firstRow == nullptr) {
        if (!create)
            return false;
        m_firstRow = std::make_unique<RowNode>();
        m_row0 = m_firstRow.get();
        m_row = m_row0;
        m_rowIndex = 0;
        m_col = nullptr;
        m_colIndex = 0;
    }
    if (m_row == nullptr) {
        m_row = m_row0;
        m_rowIndex = 0;
        m_col = m_row->column0;
        m_colIndex = 0;
    }
    const std::int32_t start = m_rowIndex;
    // On failure the row cursor stays at the end of the chain it reached, and the column cursor
    // goes to that row's column 0.
    if (!WalkTo(row, create, m_row, m_rowIndex, m_firstRow)) {
        m_col = m_row->column0;
        m_colIndex = 0;
        return false;
    }
    // Staying in the same row keeps the column cursor, so reading a row left to right costs one
    // step per cell.
    if (m_rowIndex != start || m_col == nullptr) {
        m_col = m_row->column0;
        m_colIndex = 0;
    }
    return true;
}

bool CDGMem::MoveToColumn(int col, bool create)
{
    // m_row must be valid here; callers only come after a successful MoveToRow.
    if (m_row->column0 == nullptr) {
        if (!create)
            return false;
        m_row->firstColumn = std::make_unique<ColumnNode>();
        m_row->column0 = m_row->firstColumn.get();
        m_col = m_row->column0;
        m_colIndex = 0;
    }
    return WalkTo(col, create, m_col, m_colIndex, m_row->firstColumn);
}

int CDGMem::GetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!MoveToRow(row, false) || !MoveToColumn(col, false))
        return 1;
    // A node that exists only as a link on the way to another column has no cell, so it reads as
    // never set.
    if (m_col->cell == nullptr)
        return 1;
    cell->MergeFrom(*m_col->cell);
    return 0;
}

int CDGMem::SetCell(int col, std::int32_t row, CDGCell* cell)
{
    // With create, both moves always succeed and fill any gap with empty nodes; for example,
    // setting column 3 in a new row makes columns 0 to 3.
    MoveToRow(row, true);
    MoveToColumn(col, true);
    if (m_col->cell == nullptr)
        m_col->cell = std::make_unique<CDGCell>();
    cell->CopyTo(*m_col->cell);
    return 0;
}

int CDGMem::GetPrevNonBlankColumn(int* col, std::int32_t row)
{
    if (!MoveToRow(row, false) || m_row->column0 == nullptr)
        return 1;
    if (!MoveToColumn(*col, false)) {
        // Past the row's end: go on from its last column.
        while (m_colIndex > *col && m_col->prev != nullptr) {
            m_col = m_col->prev;
            --m_colIndex;
        }
        while (m_colIndex < *col && m_col->next != nullptr) {
            m_col = m_col->next.get();
            ++m_colIndex;
        }
    }
    // The walk skips the starting column and any cell with no text or empty text, and it stops at
    // column 0, so heading columns are never returned. For example, from column 5 with text in
    // columns 2 and 4, it returns 4.
    while (m_colIndex >= 0) {
        if (m_colIndex != *col && m_col->cell != nullptr && m_col->cell->IsPropertySet(CDGCell::kText)) {
            const QString* text = m_col->cell->GetText();
            if (text != nullptr && !text->isEmpty()) {
                *col = m_colIndex;
                return 0;
            }
        }
        if (m_col->prev == nullptr)
            break;
        m_col = m_col->prev;
        --m_colIndex;
    }
    return 1;
}
