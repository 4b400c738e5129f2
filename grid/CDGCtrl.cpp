// Grid control core: creation, layout, rows, columns, headings, fonts, cells and the notification defaults.
#include "grid/CDGCtrl.h"

#include "grid/CDGCellType.h"
#include "grid/CDGCheckBoxType.h"
#include "grid/CDGCnrBtn.h"
#include "grid/CDGDataSource.h"
#include "grid/CDGDropListType.h"
#include "grid/CDGEdit.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGHScroll.h"
#include "grid/CDGMem.h"
#include "grid/CDGPrintJob.h"
#include "grid/CDGSideHdg.h"
#include "grid/CDGTopHdg.h"
#include "grid/CDGVScroll.h"

#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// SetColumnCount refuses any count above this.
constexpr int kMaxColumns = 32000;
// Setting more rows than this switches the grid to one shared row height, which drops the per-row
// height array.
constexpr std::int32_t kUniformAbove = 64000;
// Heading sizes and heading line sizes above this are refused.
constexpr int kMaxHeadingSize = 1024;
// SetTopHeadingRowCount accepts 1 to this many heading rows.
constexpr int kMaxHeadingRows = 64;
// AddFont clears a face name of this many characters or more, so the font falls back to the
// default family.
constexpr int kFaceNameLimit = 32;
// Font heights in pixels are held at this size.
constexpr int kMaxFontHeight = 1024;

// Ascent plus descent, in whole pixels, of the font at that pixel size.
int CellHeightAt(QFont& font, int pixels)
{
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

// The largest pixel size (em height) whose character cell is not taller than `cellHeight`; at least 1.
int PixelSizeForCellHeight(QFont font, int cellHeight)
{
    // Cell height grows in proportion to the em: start from the proportional guess, then step to the exact size.
    const int cellAtHeight = CellHeightAt(font, cellHeight);
    // The guess scales linearly. For example, if a font at 20 pixels has a 24-pixel cell, the
    // guess for a 20-pixel cell is 20 * 20 / 24 = 16. The loops then step down while the cell is
    // too tall, and up while the next size still fits. They stop at 1 and at cellHeight. The 1024
    // limit on cellHeight keeps the product well inside int.
    int pixels = cellAtHeight > 0 ? std::max(1, cellHeight * cellHeight / cellAtHeight) : cellHeight;
    while (pixels > 1 && CellHeightAt(font, pixels) > cellHeight)
        --pixels;
    while (pixels < cellHeight && CellHeightAt(font, pixels + 1) <= cellHeight)
        ++pixels;
    return pixels;
}

// A positive height is the character cell's height (ascent plus descent), a negative one the character's height
// (the em, Qt's pixel size); 0 keeps the default size.
QFont MakeFont(const DGLogFont& lf)
{
    // Only the face, weight, italic, underline, strike-out and height reach the QFont. The width,
    // escapement, character set and other DGLogFont fields take no part.
    QFont font;
    if (!lf.faceName.isEmpty())
        font.setFamily(lf.faceName);
    if (lf.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight, 1, 1000)));
    font.setItalic(lf.italic != 0);
    font.setUnderline(lf.underline != 0);
    font.setStrikeOut(lf.strikeOut != 0);
    // Both kinds of height are capped at kMaxFontHeight. The negative height is negated in long
    // long, so the most negative int cannot overflow.
    if (lf.height > 0)
        font.setPixelSize(PixelSizeForCellHeight(font, std::min(lf.height, kMaxFontHeight)));
    else if (lf.height < 0)
        font.setPixelSize(static_cast<int>(std::min(-static_cast<long long>(lf.height), 0LL + kMaxFontHeight)));
    return font;
}

// The height is always stored as a negative em size, so MakeFont rebuilds the same pixel size. A
// font sized in points gets its pixel size from QFontInfo.
DGLogFont LogFontOf(const QFont& font)
{
    DGLogFont lf;
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    lf.height = -pixels;
    lf.weight = font.weight();
    lf.italic = font.italic() ? 1 : 0;
    lf.underline = font.underline() ? 1 : 0;
    lf.strikeOut = font.strikeOut() ? 1 : 0;
    lf.faceName = font.family();
    return lf;
}

// Scales sizes so that they add up to total at the same proportions; a zero sum keeps the sizes.
void RescaleSizes(std::vector<int>& sizes, int total)
{
    // For example, sizes {10, 30} scaled to 80 become {20, 60}. Each size is rounded on its own,
    // so {1, 1, 1} scaled to 10 become {3, 3, 3}, which sums to 9.
    long long sum = 0;
    for (int size : sizes)
        sum += size;
    if (sum == 0)
        return;
    for (int& size : sizes)
        size = static_cast<int>(static_cast<double>(total) / static_cast<double>(sum) * size + 0.5);
}

// The largest first line from which lines up to count-1 fit in space, at most count-1; 0 when all fit.
template <typename Size>
std::int32_t LastFirstLine(std::int32_t count, long long space, Size size)
{
    for (std::int32_t i = count - 1; i >= 0; --i) {
        space -= size(i);
        if (space < 0)
            return std::min(i + 1, count - 1);
    }
    return 0;
}

// The first line from first on whose end passes space; count when all end within it.
template <typename Size>
std::int32_t FirstLinePast(std::int32_t first, std::int32_t count, long long space, Size size)
{
    long long end = 0;
    for (std::int32_t i = first; i < count; ++i) {
        end += size(i);
        if (end > space)
            return i;
    }
    return count;
}

} // namespace

// The grid info is created first because the print job is handed its pointer. The three built-in
// types are registered in the order normal, drop list, check box.
CDGCtrl::CDGCtrl()
    : m_gridInfo(std::make_unique<CDGGridInfo>()),
      m_normalType(std::make_unique<CDGCellType>()),
      m_dropListType(std::make_unique<CDGDropListType>()),
      m_checkBoxType(std::make_unique<CDGCheckBoxType>()),
      m_menu(std::make_unique<QMenu>()),
      m_printJob(std::make_unique<CDGPrintJob>(this, m_gridInfo.get()))
{
    m_gridInfo->m_memDataSource->SetControl(this);
    AddCellType(m_normalType.get());
    AddCellType(m_dropListType.get());
    AddCellType(m_checkBoxType.get());

    // Both scroll bars take their thickness from the widget style.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_gridInfo->m_vScrollWidth = extent;
    m_gridInfo->m_hScrollHeight = extent;

    m_grid = new CDGGrid(this, m_gridInfo.get());
    m_topHdg = new CDGTopHdg(this, m_gridInfo.get());
    m_sideHdg = new CDGSideHdg(this, m_gridInfo.get());
    m_cnrBtn = new CDGCnrBtn(this, m_gridInfo.get());
    m_vScroll = new CDGVScroll(this, m_gridInfo.get());
    m_hScroll = new CDGHScroll(this, m_gridInfo.get());
    // The default editor is a child of the cell area, not of the control.
    m_edit = new CDGEdit(this, m_grid);
    m_grid->setObjectName(QString::number(kIdCellArea));
    m_topHdg->setObjectName(QString::number(kIdTopHeading));
    m_sideHdg->setObjectName(QString::number(kIdSideHeading));
    m_cnrBtn->setObjectName(QString::number(kIdCornerButton));
    m_vScroll->setObjectName(QString::number(kIdVScroll));
    m_hScroll->setObjectName(QString::number(kIdHScroll));
    m_edit->setObjectName(QString::number(kIdEditor));
    // Every child stays hidden until CreateChildWindows shows the six sections. The editor stays
    // hidden even then.
    for (QWidget* child : {static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_topHdg),
                           static_cast<QWidget*>(m_sideHdg), static_cast<QWidget*>(m_cnrBtn),
                           static_cast<QWidget*>(m_vScroll), static_cast<QWidget*>(m_hScroll),
                           static_cast<QWidget*>(m_edit)})
        child->hide();
    m_gridInfo->m_defaultEditor = m_edit;

    m_grid->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the control passes to the cell area, which is where key input is handled.
    setFocusProxy(m_grid);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The explicit deletes run before the unique_ptr members are destroyed, whereas QWidget's own
