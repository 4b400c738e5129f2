// The grid control: a window of rows and columns with headings, scroll bars, cell types and in-place editing.
#pragma once

#include "grid/CDGCell.h"
#include "grid/CDGPtrList.h"
#include "grid/DGTypes.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CDGCellType;
class CDGCheckBoxType;
class CDGCnrBtn;
class CDGDataSource;
class CDGDropListType;
class CDGEdit;
class CDGGrid;
class CDGGridInfo;
class CDGHScroll;
class CDGSideHdg;
class CDGTopHdg;
class CDGVScroll;
class QFont;
class QAction;
class QMenu;
class QPagedPaintDevice;
class CDGPrintJob;
class QPainter;

// The attributes of a font as AddFont takes them.
struct DGLogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    QString faceName;
    bool operator==(const DGLogFont&) const = default;
};

// The base of every table of the program: derived grids configure it in OnSetup and customise it through the
// virtual notifications. Operations return 0 for success, 1 for a bad argument or an index out of range and 2
// where a notification refused; negative columns and rows address the side and top headings (column -1 with row
// -1 is the corner). Owns its child windows, grid state, built-in cell types, editor and fonts; cell types added
// with AddCellType stay the caller's. User-interface thread only.
class CDGCtrl : public QWidget
{
    Q_OBJECT

public:
    // Section codes of notifications.
    static constexpr int kSectionCellArea = 1;
    static constexpr int kSectionTopHeading = 2;
    static constexpr int kSectionSideHeading = 3;
    static constexpr int kSectionCornerButton = 4;
    static constexpr int kSectionHScroll = 5;
    static constexpr int kSectionVScroll = 6;
    // Window ids, kept as object names of the child windows.
    static constexpr int kIdCellArea = 1;
    static constexpr int kIdTopHeading = 2;
    static constexpr int kIdSideHeading = 3;
    static constexpr int kIdCornerButton = 4;
    static constexpr int kIdVScroll = 6;
    static constexpr int kIdHScroll = 7;
    static constexpr int kIdEditor = 123;

    CDGCtrl();
    ~CDGCtrl() override;

    // Creation: a child of parent at rect, object name id; sends OnSetup, OnSetupExtra, OnSheetSetup(0), then
    // lays out. True when created.
    bool CreateGrid(const DGRect& rect, QWidget* parent, unsigned id);
    // Takes the place of the dialog's child whose object name is id (in its layout when it has one); the dialog's
    // font becomes the default font and its bold form the headings' font. 0 when there is no such child, else 1.
    int AttachGrid(QWidget* dialog, unsigned id);

    int EnableUpdate(bool on);
    void RepaintComponents();
    int RedrawAll();
    int RedrawRow(std::int32_t row);
    int RedrawRange(int startCol, std::int32_t startRow, int endCol, std::int32_t endRow);
    int RedrawCell(int col, std::int32_t row);

    // Rows, columns and headings.
    std::int32_t GetRowCount() const;
    int GetColumnCount() const;
    int SetRowCount(std::int32_t rows, bool redraw = true);
    int SetColumnCount(int cols, bool redraw = true);
    int AppendRow();
    int GetColumnWidth(int col, int* width) const;
    int GetColumnWidth(int col) const;
    int SetColumnWidth(int col, int width);
    int GetRowHeight(std::int32_t row) const;
    int GetRowHeight(std::int32_t row, int* height) const;
    int SetRowHeight(std::int32_t row, int height);
    int SetDefaultRowHeight(int height);
    int SetUniformRowHeight(bool on);
    int SetTopHeadingRowCount(int rows);
    int SetTopHeadingRowHeight(int row, int height);
    int SetSideHeadingColumnWidth(int col, int width);
    int SetTopHeadingHeight(int height);
    int GetTopHeadingHeight() const;
    int SetSideHeadingWidth(int width);
    int GetSideHeadingWidth() const;
    int GetVScrollWidth() const;
    int GetHScrollHeight() const;
    void LayoutChildren();

