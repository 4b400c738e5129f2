// The drop-list cell type: a text cell with a button that opens a list of choices under the cell.
#pragma once

#include "grid/CDGCellType.h"

#include <QPointer>
#include <QStringList>

class CDGLstBox;

// Built into the control at index 1. The choices are the lines of the cell's label, each ended by "\n". Keeps the
// open cell of its one list: -1, -1 when none is open, -2, -2 right after the list closed by losing the focus (so
// the click that took the focus does not reopen it). User-interface thread only.
class CDGDropListType : public CDGCellType
{
public:
    // Notification codes.
    static constexpr std::int32_t kCodeOpening = 100;
    static constexpr std::int32_t kCodeChoosing = 101;
    static constexpr std::int32_t kCodeChosenIndex = 102;
    static constexpr std::int32_t kCodeChosen = 103;

    CDGDropListType();
    ~CDGDropListType() override;

    QString GetTypeName() const override;
    int AdjustEditRect(DGRect* editor) override;
    int OnClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point) override;
    int OnDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point) override;
    int OnKeyDown(int col, std::int32_t row, unsigned* key) override;
    int OnCharacter(int col, std::int32_t row, unsigned* key) override;
    int OnMouseMove(int col, std::int32_t row, QPoint* point, unsigned keyFlags) override;
    void Draw(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected, int current) override;
    void DrawForPrinter(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected,
                        int current) override;
    void OnLeaveCurrent(int col, std::int32_t row, CDGCell* c) override;
    void MeasureCell(QPainter* dc, QSize* size, CDGCell* c) override;

    // Opens the list for the control's current cell unless one is open or code 100 refuses.
    void OpenList();
    // Hides and destroys the list window; the open cell becomes -1, -1.
    void CloseList();
    // The choices of a label: every line that a newline ends.
    static QStringList SplitChoices(const QString& label);

    CDGLstBox* GetListBox() const;
    int GetOpenColumn() const { return m_openCol; }
    std::int32_t GetOpenRow() const { return m_openRow; }
    int GetButtonWidth() const { return m_buttonWidth; }

private:
    friend class CDGLstBox;
    void DrawButton(QPainter* dc, const DGRect& cell, int col, std::int32_t row);

    int m_buttonWidth;
    int m_buttonPressed = 0;
    DGRect m_buttonRect;
    int m_openCol = -1;
    std::int32_t m_openRow = -1;
    QPointer<CDGLstBox> m_listBox;
};