// child deletion would run after them. The editor goes first because it is a child of m_grid, and
// deleting the grid first would leave m_edit pointing at freed memory.
CDGCtrl::~CDGCtrl()
{
    // The child windows read the grid state: they go first.
    delete m_edit;
    delete m_grid;
    delete m_topHdg;
    delete m_sideHdg;
    delete m_cnrBtn;
    delete m_vScroll;
    delete m_hScroll;
}

// ---- creation and redrawing

void CDGCtrl::CreateChildWindows()
{
    // The children start with empty geometry. Their real places are set by LayoutChildren once
    // painting is enabled.
    for (QWidget* child : {static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_topHdg),
                           static_cast<QWidget*>(m_sideHdg), static_cast<QWidget*>(m_cnrBtn),
                           static_cast<QWidget*>(m_vScroll), static_cast<QWidget*>(m_hScroll)}) {
        child->setGeometry(QRect());
        child->show();
    }
    m_edit->hide();
}

// Painting must be on before the layout, because LayoutChildren moves the child windows only when
// painting is enabled.
void CDGCtrl::FinishCreation()
{
    m_gridInfo->m_paintEnabled = 1;
    LayoutChildren();
}

// The setup hooks run before FinishCreation enables painting. Width and height changes they make
// therefore skip the cell-type notifications and repainting, and are laid out once at the end.
// This path always answers true.
bool CDGCtrl::CreateGrid(const DGRect& rect, QWidget* parent, unsigned id)
{
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect.ToQRect());
    CreateChildWindows();
    show();
    OnSetup();
    OnSetupExtra();
    OnSheetSetup(0);
    FinishCreation();
    return true;
}

// Takes the place of the dialog's child whose object name is the id, inheriting its parent,
// geometry and layout slot. Answers 0 for a null dialog, a missing child, or a control that
// already holds that name.
int CDGCtrl::AttachGrid(QWidget* dialog, unsigned id)
{
    if (dialog == nullptr)
        return 0;
    QWidget* placeholder = dialog->findChild<QWidget*>(QString::number(id));
    if (placeholder == nullptr || placeholder == this)
        return 0;
    QWidget* host = placeholder->parentWidget();
    setParent(host);
    setGeometry(placeholder->geometry());
    if (host != nullptr && host->layout() != nullptr)
        delete host->layout()->replaceWidget(placeholder, this, Qt::FindChildrenRecursively);
    placeholder->hide();
    // Clearing the placeholder's name means that a later search for the id finds this control
    // instead of it.
    placeholder->setObjectName(QString());
    setObjectName(QString::number(id));

    // The dialog's font for the cells, its bold form (weight + 200) for the headings.
    DGLogFont lf = LogFontOf(dialog->font());
    SetDefaultFont(AddFont(lf));
    // A weight of 400, for example, becomes 600 for the headings.
    lf.weight += 200;
    const int headingFont = AddFont(lf);
    CDGCell heading;
    GetHeadingDefault(&heading);
    heading.SetFont(GetFont(headingFont));
    SetHeadingDefault(&heading);

    CreateChildWindows();
    if (dialog->layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    if (!dialog->isHidden() || placeholder->isVisibleTo(dialog))
        show();
    else
        setVisible(true);
    // Unlike CreateGrid, this path does not call OnSetupExtra.
    OnSetup();
    OnSheetSetup(0);
    FinishCreation();
    return 1;
}

// Only RepaintComponents reads this switch. Single-cell, row and range redraws still go through
// while it is off.
int CDGCtrl::EnableUpdate(bool on)
{
    m_updateEnabled = on ? 1 : 0;
    return 0;
}

void CDGCtrl::RepaintComponents()
{
    if (!m_updateEnabled)
        return;
    m_grid->Repaint();
    m_cnrBtn->update();
    m_vScroll->Update();
    m_hScroll->Update();
    m_topHdg->update();
    m_sideHdg->update();
}

int CDGCtrl::RedrawAll()
{
    RepaintComponents();
    return 0;
}

int CDGCtrl::RedrawRow(std::int32_t row)
{
    m_grid->RedrawRow(row);
    return 0;
}

int CDGCtrl::RedrawRange(int startCol, std::int32_t startRow, int endCol, std::int32_t endRow)
{
    m_grid->RedrawRange(startCol, startRow, endCol, endRow);
    return 0;
}

// A negative column redraws the whole side heading, and a negative row the whole top heading. The
// corner (-1, -1) falls to the side heading because the column is tested first.
int CDGCtrl::RedrawCell(int col, std::int32_t row)
{
    if (col < 0)
        m_sideHdg->update();
    else if (row < 0)
        m_topHdg->update();
    else
        m_grid->RedrawCell(col, row);
    return 0;
}

// ---- rows, columns and headings

std::int32_t CDGCtrl::GetRowCount() const
{
    return m_gridInfo->m_rowCount;
}

int CDGCtrl::GetColumnCount() const
{
    return m_gridInfo->m_columnCount;
}

// A negative count answers 1 and changes nothing. For example, 70000 rows with per-row heights
// first switches to one shared height.
int CDGCtrl::SetRowCount(std::int32_t rows, bool redraw)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (rows < 0)
        return 1;
    // The update switch is read before ApplyMove and GotoRow run, so the final redraw follows the
    // caller's setting.
    const int updateWas = m_updateEnabled;
    if (rows > kUniformAbove && !gi.m_uniformRowHeight)
        SetUniformRowHeight(true);
    gi.m_rowCount = rows;
    // The height array keeps its capacity, so appending rows one at a time is amortised constant.
    if (!gi.m_uniformRowHeight)
        gi.m_rowHeights.resize(static_cast<std::size_t>(rows), gi.m_defaultRowHeight);

    const std::int32_t topBefore = gi.m_topRow;
    ComputeMaxTopRow();
    if (gi.m_topRow != topBefore) {
        // A layout run by the maximum-top-row computation must not swallow the notification.
        gi.m_previousTopRow = topBefore;
        ApplyMove();
    }

    // With 0 rows the current row becomes -1, meaning no current row.
    if (gi.m_currentRow >= rows) {
        gi.m_currentRow = rows - 1;
        gi.m_previousCurrentRow = rows - 1;
        gi.m_targetRow = rows - 1;
    }
    if (gi.m_targetRow >= rows)
        gi.m_targetRow = rows - 1;
    // The first rows added to a grid with no current row make row 0 current.
    if (gi.m_currentRow == -1 && rows > 0)
        GotoRow(0);
    if (updateWas && redraw)
        RedrawAll();
    return 0;
}