    // Cell types, fonts and switches.
    int AddCellType(CDGCellType* type);
    CDGCellType* GetCellTypeByIndex(int index);
    CDGCellType* GetCellTypeAt(int col, std::int32_t row);
    // The index of a font with exactly these attributes, made when there is none; -1 on failure. A positive
    // height is the character cell's (ascent plus descent, whole pixels, the largest size not taller), a negative
    // one the character's (the em); heights are held at 1024 pixels.
    int AddFont(int height, int width, int escapement, int orientation, int weight, std::uint8_t italic,
                std::uint8_t underline, std::uint8_t strikeOut, std::uint8_t charSet, std::uint8_t outPrecision,
                std::uint8_t clipPrecision, std::uint8_t quality, std::uint8_t pitchAndFamily,
                const QString& faceName);
    int AddFont(const DGLogFont& logFont);
    QFont* GetFont(int index) const;
    // The attributes the font of an index was made from; null for none.
    const DGLogFont* GetLogFont(int index) const;
    int SetDefaultFont(int index);
    int EnableMenu(bool on);
    int SetCurrentCellMode(int mode);
    int SetRowHighlight(bool on, bool fullWidth);
    int SetMultiSelect(bool on);
    int SetVScrollMode(int mode);
    int SetHScrollMode(int mode);

    // Cells.
    int GetCell(int col, std::int32_t row, CDGCell* cell);
    int GetEffectiveCell(int col, std::int32_t row, CDGCell* cell);
    int SetCell(int col, std::int32_t row, CDGCell* cell);
    int SetColumnDefault(int col, CDGCell* cell);
    int GetColumnDefault(int col, CDGCell* cell) const;
    int SetGridDefault(CDGCell* cell);
    int GetGridDefault(CDGCell* cell) const;
    int SetHeadingDefault(CDGCell* cell);
    int GetHeadingDefault(CDGCell* cell) const;
    // The effective cell's text, valid until the next call; null when the cell has no text.
    const QString* GetCellText(int col, std::int32_t row);
    int CopyCellText(int col, std::int32_t row, QString* text);
    int SetCellText(int col, std::int32_t row, const QString& text);
    int SetCellAlignment(int col, std::int32_t row, short flags);

    // Current cell and view.
    int GetCurrentColumn() const;
    std::int32_t GetCurrentRow() const;
    int GetLeftColumn() const;
    std::int32_t GetTopRow() const;
    int GetRightColumn() const;
    std::int32_t GetBottomRow() const;
    int GotoRow(std::int32_t row);
    int GotoCol(int col);
    int GotoCell(int col, std::int32_t row);
    int SetTopRow(std::int32_t row);
    int SetLeftCol(int col);
    int MoveTopRow(int how);
    int MoveLeftCol(int how);
    int MoveCurrentRow(int how);
    int MoveCurrentCol(int how);
    // Asks the data source and OnRowsRequested for rows up to row when it lies past the count.
    void RequestRows(std::int32_t row);

    // Geometry. 0 and the cell under a point of the cell area; 1 when the point is outside it or on no cell.
    int GetCellFromPoint(int x, int y, int* col, std::int32_t* row, DGRect* cell = nullptr);
    // A cell's rectangle in its window: the cell area, or the side (col < 0) or top (row < 0) heading. 0.
    int GetCellRect(int col, std::int32_t row, DGRect* rect);
    // A block of the cell area, clipped to 10 pixels beyond the cell area on each side. 0.
    int GetRangeRect(int startCol, std::int32_t startRow, int endCol, std::int32_t endRow, DGRect* rect);
    // Left edge of a column / top edge of a row in the cell area, relative to the view, clamped to [-lo, hi].
    long long ColumnX(int col, long long lo, long long hi) const;
    long long RowY(std::int32_t row, long long lo, long long hi) const;

    // Editing. 0 started; 1 refused, not editable or already editing; 2 the cell did not become current. A key
    // above 0 is typed into the editor once it shows.
    int StartEdit(int col, std::int32_t row, unsigned key);
    // Called by the in-place editor as it closes: 1 done, 0 the text was refused and the editor stays open.
    int EditFinished(const QString& text, bool cancelled, bool continueEditing, int newCol, std::int32_t newRow);
    bool IsEditing() const { return m_editing != 0; }
    int GetEditColumn() const { return m_editCol; }
    std::int32_t GetEditRow() const { return m_editRow; }
    CDGCell* GetEditCell() { return &m_editCell; }
    QWidget* GetActiveEditor() const { return m_activeEditor; }
    QWidget* GetEditorParent() const { return m_editorParent; }

    // Popup menu. Items carry their id as QAction data; an empty text or id -1 is a separator.
    int EmptyMenu();
    int AddMenuItem(int id, const QString& text);
    // 0 shown, 1 menu not enabled, 2 refused by OnMenuStart, 3 the menu could not be shown.
    int ShowPopupMenu(int col, std::int32_t row, const QPoint& screenPoint, int section);
    QMenu* GetMenu() const { return m_menu.get(); }
    // A chosen menu command: ids of 1000 or more reach OnMenuCommand with the menu's cell and section.
    void OnCommand(unsigned id);

