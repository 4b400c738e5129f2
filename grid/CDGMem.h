// The grid's in-memory cell store: rows and columns of linked nodes walked from a moving cursor.
#pragma once

#include "grid/CDGDataSource.h"

#include <memory>

// The first row node ever created is row 0 and the first column node of a row is column 0; every other index is
// reached by walking links from the cursor, so negative (heading) indexes live in nodes before index 0.
// Sequential access costs one step per cell, a jump the distance walked. User-interface thread only.
class CDGMem : public CDGDataSource
{
public:
    CDGMem() = default;
    ~CDGMem() override;

    int AppendRow() override { return 0; }
    int Empty() override;
    int GetCell(int col, std::int32_t row, CDGCell* cell) override;
    int SetCell(int col, std::int32_t row, CDGCell* cell) override;
    int GetPrevNonBlankColumn(int* col, std::int32_t row) override;

private:
    struct ColumnNode {
        ~ColumnNode();
        std::unique_ptr<CDGCell> cell;
        std::unique_ptr<ColumnNode> next;
        ColumnNode* prev = nullptr;
    };
    struct RowNode {
        ~RowNode();
        std::unique_ptr<ColumnNode> firstColumn;    // leftmost node, owns the chain
        ColumnNode* column0 = nullptr;
        std::unique_ptr<RowNode> next;
        RowNode* prev = nullptr;
    };

    // Moves the row cursor towards row; with create, missing nodes are added. False when the list ends first.
    bool MoveToRow(std::int32_t row, bool create);
    bool MoveToColumn(int col, bool create);

    std::unique_ptr<RowNode> m_firstRow;
    RowNode* m_row0 = nullptr;
    std::int32_t m_rowIndex = 0;
    RowNode* m_row = nullptr;
    int m_colIndex = 0;
    ColumnNode* m_col = nullptr;
};