// The unsigned cast refuses negative counts and counts above kMaxColumns in one test.
int CDGCtrl::SetColumnCount(int cols, bool redraw)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (static_cast<unsigned>(cols) > static_cast<unsigned>(kMaxColumns))
        return 1;
    const int updateWas = m_updateEnabled;
    const int oldCount = gi.m_columnCount;
    // Existing columns keep their settings. Each new column takes the default width and data
    // source, its own copy of the grid default cell, and reads source column c.
    gi.m_columns.resize(static_cast<std::size_t>(cols));
    for (int c = oldCount; c < cols; ++c) {
        CDGColumnInfo& column = gi.m_columns[static_cast<std::size_t>(c)];
        column.width = gi.m_defaultColumnWidth;
        column.dataSource = gi.m_defaultDataSource;
        column.defaultCell = std::make_unique<CDGCell>();
        column.defaultCell->CopyFrom(*gi.m_gridDefault);
        column.dataSourceColumn = c;
    }
    gi.m_columnCount = cols;

    ComputeMaxLeftCol();
    if (gi.m_currentCol >= cols) {
        gi.m_currentCol = cols - 1;
        gi.m_targetCol = cols - 1;
    }
    if (gi.m_currentCol == -1 && cols > 0)
        GotoCol(0);
    if (updateWas && redraw)
        RedrawAll();
    return 0;
}

// The data source answers 0 when the row was added. Only then does the grid's row count grow. Any
// other answer is passed back unchanged.
int CDGCtrl::AppendRow()
{
    const int answer = m_gridInfo->m_defaultDataSource->AppendRow();
    if (answer == 0)
        SetRowCount(m_gridInfo->m_rowCount + 1, true);
    return answer;
}

// Side heading columns are numbered -1 to -count and stored at index -col - 1, so -1 reads index
// 0. Any other column answers 1 and leaves *width untouched.
int CDGCtrl::GetColumnWidth(int col, int* width) const
{
    const CDGGridInfo& gi = *m_gridInfo;
    if (col >= 0 && col < gi.m_columnCount) {
        *width = gi.m_columns[static_cast<std::size_t>(col)].width;
        return 0;
    }
    if (col < 0 && -col <= gi.m_sideHeadingColumnCount) {
        *width = gi.m_sideHeadingColumnWidths[static_cast<std::size_t>(-col - 1)];
        return 0;
    }
    return 1;
}

int CDGCtrl::GetColumnWidth(int col) const
{
    return m_gridInfo->ColumnWidth(col);
}

// Only the rows in view are asked, from the top row to the bottom row clamped to the last row.
// Each row's type may change the width through the pointer, and later rows see that change.
void CDGCtrl::TellColumnWidth(int col, int* width, bool changing)
{
    const CDGGridInfo& gi = *m_gridInfo;
    const std::int32_t last = std::min(gi.m_bottomRow, gi.m_rowCount - 1);
    CDGCell cell;
    for (std::int32_t row = gi.m_topRow; row <= last; ++row) {
        GetEffectiveCell(col, row, &cell);
        CDGCellType* type = GetCellTypeByIndex(cell.GetCellType());
        if (changing)
            type->OnColumnWidthChanging(col, row, width);
        else
            type->OnColumnWidthChanged(col, row, width);
    }
}

void CDGCtrl::TellRowHeight(std::int32_t row, int* height, bool changing)
{
    const CDGGridInfo& gi = *m_gridInfo;
    const int last = std::min(gi.m_rightCol, gi.m_columnCount - 1);
    CDGCell cell;
    for (int col = gi.m_leftCol; col <= last; ++col) {
        GetEffectiveCell(col, row, &cell);
        CDGCellType* type = GetCellTypeByIndex(cell.GetCellType());
        if (changing)
            type->OnRowHeightChanging(col, row, height);
        else
            type->OnRowHeightChanged(col, row, height);
    }
}

// The cell types and the OnColumnSized hook may change the width before it is stored, but they are
// only asked while the control is visible and painting.
int CDGCtrl::SetColumnWidth(int col, int width)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (col < 0 && -col <= gi.m_sideHeadingColumnCount)
        return SetSideHeadingColumnWidth(col, width);
    if (col < 0 || col >= gi.m_columnCount)
        return 1;
    if (isVisible() && gi.m_paintEnabled) {
        TellColumnWidth(col, &width, false);
        OnColumnSized(col, &width);
    }
    gi.m_columns[static_cast<std::size_t>(col)].width = width;
    if (gi.m_paintEnabled) {
        ComputeMaxLeftCol();
        RepaintComponents();
    }
    return 0;
}

int CDGCtrl::GetRowHeight(std::int32_t row) const
{
    return m_gridInfo->RowHeight(row);
}

int CDGCtrl::GetRowHeight(std::int32_t row, int* height) const
{
    const CDGGridInfo& gi = *m_gridInfo;
    if (row >= 0 && row < gi.m_rowCount) {
        *height = gi.RowHeight(row);
        return 0;
    }
    if (row < 0 && -row <= gi.m_topHeadingRowCount) {
        *height = gi.m_topHeadingRowHeights[static_cast<std::size_t>(-row - 1)];
        return 0;
    }
    return 1;
}

// With one shared row height, setting any row's height changes the height of every row.
int CDGCtrl::SetRowHeight(std::int32_t row, int height)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (row < 0 && -row <= gi.m_topHeadingRowCount)
        return SetTopHeadingRowHeight(static_cast<int>(row), height);
    if (row < 0 || row >= gi.m_rowCount)
        return 1;
    if (isVisible() && gi.m_paintEnabled) {
        TellRowHeight(row, &height, false);
        OnRowSized(row, &height);
    }
    if (gi.m_uniformRowHeight)
        gi.m_defaultRowHeight = height;
    else
        gi.m_rowHeights[static_cast<std::size_t>(row)] = height;
    if (gi.m_paintEnabled) {
        ComputeMaxTopRow();
        RepaintComponents();
    }
    return 0;
}

