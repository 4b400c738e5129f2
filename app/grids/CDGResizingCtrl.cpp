// The program's grid base: fonts, columns scaled on resize, striped rows, the export menu and the CSV export.
#include "app/grids/CDGResizingCtrl.h"

#include "app/grids/CCsvExportFile.h"
#include "app/shell/CFileDialogFolders.h"
#include "app/shell/CShellHooks.h"
#include "app/grids/GridColumnScaling.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SystemErrorText.h"
#include "grid/CDGCell.h"
#include "grid/CDGDropListType.h"
#include "grid/CDGGridInfo.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Resource string identifiers passed to ShellText and FormatResourceString.
constexpr std::uint32_t IDS_UNKNOWN_COLUMN = 40024;
constexpr std::uint32_t IDS_EXPORT_MENU = 41142;
constexpr std::uint32_t IDS_DELIMITED_FILES = 41190;
constexpr std::uint32_t IDS_ALL_FILES = 41191;
constexpr std::uint32_t IDS_DELIMITED_FILES_UTF8 = 41192;
constexpr std::uint32_t IDS_CANNOT_OPEN_FILE = 41920;
constexpr std::uint32_t IDS_FILE_NAME = 41921;
constexpr std::uint32_t IDS_ERROR_CODE = 41922;
constexpr std::uint32_t IDS_FILE_CREATED = 41923;
constexpr std::uint32_t IDS_CHARACTERS_REPLACED = 41924;

// The file types of the save dialog, in this order: code page 1251 (the default), UTF-8, all files (1251).
constexpr int kFilterUtf8 = 1;

// Sets the wait cursor for its scope and restores it on every way out. Copying is deleted so one
// override is never restored twice.
class CWaitCursor
{
public:
    CWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Gives "<resource text> (*.csv)" as a save-dialog filter.
QString DelimitedFilter(std::uint32_t nameId)
{
    return QStringLiteral("%1 (*.csv)").arg(ShellText(nameId));
}

}

CDGResizingCtrl::CDGResizingCtrl() = default;

CDGResizingCtrl::~CDGResizingCtrl() = default;

void CDGResizingCtrl::SetHost(HostHandler host)
{
    m_host = std::move(host);
}

long CDGResizingCtrl::SendToHost(unsigned message, std::intptr_t parameter)
{
    // Without a host, every message is answered with kHostDone.
    return m_host ? m_host(message, parameter) : kHostDone;
}

void CDGResizingCtrl::OnSetup()
{
    // The index returned for the new font is used below as the heading font. The grid default and
    // the heading default are each read, changed and written back. ClearAll between them keeps the
    // grid default's changes out of the heading default.
    const int bold = AddFont(14, 0, 0, 0, 700, 0, 0, 0, 204, 0, 0, 0, 0, QStringLiteral("Arial"));
    CDGCell cell;
    GetGridDefault(&cell);
    cell.SetAlignment(33);
    SetGridDefault(&cell);
    cell.ClearAll();
    GetHeadingDefault(&cell);
    cell.SetAlignment(32);
    cell.SetFont(GetFont(bold));
    SetHeadingDefault(&cell);
}

void CDGResizingCtrl::FitColumns()
{
    // When the grid width is not known yet (0 or less), fitting waits: resizeEvent sees
    // m_fitPending and calls FitColumns again after the base class has laid out.
    m_fitPending = GetGridInfo()->m_gridWidth <= 0;
    if (m_fitPending)
        return;
    if (GetColumnCount() > 0)
        StretchColumnsToWidth(0, GetColumnCount() - 1);
    MeasureWidths();
}

void CDGResizingCtrl::MeasureWidths()
{
    // m_frameWidth is what the widget adds around the column area. For example, a width of 500
    // with a grid width of 460 gives 40. resizeEvent uses it to turn a new widget width into a
    // column area.
    m_columnAreaWidth = GetGridInfo()->m_gridWidth;
    m_frameWidth = width() - m_columnAreaWidth;
}

void CDGResizingCtrl::ScaleColumns(int target)
{
    std::vector<int> widths;
    for (int col = 0; col < GetColumnCount(); ++col)
        widths.push_back(GetColumnWidth(col));
    // Widths are read in column order, scaled to `target` together, and repainted once after all
    // are set.
    const std::vector<int> scaled = ScaledColumnWidths(widths, target);
    for (int col = 0; col < GetColumnCount(); ++col)
        SetColumnWidth(col, scaled[static_cast<std::size_t>(col)]);
    RepaintComponents();
}

