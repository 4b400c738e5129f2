// The normal cell type: how a cell is drawn, measured and how it reacts to the mouse and the keyboard.
#pragma once

#include "grid/DGTypes.h"

#include <QString>

#include <cstdint>
#include <functional>

class CDGCell;
class CDGCtrl;
class QFont;
class QPainter;
class QSize;

// One object per type, shared by every cell that names its index; it keeps no per-cell state. Registered with the
// control (CDGCtrl::AddCellType), which sets its control and index. User-interface thread only.
class CDGCellType
{
public:
    // Alignment bits of a cell.
    static constexpr short kAlignLeft = 1;
    static constexpr short kAlignRight = 2;
    static constexpr short kAlignCentre = 4;
    static constexpr short kAlignBottom = 16;
    static constexpr short kAlignVCentre = 32;
    // Border style bits.
    static constexpr short kBorderRecessed = 4096;
    static constexpr short kBorderRaised = 8192;
    // Style flag of the normal type: word-wrapped text.
    static constexpr std::int32_t kStyleWordWrap = 2;

    CDGCellType() = default;
    virtual ~CDGCellType() = default;
    CDGCellType(const CDGCellType&) = delete;
    CDGCellType& operator=(const CDGCellType&) = delete;

    // Draws the cell's border into *cell and gives the rectangle left inside it.
    virtual void DrawBorder(QPainter* dc, DGRect* cell, DGRect* inner, CDGCell* c);
    virtual void DrawCellText(QPainter* dc, DGRect* rect, int offset, int col, std::int32_t row, CDGCell* c,
                              int selected, int current);
    virtual void DrawBackground(QPainter* dc, DGRect* rect, COLORREF color, std::int32_t row, int col, CDGCell* c,
                                bool current, bool selected);
    // For an empty cell: the negated distance from the left edge of the cell whose text runs into this one, with
    // that column in *sourceCol and its effective cell in *sourceCell; 0 when no text runs in.
    virtual int GetOverflowSource(QPainter* dc, int col, std::int32_t row, int* sourceCol, CDGCell* sourceCell);
    virtual QString GetTypeName() const;
    virtual int AdjustEditRect(DGRect* editor);
    virtual int OnClicked(int col, std::int32_t row, bool down, DGRect* cell, QPoint* point);
    virtual int OnDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point);
    virtual int OnKeyDown(int col, std::int32_t row, unsigned* key);
    virtual int OnCharacter(int col, std::int32_t row, unsigned* key);
    virtual int OnMouseMove(int col, std::int32_t row, QPoint* point, unsigned keyFlags);
    virtual void Draw(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected, int current);
    // True when the type drew the focus frame itself.
    virtual bool DrawFocusFrame(QPainter* dc, DGRect* rect, int col, std::int32_t row);
    virtual void DrawForPrinter(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c, int selected,
                                int current);
    virtual void DrawScaled(QPainter* dc, DGRect* rect, int col, std::int32_t row, CDGCell* c);
    virtual void OnLeaveCurrent(int col, std::int32_t row, CDGCell* c);
    virtual void OnColumnWidthChanged(int col, std::int32_t row, int* width);
    virtual void OnColumnWidthChanging(int col, std::int32_t row, int* width);
    virtual void OnRowHeightChanged(int col, std::int32_t row, int* height);
    virtual void OnRowHeightChanging(int col, std::int32_t row, int* height);
    // Width and height the cell needs: its text on one line (style flags: its own line breaks) + (6, 2).
    virtual void MeasureCell(QPainter* dc, QSize* size, CDGCell* c);
    virtual bool NotifyControl(std::int32_t typeIndex, int col, std::int32_t row, std::int32_t code,
                               std::intptr_t param);
    // The system colours changed.
    virtual void OnSysColorChange() {}

    // The type's overflow switch for a cell without style flags whose alignment includes left; else false.
    bool CanOverflow(CDGCell* c) const;

    void SetControl(CDGCtrl* control) { m_control = control; }
    CDGCtrl* GetControl() const { return m_control; }
    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    bool IsTextEditable() const { return m_textEditable != 0; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    // Drawing goes to a printer (set by the print job around its drawing).
    void SetPrinting(bool printing) { m_printing = printing; }
    bool IsPrinting() const { return m_printing; }

    // While printing: widens a text cell's rectangle over empty following columns up to the printed column edges
    // until the text fits; answers the new right edge. Set by the print job.
    using PrintExtend = std::function<int(int col, std::int32_t row, const DGRect& rect, const QString& text)>;
    void SetPrintExtend(PrintExtend extend) { m_printExtend = std::move(extend); }

protected:
    // Selected, or current while the current-cell mode asks for highlight colours.
    bool IsHighlighted(int selected, int current) const;
    // The font a cell is drawn with: its own, else the grid's default, else the application font.
    QFont CellFont(CDGCell* c) const;

    int m_textEditable = 1;
    int m_drawLabel = 0;
    int m_canOverflow = 1;
    double m_scale = 1.0;
    CDGCtrl* m_control = nullptr;
    int m_index = 0;
    bool m_printing = false;
    PrintExtend m_printExtend;
};