// Refuses heights below 1 or above 1024. Rows already stored per row keep their heights.
int CDGCtrl::SetDefaultRowHeight(int height)
{
    if (height < 1 || height > 1024)
        return 1;
    m_gridInfo->m_defaultRowHeight = height;
    return 0;
}

// Turning the shared height on frees the per-row array. Turning it off rebuilds the array from the
// default height, so every row starts equal.
int CDGCtrl::SetUniformRowHeight(bool on)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (on) {
        gi.m_rowHeights.clear();
        gi.m_rowHeights.shrink_to_fit();
        gi.m_uniformRowHeight = 1;
        return 0;
    }
    if (gi.m_uniformRowHeight && gi.m_rowCount > 0 && gi.m_rowHeights.empty())
        gi.m_rowHeights.assign(static_cast<std::size_t>(gi.m_rowCount), gi.m_defaultRowHeight);
    gi.m_uniformRowHeight = 0;
    return 0;
}

// New heading rows take the default row height. The heading's overall height is not changed here.
int CDGCtrl::SetTopHeadingRowCount(int rows)
{
    if (rows < 1 || rows > kMaxHeadingRows)
        return 1;
    m_gridInfo->m_topHeadingRowHeights.resize(static_cast<std::size_t>(rows), m_gridInfo->m_defaultRowHeight);
    m_gridInfo->m_topHeadingRowCount = rows;
    return 0;
}

// The line must be between -1 and -count, else the answer is 1. Sizes above the limit, and
// negative sizes through the unsigned cast, answer 2. When there is a single line, the whole
// heading takes its size. With more lines, the heading keeps its size.
int CDGCtrl::SetHeadingLineSize(std::vector<int>& sizes, int count, int line, int size, int& headingSize,
                                QWidget* heading)
{
    if (line >= 0 || -line > count)
        return 1;
    if (static_cast<unsigned>(size) > static_cast<unsigned>(kMaxHeadingSize))
        return 2;
    int& stored = sizes[static_cast<std::size_t>(-line - 1)];
    // A single heading line is the whole heading.
    if (stored != size && count <= 1) {
        headingSize = size;
        if (m_gridInfo->m_paintEnabled)
            LayoutChildren();
    }
    stored = size;
    heading->update();
    return 0;
}

// The lines are rescaled to the new total. For example, a heading of two 10-pixel lines set to 30
// becomes two lines of 15. The layout runs even when painting is off.
int CDGCtrl::SetHeadingSize(int& headingSize, std::vector<int>& sizes, int size)
{
    if (static_cast<unsigned>(size) > static_cast<unsigned>(kMaxHeadingSize))
        return 1;
    headingSize = size;
    RescaleSizes(sizes, size);
    LayoutChildren();
    return 0;
}

int CDGCtrl::SetTopHeadingRowHeight(int row, int height)
{
    CDGGridInfo& gi = *m_gridInfo;
    return SetHeadingLineSize(gi.m_topHeadingRowHeights, gi.m_topHeadingRowCount, row, height,
                              gi.m_topHeadingHeight, m_topHdg);
}

int CDGCtrl::SetSideHeadingColumnWidth(int col, int width)
{
    CDGGridInfo& gi = *m_gridInfo;
    return SetHeadingLineSize(gi.m_sideHeadingColumnWidths, gi.m_sideHeadingColumnCount, col, width,
                              gi.m_sideHeadingWidth, m_sideHdg);
}

int CDGCtrl::SetTopHeadingHeight(int height)
{
    return SetHeadingSize(m_gridInfo->m_topHeadingHeight, m_gridInfo->m_topHeadingRowHeights, height);
}

int CDGCtrl::GetTopHeadingHeight() const
{
    return m_gridInfo->m_topHeadingHeight;
}

int CDGCtrl::SetSideHeadingWidth(int width)
{
    return SetHeadingSize(m_gridInfo->m_sideHeadingWidth, m_gridInfo->m_sideHeadingColumnWidths, width);
}

int CDGCtrl::GetSideHeadingWidth() const
{
    return m_gridInfo->m_sideHeadingWidth;
}

int CDGCtrl::GetVScrollWidth() const
{
    return m_gridInfo->m_vScrollWidth;
}

int CDGCtrl::GetHScrollHeight() const
{
    return m_gridInfo->m_hScrollHeight;
}

// The depth guard lets one nested call through. The outer call runs at depth 0, the re-layout from
// ComputeMaxTopRow runs at depth 1, and anything deeper returns.
void CDGCtrl::LayoutChildren()
{
    CDGGridInfo& gi = *m_gridInfo;
    // The maximum-top-row computation lays out again when the vertical bar comes or goes; once is enough.
    if (m_layoutDepth > 1)
        return;
    ++m_layoutDepth;
    const int w = width();
    const int h = height();
    const int sw = gi.m_sideHeadingWidth;
    const int th = gi.m_topHeadingHeight;
    int vw = gi.m_vScrollWidth;
    int hh = gi.m_hScrollHeight;
    long long a = w - sw;
    long long b = h - th;

    long long colSum = 0;
    // The sums stop once they pass the free space, since only whether the content overflows
    // matters.
    for (int c = 0; c < gi.m_columnCount && colSum <= a; ++c)
        colSum += gi.m_columns[static_cast<std::size_t>(c)].width;
    long long rowSum = 0;
    if (gi.m_uniformRowHeight) {
        rowSum = static_cast<long long>(gi.m_rowCount) * gi.m_defaultRowHeight;
    } else {
        for (std::int32_t r = 0; r < gi.m_rowCount && rowSum <= b; ++r)
            rowSum += gi.m_rowHeights[static_cast<std::size_t>(r)];
    }
    // A horizontal bar, needed when the columns exceed the full width, takes height from the rows.
    // The vertical bar is tested against that height, and it in turn takes width from the columns.
    // A bar whose content then fits gets a size of 0.
    if (colSum > a)
        b -= hh;
    if (rowSum > b)
        a -= vw;
    if (colSum <= a)
        hh = 0;
    if (rowSum <= b)
        vw = 0;

    // Rectangles are {left, top, right, bottom}. The square where the two bars would meet belongs
    // to no child, and paintEvent fills it.
    gi.m_vScrollRect = {w - vw, 0, w, h - hh};
    gi.m_hScrollRect = {0, h - hh, w - vw, h};
    gi.m_topHeadingRect = {sw, 0, w - vw, th};
    gi.m_sideHeadingRect = {0, th, sw, h - hh};
    gi.m_cornerButtonRect = {0, 0, sw, th};
    gi.m_cellAreaRect = {sw, th, w - vw, h - hh};
    gi.m_gridWidth = std::max(0, gi.m_cellAreaRect.Width());
    gi.m_gridHeight = std::max(0, gi.m_cellAreaRect.Height());

    DGRect cellArea = gi.m_cellAreaRect;
    DGRect topHeading = gi.m_topHeadingRect;
    DGRect sideHeading = gi.m_sideHeadingRect;
    DGRect cornerButton = gi.m_cornerButtonRect;
    DGRect vScroll = gi.m_vScrollRect;
    DGRect hScroll = gi.m_hScrollRect;
    // The hook may move the rectangles for the child windows. The grid info keeps the unhooked
    // ones, and the grid's width and height come from those.
    OnLayoutChildren(&cellArea, &topHeading, &sideHeading, &cornerButton, &vScroll, &hScroll);

    // With painting off, only the grid info rectangles are updated. The windows stay where they
    // were, and the visible ranges are not recomputed.
    if (gi.m_paintEnabled) {
        m_grid->setGeometry(cellArea.ToQRect());
        m_topHdg->setGeometry(topHeading.ToQRect());
        m_sideHdg->setGeometry(sideHeading.ToQRect());
        m_cnrBtn->setGeometry(cornerButton.ToQRect());
        m_vScroll->setGeometry(vScroll.ToQRect());
        m_hScroll->setGeometry(hScroll.ToQRect());
        ComputeMaxTopRow();
        ComputeMaxLeftCol();
        ComputeRightAndBottom();
        RepaintComponents();
    }
    // The previous top row and left column now match the position after the layout, so the next
    // move compares against it.
    gi.m_previousTopRow = gi.m_topRow;
    gi.m_previousLeftCol = gi.m_leftCol;
    --m_layoutDepth;
}