    // Tells the cell types of a column's (row's) visible cells a new width (height): while it changes, or once
    // it changed. They may change it.
    void TellColumnWidth(int col, int* width, bool changing);
    void TellRowHeight(std::int32_t row, int* height, bool changing);

    // Printing: options of the print job (1, 2 headings on every page; 3-6 margins in mm; 10 frame lines), the
    // split of a block into pages (their number) and one page (1 when there is no such page).
    int PrintSetOption(int option, std::int32_t value);
    int PrintInit(QPagedPaintDevice* printer, int startCol, std::int32_t startRow, int endCol, std::int32_t endRow);
    int PrintPage(QPainter* painter, int page);
    CDGPrintJob* GetPrintJob() const { return m_printJob.get(); }

    CDGGridInfo* GetGridInfo() const { return m_gridInfo.get(); }
    CDGGrid* GetCellArea() const { return m_grid; }
    CDGTopHdg* GetTopHeading() const { return m_topHdg; }
    CDGSideHdg* GetSideHeading() const { return m_sideHdg; }
    CDGCnrBtn* GetCornerButton() const { return m_cnrBtn; }
    CDGVScroll* GetVScrollBar() const { return m_vScroll; }
    CDGHScroll* GetHScrollBar() const { return m_hScroll; }
    CDGEdit* GetEditor() const { return m_edit; }

    // Notifications, in slot order; the base answers are those a grid without overrides gives.
    virtual void OnSetFocus(int section);
    virtual int StretchColumnsToWidth(int startCol, int endCol);
    virtual int FitColumnsToContent(int startCol, int endCol, int rowsToScan, int flags);
    virtual void OnSetup();
    virtual void OnSetupExtra();
    virtual void OnSheetSetup(int sheet);
    virtual bool OnCanMove(int oldCol, std::int32_t oldRow, int newCol, std::int32_t newRow);
    virtual bool OnCanMoveView(int oldLeftCol, std::int32_t oldTopRow, int newLeftCol, std::int32_t newTopRow);
    virtual void OnRowsRequested(std::int32_t rowCount, std::int32_t rowsNeeded, std::int32_t rowsFound);
    virtual bool OnCanSizeColumn(int col);
    virtual void OnColumnSizing(int col, int* width);
    virtual void OnColumnSized(int col, int* width);
    virtual bool OnCanSizeRow(std::int32_t row);
    virtual void OnRowSizing(std::int32_t row, int* height);
    virtual void OnRowSized(std::int32_t row, int* height);
    virtual bool OnCanSizeTopHeading();
    virtual bool OnCanSizeSideHeading();
    virtual int OnTopHeadingSizing(int* height);
    virtual int OnSideHeadingSizing(int* width);
    virtual int OnTopHeadingSized(int* height);
    virtual int OnSideHeadingSized(int* width);
    virtual void OnColumnChange(int oldCol, int newCol);
    virtual void OnRowChange(std::int32_t oldRow, std::int32_t newRow);
    virtual void OnCellChange(int oldCol, int newCol, std::int32_t oldRow, std::int32_t newRow);
    virtual void OnLeftColumnChange(int oldCol, int newCol);
    virtual void OnTopRowChange(std::int32_t oldRow, std::int32_t newRow);
    virtual void OnViewMoved(int section, std::int32_t oldPos, std::int32_t newPos);
    virtual void OnCellClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point, int processed);
    virtual void OnCellRightClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point,
                                    int processed);
    virtual void OnCellDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point, int processed);
    virtual void OnMouseMove(int col, std::int32_t row, QPoint* point, unsigned keyFlags, int processed);
    virtual void OnTopHeadingClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point,
                                     int processed);
    virtual void OnTopHeadingRightClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point,
                                          int processed);
    virtual void OnTopHeadingDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point, int processed);
    virtual void OnSideHeadingClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point,
                                      int processed);
    virtual void OnSideHeadingRightClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point,
                                           int processed);
    virtual void OnSideHeadingDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point, int processed);
    virtual void OnCornerButtonClicked(bool down, DGRect* cell, QPoint* point, int processed);
    virtual void OnCornerButtonRightClicked(bool down, DGRect* cell, QPoint* point, int processed);
    virtual void OnCornerButtonDoubleClicked(DGRect* cell, QPoint* point, int processed);
    virtual void OnKeyDown(unsigned* key, int processed);
    virtual void OnKeyUp(unsigned* key, int processed);
    virtual void OnCharacter(unsigned* ch, int processed);
    virtual void OnGetCell(int col, std::int32_t row, CDGCell* cell);
    virtual void OnSetCell(int col, std::int32_t row, CDGCell* cell);
    virtual bool OnCellTypeNotify(std::int32_t typeId, int col, std::int32_t row, std::int32_t msg,
                                  std::intptr_t param);
    virtual bool OnEditStart(int col, std::int32_t row, QWidget** editor);
    virtual bool OnEditVerify(int col, std::int32_t row, QWidget* editor, unsigned* key);
    virtual bool OnEditFinish(int col, std::int32_t row, QWidget* editor, const QString& text, bool cancelled);
    virtual bool OnEditContinue(int oldCol, std::int32_t oldRow, int* newCol, std::int32_t* newRow);
    virtual void OnMenuCommand(int col, std::int32_t row, int section, unsigned id);
    virtual bool OnMenuStart(int col, std::int32_t row, int section);
    virtual int OnGetHelpContext(int col, std::int32_t row, int section);
    virtual int OnSortEvaluate(CDGCell* a, CDGCell* b, int flags);
    virtual void OnBeforePaint(QPainter* dc, QPainter* bufferDc, int section);
    virtual void OnLayoutChildren(DGRect* cellArea, DGRect* topHeading, DGRect* sideHeading, DGRect* cornerButton,
                                  DGRect* vScroll, DGRect* hScroll);
    virtual COLORREF OnGetDefaultBackColor(int section);
    virtual void OnDrawFocusRect(QPainter* dc, DGRect* rect);
    virtual void OnKillFocus(int section, QWidget* newWnd);
    virtual void OnKillFocusSection(int section);

