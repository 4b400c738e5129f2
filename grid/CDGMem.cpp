// Linked-node cell store with a cursor.
#include "grid/CDGMem.h"

#include "grid/CDGCell.h"

// Long chains are freed in a loop: a recursive release would run out of stack.
CDGMem::ColumnNode::~ColumnNode()
{
    auto node = std::move(next);
    while (node)
        node = std::move(node->next);
}

CDGMem::RowNode::~RowNode()
{
    auto node = std::move(next);
    while (node)
        node = std::move(node->next);
}

CDGMem::~CDGMem()
{
    Empty();
}

int CDGMem::Empty()
{
    m_firstRow.reset();
    m_row0 = nullptr;
    m_row = nullptr;
    m_rowIndex = 0;
    m_col = nullptr;
    m_colIndex = 0;
    return 0;
}

CDGMem::RowNode* CDGMem::AppendRowNode(RowNode* after)
{
    auto node = std::make_unique<RowNode>();
    RowNode* raw = node.get();
    raw->prev = after;
    after->next = std::move(node);
    return raw;
}

CDGMem::RowNode* CDGMem::PrependRowNode(RowNode* before)
{
    auto node = std::make_unique<RowNode>();
    RowNode* raw = node.get();
    before->prev = raw;
    raw->next = std::move(m_firstRow);
    m_firstRow = std::move(node);
    return raw;
}

CDGMem::ColumnNode* CDGMem::AppendColumnNode(ColumnNode* after)
{
    auto node = std::make_unique<ColumnNode>();
    ColumnNode* raw = node.get();
    raw->prev = after;
    after->next = std::move(node);
    return raw;
}

CDGMem::ColumnNode* CDGMem::PrependColumnNode(ColumnNode* before)
{
    auto node = std::make_unique<ColumnNode>();
    ColumnNode* raw = node.get();
    before->prev = raw;
    raw->next = std::move(m_row->firstColumn);
    m_row->firstColumn = std::move(node);
    return raw;
}

bool CDGMem::MoveToRow(std::int32_t row, bool create)
{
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
    while (m_rowIndex != row) {
        RowNode* step = m_rowIndex < row ? m_row->next.get() : m_row->prev;
        if (step == nullptr) {
            if (!create) {
                m_col = m_row->column0;
                m_colIndex = 0;
                return false;
            }
            step = m_rowIndex < row ? AppendRowNode(m_row) : PrependRowNode(m_row);
        }
        m_row = step;
        m_rowIndex += m_rowIndex < row ? 1 : -1;
    }
    if (m_rowIndex != start || m_col == nullptr) {
        m_col = m_row->column0;
        m_colIndex = 0;
    }
    return true;
}

bool CDGMem::MoveToColumn(int col, bool create)
{
    if (m_row->column0 == nullptr) {
        if (!create)
            return false;
        m_row->firstColumn = std::make_unique<ColumnNode>();
        m_row->column0 = m_row->firstColumn.get();
        m_col = m_row->column0;
        m_colIndex = 0;
    }
    while (m_colIndex != col) {
        ColumnNode* step = m_colIndex < col ? m_col->next.get() : m_col->prev;
        if (step == nullptr) {
            if (!create)
                return false;
            step = m_colIndex < col ? AppendColumnNode(m_col) : PrependColumnNode(m_col);
        }
        m_col = step;
        m_colIndex += m_colIndex < col ? 1 : -1;
    }
    return true;
}

int CDGMem::GetCell(int col, std::int32_t row, CDGCell* cell)
{
    if (!MoveToRow(row, false) || !MoveToColumn(col, false))
        return 1;
    if (m_col->cell == nullptr)
        return 1;
    cell->MergeFrom(*m_col->cell);
    return 0;
}

int CDGMem::SetCell(int col, std::int32_t row, CDGCell* cell)
{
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