// With one shared height, for example a grid 100 high, rows of 20 and 12 rows give 12 - 5 = 7.
// With 3 rows, 3 is not above 5, so the answer is 0. The top row is clamped into 0 to the maximum.
void CDGCtrl::ComputeMaxTopRow()
{
    CDGGridInfo& gi = *m_gridInfo;
    const std::int32_t old = gi.m_maxTopRow;
    std::int32_t maxTop = 0;
    const int b = gi.m_gridHeight;
    if (gi.m_uniformRowHeight) {
        const int rowHeight = gi.m_defaultRowHeight;
        if (rowHeight > 0 && gi.m_rowCount > b / rowHeight)
            maxTop = std::min(gi.m_rowCount - b / rowHeight, gi.m_rowCount - 1);
    } else {
        maxTop = LastFirstLine(gi.m_rowCount, b,
                               [&gi](std::int32_t r) { return gi.m_rowHeights[static_cast<std::size_t>(r)]; });
    }
    gi.m_maxTopRow = maxTop;
    if (gi.m_topRow < 0)
        gi.m_topRow = 0;
    if (gi.m_topRow > maxTop)
        gi.m_topRow = maxTop;
    // Moving between a maximum of 0 and above 0 means the vertical bar comes or goes, so the
    // children are laid out again.
    if ((old == 0) != (maxTop == 0))
        LayoutChildren();
}

// Unlike the rows, a change here triggers no further layout.
void CDGCtrl::ComputeMaxLeftCol()
{
    CDGGridInfo& gi = *m_gridInfo;
    const int maxLeft = LastFirstLine(gi.m_columnCount, gi.m_gridWidth,
                                      [&gi](int c) { return gi.m_columns[static_cast<std::size_t>(c)].width; });
    gi.m_maxLeftCol = maxLeft;
    if (gi.m_leftCol < 0)
        gi.m_leftCol = 0;
    if (gi.m_leftCol > maxLeft)
        gi.m_leftCol = maxLeft;
}

// The right column is the first one past the grid width: either a column shown in part or the
// column count. With one shared height, for example top row 7, height 100 and rows of 20 give
// bottom 12, capped at the row count.
void CDGCtrl::ComputeRightAndBottom()
{
    CDGGridInfo& gi = *m_gridInfo;
    gi.m_rightCol = FirstLinePast(gi.m_leftCol, gi.m_columnCount, gi.m_gridWidth,
                                  [&gi](int c) { return gi.m_columns[static_cast<std::size_t>(c)].width; });
    gi.m_bottomRow = gi.m_rowCount;
    if (gi.m_uniformRowHeight) {
        if (gi.m_defaultRowHeight > 0) {
            const long long fit = gi.m_gridHeight / gi.m_defaultRowHeight;
            if (gi.m_topRow + fit < gi.m_rowCount)
                gi.m_bottomRow = static_cast<std::int32_t>(gi.m_topRow + fit);
        }
        return;
    }
    gi.m_bottomRow = FirstLinePast(gi.m_topRow, gi.m_rowCount, gi.m_gridHeight,
                                   [&gi](std::int32_t r) { return gi.m_rowHeights[static_cast<std::size_t>(r)]; });
}

// Painting is switched on for the duration so the layout fills in the grid width. Shares follow
// the current proportions, and the last column takes what is left, so the total equals the width.
// For example, widths 50 and 100 in 300 become 100 and 200. Widths summing to 0 in 300 over three
// columns give 100 each.
int CDGCtrl::StretchColumnsToWidth(int startCol, int endCol)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (startCol < 0 || endCol < startCol || endCol >= gi.m_columnCount)
        return 1;
    const int paintWas = gi.m_paintEnabled;
    gi.m_paintEnabled = 1;
    if (!paintWas)
        LayoutChildren();
    int remaining = gi.m_gridWidth;
    long long sum = 0;
    for (int c = startCol; c <= endCol; ++c)
        sum += gi.m_columns[static_cast<std::size_t>(c)].width;
    const int count = endCol - startCol + 1;
    // Widths summing to 0 get equal shares.
    const float factor = sum > 0 ? static_cast<float>(remaining) / static_cast<float>(sum) : 0.0f;
    const int share = remaining / count;
    for (int c = startCol; c < endCol; ++c) {
        const int width = sum > 0 ? static_cast<int>(gi.m_columns[static_cast<std::size_t>(c)].width * factor) : share;
        SetColumnWidth(c, width);
        remaining -= width;
    }
    SetColumnWidth(endCol, remaining);
    gi.m_paintEnabled = paintWas;
    RepaintComponents();
    return 0;
}