void CDGResizingCtrl::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first, so the grid width FitColumns checks is up to date.
    if (m_fitPending) {
        CDGCtrl::resizeEvent(event);
        FitColumns();
        return;
    }
    // Columns scale only while m_resizing is set; otherwise the base class alone handles the
    // resize.
    if (m_resizing) {
        // The widths are measured the first time they are needed, if nothing has measured them
        // yet.
        if (m_columnAreaWidth == 0)
            MeasureWidths();
        std::vector<int> widths;
        for (int col = 0; col < GetColumnCount(); ++col)
            widths.push_back(GetColumnWidth(col));
        // With no columns, the column area width is passed as the narrowest.
        const int narrowest = widths.empty() ? m_columnAreaWidth : *std::min_element(widths.begin(), widths.end());
        // An empty result from ColumnAreaWidthFor means no step is taken, and m_columnAreaWidth
        // stays as it was.
        const auto target = ColumnAreaWidthFor(event->size().width(), m_frameWidth, m_columnAreaWidth, narrowest);
        // A step that would take a column down to nothing is not made: the ratios could never bring it back.
        if (target && KeepsEveryColumn(widths, ScaledColumnWidths(widths, *target))) {
            m_columnAreaWidth = *target;
            ScaleColumns(*target);
        }
    }
    CDGCtrl::resizeEvent(event);
}

int CDGResizingCtrl::HeadingTextWidth(const QString& text)
{
    CDGCell cell;
    GetHeadingDefault(&cell);
    const QFont* font = cell.GetFont();
    const int advance = font != nullptr ? QFontMetrics(*font).horizontalAdvance(text) : 0;
    // The heading-font advance plus the text margin on both sides plus 2 pixels. A heading default
    // without a font counts as 0 text width.
    return advance + 2 * GetGridInfo()->m_textMargin + 2;
}

int CDGResizingCtrl::NeededColumnWidth(int col)
{
    const CDGGridInfo& info = *GetGridInfo();
    int width = 0;
    // Negative rows are the top heading rows, so headings count as well as data. Empty cells are
    // skipped. The font used is the cell's, then the grid default, then the widget's. Drop-list
    // cells add their button width plus 1.
    for (std::int32_t row = -info.m_topHeadingRowCount; row < info.m_rowCount; ++row) {
        CDGCell cell;
        GetEffectiveCell(col, row, &cell);
        const QString* text = cell.GetText();
        if (text == nullptr || text->isEmpty())
            continue;
        const QFont font = cell.GetFont() != nullptr          ? *cell.GetFont()
                           : info.m_defaultFont != nullptr ? *info.m_defaultFont
                                                           : this->font();
        const auto* dropList = dynamic_cast<const CDGDropListType*>(GetCellTypeByIndex(cell.GetCellType()));
        const int button = dropList != nullptr ? dropList->GetButtonWidth() + 1 : 0;
        width = std::max(width, QFontMetrics(font).horizontalAdvance(*text) + 2 * info.m_textMargin + 2 + button);
    }
    return width;
}

void CDGResizingCtrl::FitColumnsByNeed(const std::vector<int>& needs, const std::vector<int>& weights, int area)
{
    // Widths are applied up to the smaller of the column count and the returned count. Remeasuring
    // afterwards makes later resizes scale from this new area.
    const std::vector<int> widths = ShareWidthsByNeed(needs, weights, area);
    for (int col = 0; col < GetColumnCount() && static_cast<std::size_t>(col) < widths.size(); ++col)
        SetColumnWidth(col, widths[static_cast<std::size_t>(col)]);
    MeasureWidths();
    RepaintComponents();
}

void CDGResizingCtrl::SetTimeSideHeadingWidth(int width)
{
    // The side heading (column -1) is never narrower than a full date and time in the heading
    // font.
    SetColumnWidth(-1, std::max(width, HeadingTextWidth(QStringLiteral("00.00.0000 00:00:00"))));
}

QAction* CDGResizingCtrl::ExecPopupMenu(QMenu* menu, const QPoint& screenPoint)
{
    return CShellHooks::Current().ExecPopupMenu(*menu, screenPoint);
}

bool CDGResizingCtrl::PrepareVirtualRow(int col, std::int32_t row, std::size_t count, CDGCell* cell)
{
    // Heading rows return false untouched. Rows at or past `count` are blanked and return false.
    // For example, with count 10, row 3 of column 0 is striped, but row 3 of column -1 is not.
    if (row < 0)
        return false;
    if (static_cast<std::size_t>(row) >= count) {
        cell->SetText(QString());
        return false;
    }
    if (col >= 0 && row % 2 == 1)
        cell->SetBackColor(kOddRowColor);
    return true;
}

