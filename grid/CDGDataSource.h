// Interface of the stores that hold a grid's cells.
#pragma once

#include <cstdint>

class CDGCell;
class CDGCtrl;
class QString;
class QWidget;

// Base answers are -1 for the store operations and "allow" for the move and edit hooks, which the control asks
// before its own notifications of the same names. Owned by whoever created it; the control only points to it.
class CDGDataSource
{
public:
    CDGDataSource() = default;
    virtual ~CDGDataSource() = default;
    CDGDataSource(const CDGDataSource&) = delete;
    CDGDataSource& operator=(const CDGDataSource&) = delete;

    virtual int AppendRow() { return -1; }
    virtual int Empty() { return -1; }
    // Merges the stored cell into *cell: 0 found, 1 nothing stored there, -1 not supported.
    virtual int GetCell(int col, std::int32_t row, CDGCell* cell);
    virtual int SetCell(int col, std::int32_t row, CDGCell* cell);
    virtual int OnRowsRequested(std::int32_t rowCount, std::int32_t rowsNeeded, std::int32_t* rowsFound);
    virtual void OnRowChange(std::int32_t oldRow, std::int32_t newRow);
    virtual void OnColumnChange(int oldCol, int newCol);
    virtual int OnCanMove(int oldCol, std::int32_t oldRow, int newCol, std::int32_t newRow);
    virtual int OnEditStart(int col, std::int32_t row, QWidget** editor);
    virtual int OnEditVerify(int col, std::int32_t row, QWidget* editor, unsigned* key);
    virtual int OnEditFinish(int col, std::int32_t row, QWidget* editor, const QString& text, bool cancelled);
    virtual int OnEditContinue(int oldCol, std::int32_t oldRow, int* newCol, std::int32_t* newRow);
    // Moves *col to the nearest column left of it in the row whose cell has text: 0 found, 1 none, -1 unsupported.
    virtual int GetPrevNonBlankColumn(int* col, std::int32_t row);

    void SetControl(CDGCtrl* control) { m_control = control; }
    CDGCtrl* GetControl() const { return m_control; }
    void SetId(int id) { m_id = id; }
    int GetId() const { return m_id; }

private:
    CDGCtrl* m_control = nullptr;
    int m_id = -1;
};