int CDGCtrl::FitColumnsToContent(int startCol, int endCol, int rowsToScan, int flags)
{
    CDGGridInfo& gi = *m_gridInfo;
    if (startCol < -gi.m_sideHeadingColumnCount)
        return 1;
    if (endCol >= gi.m_columnCount)
        return 2;
    if (endCol < startCol)
        return 3;
    std::vector<int> best(static_cast<std::size_t>(endCol - startCol + 1), 3);

    std::vector<std::int32_t> rows;
    // A rowsToScan of 0 or less scans without limit. The limit counts heading rows and data rows
    // together.
    const auto room = [&] { return rowsToScan <= 0 || static_cast<int>(rows.size()) < rowsToScan; };
    // Bit 1 of flags also measures the top heading rows. Data rows start at the top row in view,
    // not at row 0.
    if (flags & 1)
        for (std::int32_t r = -gi.m_topHeadingRowCount; r < 0 && room(); ++r)
            rows.push_back(r);
    for (std::int32_t r = gi.m_topRow; r < gi.m_rowCount && room(); ++r)
        rows.push_back(r);

    CDGCell cell;
    for (std::int32_t row : rows) {
        int rowHeight = 0;
        GetRowHeight(row, &rowHeight);
        for (int col = startCol; col <= endCol; ++col) {
            GetEffectiveCell(col, row, &cell);
            int colWidth = 0;
            GetColumnWidth(col, &colWidth);
            QSize size(colWidth, rowHeight);
            // The type measures with no painter, starting from the cell's current width and
            // height.
            GetCellTypeByIndex(cell.GetCellType())->MeasureCell(nullptr, &size, &cell);
            int& slot = best[static_cast<std::size_t>(col - startCol)];
            slot = std::max(slot, size.width());
        }
    }

    const int cellAreaWidth = gi.m_paintEnabled ? m_grid->width() : 0;
    // Before the cell area has a width, the limit is 300. For example, with a limit of 400, a
    // measure of 120 becomes 122 and a measure of 500 becomes 400.
    const int limit = cellAreaWidth > 0 ? cellAreaWidth - gi.m_vScrollWidth : 300;
    int sideSum = 0;
    for (int col = startCol; col <= endCol; ++col) {
        const int bestWidth = best[static_cast<std::size_t>(col - startCol)];
        int width = bestWidth > limit ? limit : bestWidth + 2;
        // Side heading columns do not notify the cell types. Their widths add up to the new side
        // heading width.
        if (col >= 0) {
            TellColumnWidth(col, &width, false);
            OnColumnSized(col, &width);
        } else {
            sideSum += width;
        }
        SetColumnWidth(col, width);
    }
    if (sideSum > 0)
        SetSideHeadingWidth(sideSum);
    LayoutChildren();
    return 0;
}

// ---- cell types, fonts and switches

int CDGCtrl::AddCellType(CDGCellType* type)
{
    if (type == nullptr)
        return -1;
    const int index = m_cellTypes.AddPointer(type);
    if (index < 0)
        return -1;
    type->SetControl(this);
    type->SetIndex(index);
    return index;
}

// Index 0, negative indexes and empty slots all give the normal type.
CDGCellType* CDGCtrl::GetCellTypeByIndex(int index)
{
    if (index > 0) {
        if (auto* type = static_cast<CDGCellType*>(m_cellTypes.GetPointer(index)))
            return type;
    }
    return m_normalType.get();
}

// Cells without their own type property use the normal type, whatever their type number says.
CDGCellType* CDGCtrl::GetCellTypeAt(int col, std::int32_t row)
{
    CDGCell cell;
    GetEffectiveCell(col, row, &cell);
    if (cell.IsPropertySet(CDGCell::kCellType))
        return GetCellTypeByIndex(cell.GetCellType());
    return m_normalType.get();
}

// Packs the separate fields into a DGLogFont and goes through the same matching as the other
// overload.
int CDGCtrl::AddFont(int height, int width, int escapement, int orientation, int weight, std::uint8_t italic,
                     std::uint8_t underline, std::uint8_t strikeOut, std::uint8_t charSet, std::uint8_t outPrecision,
                     std::uint8_t clipPrecision, std::uint8_t quality, std::uint8_t pitchAndFamily,
                     const QString& faceName)
{
    DGLogFont lf;
    lf.height = height;
    lf.width = width;
    lf.escapement = escapement;
    lf.orientation = orientation;
    lf.weight = weight;
    lf.italic = italic;
    lf.underline = underline;
    lf.strikeOut = strikeOut;
    lf.charSet = charSet;
    lf.outPrecision = outPrecision;
    lf.clipPrecision = clipPrecision;
    lf.quality = quality;
    lf.pitchAndFamily = pitchAndFamily;
    lf.faceName = faceName;
    return AddFont(lf);
}

// A font equal to one already added, compared after the name limit is applied, returns the old
// index and raises its use count in the list's parameter. When the list refuses a new font, the
// answer is -1 and the QFont is freed along with its unique_ptr.
int CDGCtrl::AddFont(const DGLogFont& logFont)
{
    DGLogFont lf = logFont;
    if (lf.faceName.size() >= kFaceNameLimit)
        lf.faceName.clear();
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].logFont == lf) {
            const int index = static_cast<int>(i);
            m_fontList.UpdateParam(index, m_fontList.GetParam(index) + 1);
            return index;
        }
    }
    auto font = std::make_unique<QFont>(MakeFont(lf));
    const int index = m_fontList.AddPointer(font.get(), 0);
    if (index < 0)
        return -1;
    m_fonts.push_back({lf, std::move(font)});
    return index;
}

QFont* CDGCtrl::GetFont(int index) const
{
    return static_cast<QFont*>(m_fontList.GetPointer(index));
}

// Answers null outside the fonts added so far.
const DGLogFont* CDGCtrl::GetLogFont(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_fonts.size()))
        return nullptr;
    return &m_fonts[static_cast<std::size_t>(index)].logFont;
}

// The grid keeps a pointer to a font owned by the control's font list. An index with no font
// answers 1.
int CDGCtrl::SetDefaultFont(int index)
{
    QFont* font = GetFont(index);
    if (font == nullptr)
        return 1;
    m_gridInfo->m_defaultFont = font;
    return 0;
}

int CDGCtrl::EnableMenu(bool on)
{
    m_gridInfo->m_menuEnabled = on ? 1 : 0;
    return 0;
}

// Only modes 0 to 3 are accepted. Any other mode answers 1.
int CDGCtrl::SetCurrentCellMode(int mode)
{
    if (mode < 0 || mode > 3)
        return 1;
    m_gridInfo->m_currentCellMode = mode;
    return 0;
}

// The full-width setting changes only when highlighting is turned on. Turning it off keeps the old
// value for the next time.
int CDGCtrl::SetRowHighlight(bool on, bool fullWidth)
{
    m_gridInfo->m_rowHighlight = on ? 1 : 0;
    if (on)
        m_gridInfo->m_rowHighlightFullWidth = fullWidth ? 1 : 0;
    return 0;
}

int CDGCtrl::SetMultiSelect(bool on)
{
    m_gridInfo->m_multiSelect = on ? 1 : 0;
    return 0;
}

int CDGCtrl::SetVScrollMode(int mode)
{
    m_gridInfo->m_vScrollMode = mode;
    m_vScroll->Update();
    return 0;
}

int CDGCtrl::SetHScrollMode(int mode)
{
    m_gridInfo->m_hScrollMode = mode;
    m_hScroll->Update();
    return 0;
}

// ---- cells

int CDGCtrl::GetCell(int col, std::int32_t row, CDGCell* cell)
{
    const CDGGridInfo& gi = *m_gridInfo;
    if (col >= gi.m_columnCount)
        return 1;
    cell->SetPropertyMask(0);
    CDGDataSource* source = gi.m_defaultDataSource;
    int sourceCol = col;
    if (col >= 0) {
        const CDGColumnInfo& column = gi.m_columns[static_cast<std::size_t>(col)];
        if (column.dataSource != nullptr)
            source = column.dataSource;
        sourceCol = column.dataSourceColumn;
    }
    return source->GetCell(sourceCol, row, cell);
}