protected:
    // Shows the menu at a screen point and returns the chosen action (null: none). Tests answer it here.
    virtual QAction* ExecPopupMenu(QMenu* menu, const QPoint& screenPoint);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateChildWindows();
    void FinishCreation();
    // Sets heading line -1..-count (a heading row or column) of a heading; 1 for a line out of range, 2 for a size
    // out of range.
    int SetHeadingLineSize(std::vector<int>& sizes, int count, int line, int size, int& headingSize,
                           QWidget* heading);
    // Sets a heading's whole size, rescaling its lines to it; 1 for a size out of range.
    int SetHeadingSize(int& headingSize, std::vector<int>& sizes, int size);
    // Largest top row / left column that still fills the view; clamps the view to it.
    void ComputeMaxTopRow();
    void ComputeMaxLeftCol();
    // First column and row not wholly shown, from the left column and top row.
    void ComputeRightAndBottom();
    void BringTargetRowIntoView();
    void BringTargetColIntoView();
    void ApplyMove();
    int RowPixelHeight(std::int32_t row) const;

    std::unique_ptr<CDGGridInfo> m_gridInfo;
    std::unique_ptr<CDGCellType> m_normalType;
    std::unique_ptr<CDGDropListType> m_dropListType;
    std::unique_ptr<CDGCheckBoxType> m_checkBoxType;
    CDGPtrList m_cellTypes;
    struct FontEntry {
        DGLogFont logFont;
        std::unique_ptr<QFont> font;
    };
    std::vector<FontEntry> m_fonts;
    CDGPtrList m_fontList;
    CDGCell m_scratchCell;
    CDGCell m_editCell;
    int m_updateEnabled = 1;
    int m_layoutDepth = 0;

    int m_editing = 0;
    int m_editCol = -1;
    std::int32_t m_editRow = -1;
    QWidget* m_activeEditor = nullptr;
    QWidget* m_editorParent = nullptr;
    int m_menuCol = -1;
    std::int32_t m_menuRow = -1;
    int m_menuSection = 0;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<CDGPrintJob> m_printJob;

    // Child windows; Qt children of this control, deleted before the grid state in the destructor.
    CDGGrid* m_grid = nullptr;
    CDGTopHdg* m_topHdg = nullptr;
    CDGSideHdg* m_sideHdg = nullptr;
    CDGCnrBtn* m_cnrBtn = nullptr;
    CDGVScroll* m_vScroll = nullptr;
    CDGHScroll* m_hScroll = nullptr;
    CDGEdit* m_edit = nullptr;
};
