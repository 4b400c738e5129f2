// app/grids: the resizing grid base, the program's grids on it, their CSV export and printing.
// The base of every grid of the program: its look, columns that follow the window's width, export to a
// ";"-separated file, and the row conventions the program's grids share.
#pragma once

#include "grid/CDGCtrl.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CDGCell;
class QResizeEvent;

// Columns keep filling the cell area as the window changes size, with a hysteresis so that they do not jitter
// while an edge is dragged (a grid whose columns must keep their widths clears the resize flag in its OnSetup).
// Menus go through the shell's menu hook and the export's file dialog and boxes through its other hooks.
// A grid reports to its host by a direct call to the handler the host installs, with the message number and the
// row; the host answers as the constants below say. User-interface thread only.
class CDGResizingCtrl : public CDGCtrl
{
    Q_OBJECT

public:
    // Answers of a host: done, nothing to do, the operator declined, a row without database ID, a database
    // failure. Every negative answer makes the grid undo or keep the row.
    static constexpr long kHostDone = 0;
    static constexpr long kHostNothingToDo = 1;
    static constexpr long kHostAborted = static_cast<std::int32_t>(0x80004004u);
    static constexpr long kHostInvalidRow = static_cast<std::int32_t>(0x80070057u);
    static constexpr long kHostFailed = static_cast<std::int32_t>(0x80004005u);

    // Message numbers of reports: a command for the host (the parameter is the command's number) and the first
    // of the program's own messages (the parameter is the row).
    static constexpr unsigned kMsgCommand = 0x0111;
    static constexpr unsigned kMsgUser = 0x0400;

    // The menu item of the export and the colour of odd data rows.
    static constexpr unsigned kIdExportMenu = 1000;
    static constexpr COLORREF kOddRowColor = DGRgb(247, 249, 255);

    // message, parameter → the host's answer.
    using HostHandler = std::function<long(unsigned message, std::intptr_t parameter)>;

    CDGResizingCtrl();
    ~CDGResizingCtrl() override;

    // The host that receives the grid's reports; without one a report is answered 0.
    void SetHost(HostHandler host);
    long SendToHost(unsigned message, std::intptr_t parameter);

    // The program's look: a bold 14-pixel "Arial" font, cells aligned 33 and headings 32 in that font. Derived
    // grids call it first in their own OnSetup.
    void OnSetup() override;
    // Fits all columns into the cell area, then measures the widths. A grid that has no cell area yet (never laid
    // out, or hidden before it was) keeps its widths and fits them at its next size. A grid whose columns take the
    // widths their texts need fits them its own way.
    virtual void FitColumns();
    // Column-area width := the cell area's width; frame width := the grid's width less that.
    void MeasureWidths();
    // Scales every column by target / sum of the widths, each truncated; nothing when the widths add up to 0.
    void ScaleColumns(int target);
    // Asks for a file (in the folder of the last export) and writes every row the grid shows: the headings as
    // PlainHeading gives them, then the rows; a side heading that only numbers the rows is left out. Reports the
    // outcome in a box.
    void ExportData();
    // A top heading as the user reads it, without the marks the grid draws beside it (a sort mark): what the
    // export writes. The heading cell's text by default.
    virtual QString PlainHeading(int col);

    bool IsResizing() const { return m_resizing; }
    int GetColumnAreaWidth() const { return m_columnAreaWidth; }
    int GetFrameWidth() const { return m_frameWidth; }

protected:
    void SetResizing(bool on) { m_resizing = on; }
    // The side heading holds nothing but row numbers: the export leaves that column out.
    void SetSideHeadingNumbersRows(bool on) { m_sideHeadingNumbersRows = on; }

    // Row conventions of grids with virtual rows. False for a heading row (left as stored) and for a row at or
    // beyond `count` (its text emptied); otherwise the data cells of odd rows get the odd-row colour and true.
    static bool PrepareVirtualRow(int col, std::int32_t row, std::size_t count, CDGCell* cell);
    // The text of a column the grid does not know.
    static QString UnknownColumnText();
    // The export menu: the one item 1000; true, so the menu shows.
    bool StartExportMenu();
    // Runs the export for its item; false for any other id.
    bool RunExportCommand(unsigned id);
    // The width a cell needs for `text` in the heading font.
    int HeadingTextWidth(const QString& text);
    // The width column `col` needs for the texts of its heading and of every row, each in its cell's font and
    // beside a drop-list cell's button.
    int NeededColumnWidth(int col);
    // The columns at `needs` and the room of `area` beyond them shared by `weights`; an area too narrow for the
    // needs scrolls. Then the widths are measured and the grid repainted.
    void FitColumnsByNeed(const std::vector<int>& needs, const std::vector<int>& weights, int area);
    // The side heading of rows headed by a date and time: `width`, or wider where the heading font needs more to
    // show a date and time whole.
    void SetTimeSideHeadingWidth(int width);

    void resizeEvent(QResizeEvent* event) override;
    QAction* ExecPopupMenu(QMenu* menu, const QPoint& screenPoint) override;

private:
    bool m_resizing = true;
    bool m_sideHeadingNumbersRows = false;
    bool m_fitPending = false;
    int m_columnAreaWidth = 0;
    int m_frameWidth = 0;
    HostHandler m_host;
};