// The cell is built in layers: the column default for data cells, or the heading default for
// headings, the corner and columns out of range; then the source's properties; then the OnGetCell
// hook. With one heading row, row -1 is marked as the top heading. The answer is always 0.
int CDGCtrl::GetEffectiveCell(int col, std::int32_t row, CDGCell* cell)
{
    const CDGGridInfo& gi = *m_gridInfo;
    cell->SetPropertyMask(0);
    const bool dataColumn = col >= 0 && col < gi.m_columnCount;
    if (dataColumn && row >= 0) {
        const CDGColumnInfo& column = gi.m_columns[static_cast<std::size_t>(col)];
        if (column.defaultCell != nullptr)
            cell->CopyFrom(*column.defaultCell);
    } else {
        cell->CopyFrom(*gi.m_headingDefault);
        if (row == -gi.m_topHeadingRowCount)
            cell->SetHeadingKind(CDGCell::kKindTopHeading);
        else if (col == -gi.m_sideHeadingColumnCount)
            cell->SetHeadingKind(CDGCell::kKindSideHeading);
    }
    // Rows past the last one get only the default layer, without the source or the hook.
    if (row >= gi.m_rowCount)
        return 0;
    CDGDataSource* source = gi.m_defaultDataSource;
    int sourceCol = col;
    if (dataColumn) {
        const CDGColumnInfo& column = gi.m_columns[static_cast<std::size_t>(col)];
        if (column.dataSource != nullptr) {
            source = column.dataSource;
            sourceCol = column.dataSourceColumn;
        }
    }
    source->GetCell(sourceCol, row, cell);
    OnGetCell(col, row, cell);
    return 0;
}

// Rows up to and including the row count are accepted. OnSetCell runs before the source and may
// change the cell that gets stored.
int CDGCtrl::SetCell(int col, std::int32_t row, CDGCell* cell)
{
    const CDGGridInfo& gi = *m_gridInfo;
    if (col < -gi.m_sideHeadingColumnCount || col >= gi.m_columnCount)
        return 1;
    if (row < -gi.m_topHeadingRowCount || row > gi.m_rowCount)
        return 1;
    OnSetCell(col, row, cell);
    CDGDataSource* source = gi.m_defaultDataSource;
    int sourceCol = col;
    if (col >= 0) {
        const CDGColumnInfo& column = gi.m_columns[static_cast<std::size_t>(col)];
        if (column.dataSource != nullptr)
            source = column.dataSource;
        sourceCol = column.dataSourceColumn;
    }
    source->SetCell(sourceCol, row, cell);
    return 0;
}

// Copies the caller's cell into the column's default cell. Negative and out-of-range columns
// answer 1.
int CDGCtrl::SetColumnDefault(int col, CDGCell* cell)
{
    if (col < 0 || col >= m_gridInfo->m_columnCount)
        return 1;
    cell->CopyTo(*m_gridInfo->m_columns[static_cast<std::size_t>(col)].defaultCell);
    return 0;
}

int CDGCtrl::GetColumnDefault(int col, CDGCell* cell) const
{
    if (col < 0 || col >= m_gridInfo->m_columnCount)
        return 1;
    cell->CopyFrom(*m_gridInfo->m_columns[static_cast<std::size_t>(col)].defaultCell);
    return 0;
}

int CDGCtrl::SetGridDefault(CDGCell* cell)
{
    cell->CopyTo(*m_gridInfo->m_gridDefault);
    return 0;
}

int CDGCtrl::GetGridDefault(CDGCell* cell) const
{
    cell->CopyFrom(*m_gridInfo->m_gridDefault);
    return 0;
}

int CDGCtrl::SetHeadingDefault(CDGCell* cell)
{
    cell->CopyTo(*m_gridInfo->m_headingDefault);
    return 0;
}

int CDGCtrl::GetHeadingDefault(CDGCell* cell) const
{
    cell->CopyFrom(*m_gridInfo->m_headingDefault);
    return 0;
}

// The text lives in the control's scratch cell. The pointer holds only until the next call that
// reuses that cell, such as GetCellText, SetCellText or SetCellAlignment.
const QString* CDGCtrl::GetCellText(int col, std::int32_t row)
{
    GetEffectiveCell(col, row, &m_scratchCell);
    return m_scratchCell.GetText();
}

int CDGCtrl::CopyCellText(int col, std::int32_t row, QString* text)
{
    const QString* cellText = GetCellText(col, row);
    *text = cellText != nullptr ? *cellText : QString();
    return 0;
}

// Starts from the raw cell, not the effective one, so column defaults are not written into the
// source. Only the text changes.
int CDGCtrl::SetCellText(int col, std::int32_t row, const QString& text)
{
    m_scratchCell.ClearAll();
    GetCell(col, row, &m_scratchCell);
    m_scratchCell.SetText(text);
    return SetCell(col, row, &m_scratchCell);
}

int CDGCtrl::SetCellAlignment(int col, std::int32_t row, short flags)
{
    m_scratchCell.ClearAll();
    GetCell(col, row, &m_scratchCell);
    m_scratchCell.SetAlignment(flags);
    return SetCell(col, row, &m_scratchCell);
}

// ---- window messages

void CDGCtrl::resizeEvent(QResizeEvent*)
{
    update();
    EnableUpdate(false);
    LayoutChildren();
    EnableUpdate(true);
}

// Only the square between the two scroll bars is filled here. The child windows cover the rest.
void CDGCtrl::paintEvent(QPaintEvent*)
{
    if (!m_gridInfo->m_paintEnabled)
        return;
    // The box right of the horizontal and below the vertical scroll bar.
    QPainter painter(this);
    const QRect box(width() - m_gridInfo->m_vScrollWidth, height() - m_gridInfo->m_hScrollHeight,
                    m_gridInfo->m_vScrollWidth, m_gridInfo->m_hScrollHeight);
    painter.fillRect(box, DGToQColor(DGGetSysColor(COLOR_BTNFACE)));
}

// On a palette change every registered type is told, and the heading default background follows
// the new button-face colour.
void CDGCtrl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    for (int i = 0; i < m_cellTypes.GetCapacity(); ++i)
        if (auto* type = static_cast<CDGCellType*>(m_cellTypes.GetPointer(i)))
            type->OnSysColorChange();
    m_gridInfo->m_headingDefault->SetBackColor(DGGetSysColor(COLOR_BTNFACE));
}

// ---- notification defaults

void CDGCtrl::OnSetFocus(int) {}
void CDGCtrl::OnSetup() {}
void CDGCtrl::OnSetupExtra() {}
void CDGCtrl::OnSheetSetup(int) {}

// These defaults allow every move, sizing and edit, leaving subclasses to refuse.
bool CDGCtrl::OnCanMove(int, std::int32_t, int, std::int32_t)
{
    return true;
}