QString CDGResizingCtrl::UnknownColumnText()
{
    return ShellText(IDS_UNKNOWN_COLUMN);
}

QString CDGResizingCtrl::PlainHeading(int col)
{
    const QString* text = GetCellText(col, -1);
    return text != nullptr ? *text : QString();
}

bool CDGResizingCtrl::StartExportMenu()
{
    // The menu is emptied, leaving only the export item.
    EmptyMenu();
    AddMenuItem(static_cast<int>(kIdExportMenu), ShellText(IDS_EXPORT_MENU));
    return true;
}

bool CDGResizingCtrl::RunExportCommand(unsigned id)
{
    // Other ids return false, so the caller can handle them.
    if (id != kIdExportMenu)
        return false;
    ExportData();
    return true;
}

void CDGResizingCtrl::ExportData()
{
    CShellHooks& hooks = CShellHooks::Current();
    CShellHooks::FileRequest request;
    request.save = true;
    request.fileName = QStringLiteral("ExportedData.%1").arg(QStringLiteral("csv"));
    request.defaultSuffix = QStringLiteral("csv");
    request.filters = QStringList{DelimitedFilter(IDS_DELIMITED_FILES), DelimitedFilter(IDS_DELIMITED_FILES_UTF8),
                                  QStringLiteral("%1 (*.*)").arg(ShellText(IDS_ALL_FILES))};
    request.filterIndex = 0;
    const QString path = CFileDialogFolders::AskFileName(this, request, CFileDialogFolders::Kind::CsvExport);
    if (path.isEmpty())
        return;

    // Only the second file type gives UTF-8. The default CSV type and "all files" both write code
    // page 1251.
    const auto encoding = request.filterIndex == kFilterUtf8 ? CCsvExportFile::Encoding::Utf8WithBom
                                                              : CCsvExportFile::Encoding::CodePage1251;
    // The path is turned into the local 8-bit file-name encoding for open and rename.
    CCsvExportFile file(QFile::encodeName(path).toStdString(), encoding);
    bool written = false;
    {
        // The wait cursor ends with this block, before any message box is shown.
        const CWaitCursor wait;
        if (file.Open()) {
            const std::int32_t rows = GetRowCount();
            const int cols = GetColumnCount();
            // When the side heading numbers the rows, it is left out; otherwise column -1 is the
            // first field. For example, 3 columns with the side heading give 4 fields, where field
            // index = col + 1.
            const int firstCol = m_sideHeadingNumbersRows ? 0 : -1;
            QStringList fields(static_cast<qsizetype>(cols - firstCol));
            bool ok = true;
            // Row -1 is the heading row, and its side-heading cell is read through GetCellText.
            // The loop stops at the first line that fails.
            for (std::int32_t row = -1; row < rows && ok; ++row) {
                for (int col = firstCol; col < cols; ++col) {
                    QString& field = fields[col - firstCol];
                    if (row < 0 && col >= 0) {
                        field = PlainHeading(col);
                    } else {
                        const QString* text = GetCellText(col, row);
                        field = text != nullptr ? *text : QString();
                    }
                }
                ok = file.WriteLine(std::span<const QString>(fields.cbegin(), fields.cend()));
            }
            // Commit runs only if every line was written. Otherwise the file's destructor removes
            // the temporary file and the chosen path stays as it was.
            written = ok && file.Commit();
        }
    }

    if (!written) {
        // The error code and its system text come from the first failure Error() recorded, in
        // open, write, sync, close or rename.
        const int error = file.Error();
        const QString text = ShellText(IDS_CANNOT_OPEN_FILE) + u'\n'
                             + QString::fromStdWString(FormatResourceString(IDS_FILE_NAME, path.toStdWString()))
                             + u'\n'
                             + QString::fromStdWString(FormatResourceString(
                                 IDS_ERROR_CODE, static_cast<unsigned>(error), GetSystemErrorText(error)));
        hooks.ShowMessageBox(this, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    QString text = ShellText(IDS_FILE_CREATED);
    // Replaced characters are reported with the UTF-8 file type named as the way to keep them.
    if (file.ReplacedCount() > 0)
        text += u'\n'
                + QString::fromStdWString(FormatResourceString(IDS_CHARACTERS_REPLACED, file.ReplacedCount(),
                                                               ShellText(IDS_DELIMITED_FILES_UTF8).toStdWString()));
    hooks.ShowMessageBox(this, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
}