bool CDGCtrl::OnCanMoveView(int, std::int32_t, int, std::int32_t)
{
    return true;
}

void CDGCtrl::OnRowsRequested(std::int32_t, std::int32_t, std::int32_t) {}

bool CDGCtrl::OnCanSizeColumn(int)
{
    return true;
}

void CDGCtrl::OnColumnSizing(int, int*) {}
void CDGCtrl::OnColumnSized(int, int*) {}

bool CDGCtrl::OnCanSizeRow(std::int32_t)
{
    return true;
}

void CDGCtrl::OnRowSizing(std::int32_t, int*) {}
void CDGCtrl::OnRowSized(std::int32_t, int*) {}

bool CDGCtrl::OnCanSizeTopHeading()
{
    return true;
}

bool CDGCtrl::OnCanSizeSideHeading()
{
    return true;
}

int CDGCtrl::OnTopHeadingSizing(int*)
{
    return 1;
}

int CDGCtrl::OnSideHeadingSizing(int*)
{
    return 1;
}

int CDGCtrl::OnTopHeadingSized(int*)
{
    return 1;
}

int CDGCtrl::OnSideHeadingSized(int*)
{
    return 1;
}

void CDGCtrl::OnColumnChange(int, int) {}
void CDGCtrl::OnRowChange(std::int32_t, std::int32_t) {}
void CDGCtrl::OnCellChange(int, int, std::int32_t, std::int32_t) {}
void CDGCtrl::OnLeftColumnChange(int, int) {}
void CDGCtrl::OnTopRowChange(std::int32_t, std::int32_t) {}
void CDGCtrl::OnViewMoved(int, std::int32_t, std::int32_t) {}
void CDGCtrl::OnCellClicked(int, std::int32_t, bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnCellRightClicked(int, std::int32_t, bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnCellDoubleClicked(int, std::int32_t, DGRect*, QPoint*, int) {}
void CDGCtrl::OnMouseMove(int, std::int32_t, QPoint*, unsigned, int) {}
void CDGCtrl::OnTopHeadingClicked(int, std::int32_t, bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnTopHeadingRightClicked(int, std::int32_t, bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnTopHeadingDoubleClicked(int, std::int32_t, DGRect*, QPoint*, int) {}
void CDGCtrl::OnSideHeadingClicked(int, std::int32_t, bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnSideHeadingRightClicked(int, std::int32_t, bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnSideHeadingDoubleClicked(int, std::int32_t, DGRect*, QPoint*, int) {}
void CDGCtrl::OnCornerButtonClicked(bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnCornerButtonRightClicked(bool, DGRect*, QPoint*, int) {}
void CDGCtrl::OnCornerButtonDoubleClicked(DGRect*, QPoint*, int) {}
void CDGCtrl::OnKeyDown(unsigned*, int) {}
void CDGCtrl::OnKeyUp(unsigned*, int) {}
void CDGCtrl::OnCharacter(unsigned*, int) {}
void CDGCtrl::OnGetCell(int, std::int32_t, CDGCell*) {}
void CDGCtrl::OnSetCell(int, std::int32_t, CDGCell*) {}

bool CDGCtrl::OnCellTypeNotify(std::int32_t, int, std::int32_t, std::int32_t, std::intptr_t)
{
    return true;
}

bool CDGCtrl::OnEditStart(int, std::int32_t, QWidget**)
{
    return true;
}

bool CDGCtrl::OnEditVerify(int, std::int32_t, QWidget*, unsigned*)
{
    return true;
}

bool CDGCtrl::OnEditFinish(int, std::int32_t, QWidget*, const QString&, bool)
{
    return true;
}

bool CDGCtrl::OnEditContinue(int, std::int32_t, int*, std::int32_t*)
{
    return true;
}

void CDGCtrl::OnMenuCommand(int, std::int32_t, int, unsigned) {}

bool CDGCtrl::OnMenuStart(int, std::int32_t, int)
{
    return true;
}

int CDGCtrl::OnGetHelpContext(int, std::int32_t, int)
{
    return 0;
}

// Two number cells compare by value. Anything else compares by text, with missing text as empty,
// so "10" sorts before "9". The answer is -1, 0 or 1.
int CDGCtrl::OnSortEvaluate(CDGCell* a, CDGCell* b, int)
{
    if (a->GetDataType() == CDGCell::kTypeNumber && b->GetDataType() == CDGCell::kTypeNumber) {
        const double x = a->GetNumber();
        const double y = b->GetNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString* x = a->GetText();
    const QString* y = b->GetText();
    const int order = QString::compare(x != nullptr ? *x : QString(), y != nullptr ? *y : QString());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void CDGCtrl::OnBeforePaint(QPainter*, QPainter*, int) {}
void CDGCtrl::OnLayoutChildren(DGRect*, DGRect*, DGRect*, DGRect*, DGRect*, DGRect*) {}

// The cell area defaults to the window colour, and every other section to the button-face colour.
COLORREF CDGCtrl::OnGetDefaultBackColor(int section)
{
    return DGGetSysColor(section == kSectionCellArea ? COLOR_WINDOW : COLOR_BTNFACE);
}

// A cell type that draws its own focus frame replaces the dotted default entirely.
void CDGCtrl::OnDrawFocusRect(QPainter* dc, DGRect* rect)
{
    const CDGGridInfo& gi = *m_gridInfo;
    if (GetCellTypeAt(gi.m_currentCol, gi.m_currentRow)->DrawFocusFrame(dc, rect, gi.m_currentCol, gi.m_currentRow))
        return;
    // A dotted frame inside the cell, one pixel in from its right and bottom edges.
    QPen pen(DGToQColor(DGGetSysColor(COLOR_WINDOWTEXT)), 1, Qt::DotLine);
    pen.setCosmetic(true);
    dc->save();
    dc->setPen(pen);
    dc->setBrush(Qt::NoBrush);
    dc->drawRect(QRect(rect->left, rect->top, rect->Width() - 2, rect->Height() - 2));
    dc->restore();
}

// Only the section reaches OnKillFocusSection. The widget that gains the focus is dropped.
void CDGCtrl::OnKillFocus(int section, QWidget*)
{
    OnKillFocusSection(section);
}

void CDGCtrl::OnKillFocusSection(int) {}

// ---- printing

int CDGCtrl::PrintSetOption(int option, std::int32_t value)
{
    // Printing is carried out by the print job. These methods pass their arguments through and
    // return its answers.
    return m_printJob->SetOption(option, value);
}

int CDGCtrl::PrintInit(QPagedPaintDevice* printer, int startCol, std::int32_t startRow, int endCol,
                       std::int32_t endRow)
{
    return m_printJob->Init(printer, startCol, startRow, endCol, endRow);
}

int CDGCtrl::PrintPage(QPainter* painter, int page)
{
    return m_printJob->PrintPage(painter, page);
}
