// Finds the texts of a shown window that their widget cuts.
#include "testing/cuttexts/CutTexts.h"

#include "grid/CDGCell.h"
#include "grid/CDGCellType.h"
#include "grid/CDGCtrl.h"
#include "grid/CDGDropListType.h"
#include "grid/CDGGrid.h"
#include "grid/CDGGridInfo.h"
#include "grid/CDGSideHdg.h"
#include "grid/CDGTopHdg.h"
#include "toolkit/CTkTreeCtrl.h"
#include "toolkit/CTkTreeHeader.h"
#include "toolkit/TkWindowTitle.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <map>
#include <optional>
#include <typeinfo>
#include <vector>

namespace {

// QLineEdit's own space between its contents rectangle and the text, on each side.
constexpr int kLineEditMargin = 2;
// The gap QStyle leaves between an icon and the text beside it in buttons and combo boxes.
constexpr int kIconTextGap = 4;

QString ClassAndName(const QObject& object)
{
    const QString className = QString::fromLatin1(object.metaObject()->className());
    if (object.objectName().isEmpty())
        return className;
    return QStringLiteral("%1 '%2'").arg(className, object.objectName());
}

// The widget by class and name; an unnamed one also by its nearest named ancestor or its window.
QString Where(const QWidget& widget)
{
    QString where = ClassAndName(widget);
    if (!widget.objectName().isEmpty() || widget.isWindow())
        return where;
    for (const QWidget* ancestor = widget.parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (!ancestor->objectName().isEmpty() || ancestor->isWindow())
            return where + QStringLiteral(" in ") + ClassAndName(*ancestor);
    }
    return where;
}

bool IsScrollViewport(const QWidget& widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget;
}

// The part of `widget` that `window` shows, in the widget's coordinates: its rectangle clipped by every ancestor up
// to the window. Empty when a scroll area's viewport does not show the whole widget.
QRect ShownRect(const QWidget& widget, const QWidget& window)
{
    const QPoint origin = widget.mapTo(&window, QPoint(0, 0));
    const QRect whole(origin, widget.size());
    QRect shown = whole;
    for (const QWidget* ancestor = &widget; ancestor != &window;) {
        ancestor = ancestor->parentWidget();
        if (ancestor == nullptr)
            break;
        const QRect area(ancestor->mapTo(&window, QPoint(0, 0)), ancestor->size());
        if (IsScrollViewport(*ancestor) && !area.contains(whole))
            return {};
        shown &= area;
    }
    return shown.translated(-origin);
}

// The status bar's message pane, the one it stretches over its free room: it shows lines of any length and clips
// them at the bar's end, as status bars do.
bool IsStatusMessagePane(const QWidget& widget)
{
    const auto* bar = qobject_cast<const QStatusBar*>(widget.parentWidget());
    if (bar == nullptr)
        return false;
    for (const QBoxLayout* box : bar->findChildren<const QBoxLayout*>()) {
        const int index = box->indexOf(&widget);
        if (index >= 0)
            return box->stretch(index) > 0;
    }
    return false;
}

QString PlainText(const QString& text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The texts of one window and the rooms their widgets give them.
class CutTextCollector
{
public:
    explicit CutTextCollector(const QWidget& window)
        : m_window(window)
    {
    }

    // The text as cut when it needs more than `room` (host coordinates) as far as the window shows the host;
    // nothing when it fits or nothing of the host shows.
    std::optional<CutText> Judge(const QWidget& host, const QString& where, const QString& text, QSize needed,
                                 const QRect& room) const
    {
        const QRect shown = ShownRect(host, m_window);
        if (shown.isEmpty())
            return std::nullopt;
        const QRect available = room & shown;
        if (needed.width() <= available.width() && needed.height() <= available.height())
            return std::nullopt;
        return CutText{where, text, needed.width(), available.width(), needed.height(), available.height()};
    }

    void Check(const QWidget& host, const QString& where, const QString& text, QSize needed, const QRect& room)
    {
        if (auto cut = Judge(host, where, text, needed, room))
            m_cuts.push_back(std::move(*cut));
    }

    void Add(CutText cut) { m_cuts.push_back(std::move(cut)); }
    std::vector<CutText> TakeCuts() { return std::move(m_cuts); }

private:
    const QWidget& m_window;
    std::vector<CutText> m_cuts;
};

// A text beside an optional icon, as buttons and combo boxes lay them out.
QSize TextWithIcon(const QFontMetrics& metrics, int flags, const QString& text, const QIcon& icon,
                   const QSize& iconSize)
{
    QSize size = metrics.size(flags, text);
    if (!icon.isNull())
        size = QSize(size.width() + iconSize.width() + kIconTextGap, std::max(size.height(), iconSize.height()));
    return size;
}

void CheckLabel(const QLabel& label, CutTextCollector& collector)
{
    if (label.text().trimmed().isEmpty() || !label.pixmap().isNull() || label.movie() != nullptr
        || IsStatusMessagePane(label))
        return;
    // The label's own measure: the narrowest it can be (a wrapped label: its longest word) and the height its text
    // takes at its width.
    const QSize needed(label.minimumSizeHint().width(), label.heightForWidth(label.width()));
    collector.Check(label, Where(label), PlainText(label.text(), label.textFormat()), needed, label.rect());
}

QStyleOptionButton ButtonOption(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

void CheckPushButton(const QPushButton& button, CutTextCollector& collector)
{
    QStyleOptionButton option = ButtonOption(button);
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button.menu() != nullptr)
        option.features |= QStyleOptionButton::HasMenu;
    if (button.autoDefault() || button.isDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    QStyle* style = button.style();
    QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    if (button.menu() != nullptr)
        room.setRight(room.right() - style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button));
    const QSize needed =
        TextWithIcon(button.fontMetrics(), Qt::TextShowMnemonic, option.text, option.icon, option.iconSize);
    collector.Check(button, Where(button), option.text, needed, room);
}

void CheckIndicatorButton(const QAbstractButton& button, QStyle::SubElement contents, CutTextCollector& collector)
{
    const QStyleOptionButton option = ButtonOption(button);
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    const QSize needed =
        TextWithIcon(button.fontMetrics(), Qt::TextShowMnemonic, option.text, option.icon, option.iconSize);
    collector.Check(button, Where(button), option.text, needed, room);
}

void CheckButton(const QAbstractButton& button, CutTextCollector& collector)
{
    if (button.text().isEmpty())
        return;
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        CheckPushButton(*push, collector);
    } else if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        CheckIndicatorButton(button, QStyle::SE_CheckBoxContents, collector);
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        CheckIndicatorButton(button, QStyle::SE_RadioButtonContents, collector);
    } else {
        const auto* tool = qobject_cast<const QToolButton*>(&button);
        if (tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return;
        collector.Check(button, Where(button), button.text(), button.sizeHint(), button.rect());
    }
}

void CheckGroupBox(const QGroupBox& box, CutTextCollector& collector)
{
    if (box.title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    QStyle* style = box.style();
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    int left = label.left();
    if (box.isCheckable())
        left = std::min(left, style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box)
                                  .left());
    // The title runs from the check box (or its own start) up to the box's right edge.
    const QSize needed(box.fontMetrics().size(Qt::TextShowMnemonic, option.text).width() + label.left() - left,
                       label.height());
    collector.Check(box, Where(box), option.text, needed, QRect(left, label.top(), box.width() - left, label.height()));
}

void CheckTabBar(const QTabBar& bar, CutTextCollector& collector)
{
    // The program's tab bars run across (north or south); a vertical bar turns its texts.
    const QTabBar::Shape shape = bar.shape();
    if (shape != QTabBar::RoundedNorth && shape != QTabBar::RoundedSouth && shape != QTabBar::TriangularNorth
        && shape != QTabBar::TriangularSouth)
        return;
    for (int index = 0; index < bar.count(); ++index) {
        const QRect tab = bar.tabRect(index);
        // A tab scrolled out of the bar is left out.
        if (!bar.isTabVisible(index) || bar.tabText(index).isEmpty() || !bar.rect().contains(tab))
            continue;
        QStyleOptionTab option;
        option.initFrom(&bar);
        option.rect = tab;
        option.text = bar.tabText(index);
        option.icon = bar.tabIcon(index);
        option.iconSize = bar.iconSize();
        option.shape = shape;
        option.documentMode = bar.documentMode();
        if (const QWidget* button = bar.tabButton(index, QTabBar::LeftSide))
            option.leftButtonSize = button->size();
        if (const QWidget* button = bar.tabButton(index, QTabBar::RightSide))
            option.rightButtonSize = button->size();
        const QRect room = bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar);
        collector.Check(bar, Where(bar) + QStringLiteral(" tab %1").arg(index), option.text,
                        bar.fontMetrics().size(Qt::TextShowMnemonic, option.text), room);
    }
}

void CheckComboBox(const QComboBox& combo, CutTextCollector& collector)
{
    if (combo.isEditable() || combo.currentText().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = false;
    option.frame = combo.hasFrame();
    option.currentText = combo.currentText();
    option.currentIcon = combo.itemIcon(combo.currentIndex());
    option.iconSize = combo.iconSize();
    option.subControls = QStyle::SC_All;
    // The style draws the text one pixel in from each side of the edit field.
    const QRect room = combo.style()
                           ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)
                           .adjusted(1, 0, -1, 0);
    const QSize needed = TextWithIcon(combo.fontMetrics(), 0, option.currentText, option.currentIcon, option.iconSize);
    collector.Check(combo, Where(combo), option.currentText, needed, room);
}

void CheckLineEdit(const QLineEdit& edit, CutTextCollector& collector)
{
    if (!edit.isReadOnly() || edit.displayText().isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const QRect room = edit.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                           .marginsRemoved(edit.textMargins())
                           .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
    const QFontMetrics metrics = edit.fontMetrics();
    collector.Check(edit, Where(edit), edit.displayText(),
                    QSize(metrics.horizontalAdvance(edit.displayText()), metrics.height()), room);
}

void CheckHeader(const QHeaderView& header, CutTextCollector& collector)
{
    const QAbstractItemModel* model = header.model();
    if (model == nullptr)
        return;
    const Qt::Orientation orientation = header.orientation();
    const QWidget& viewport = *header.viewport();
    const auto* treeHeader = qobject_cast<const CTkTreeHeader*>(&header);
    for (int section = 0; section < header.count(); ++section) {
        const int size = header.sectionSize(section);
        const QString text = model->headerData(section, orientation, Qt::DisplayRole).toString();
        if (header.isSectionHidden(section) || size <= 0 || text.isEmpty())
            continue;
        const int position = header.sectionViewportPosition(section);
        const QRect rect = orientation == Qt::Horizontal ? QRect(position, 0, size, viewport.height())
                                                         : QRect(0, position, viewport.width(), size);
        // A section scrolled (partly) out of the view is left out.
        if (!viewport.rect().contains(rect))
            continue;
        const QString where = Where(header) + QStringLiteral(" section %1").arg(section);
        // The tree list's header draws its sorted section itself.
        if (treeHeader != nullptr && treeHeader->GetSortColumn() == section && treeHeader->GetSortOrder() != 0) {
            const QSize needed(treeHeader->HeadingWidth(section), header.fontMetrics().height());
            collector.Check(viewport, where, text, needed, rect);
            continue;
        }
        QStyleOptionHeader option;
        option.initFrom(&header);
        if (orientation == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        option.rect = rect;
        option.section = section;
        option.orientation = orientation;
        option.text = text;
        option.icon = qvariant_cast<QIcon>(model->headerData(section, orientation, Qt::DecorationRole));
        if (header.isSortIndicatorShown() && header.sortIndicatorSection() == section)
            option.sortIndicator = QStyleOptionHeader::SortDown;
        QStyle* style = header.style();
        QRect room = style->subElementRect(QStyle::SE_HeaderLabel, &option, &header);
        // The label's text is elided to its width; only the section clips its height.
        room.setTop(rect.top());
        room.setBottom(rect.bottom());
        const QVariant fontData = model->headerData(section, orientation, Qt::FontRole);
        const QFont font = fontData.canConvert<QFont>() ? qvariant_cast<QFont>(fontData) : header.font();
        QSize needed = QFontMetrics(font, &header).size(0, text);
        if (!option.icon.isNull())
            needed.rwidth() += style->pixelMetric(QStyle::PM_SmallIconSize, &option, &header) + 2;
        collector.Check(viewport, where, text, needed, room);
    }
}

// One cell of the grid: its text against its rectangle less the border, the grid's text margin and, for a cell
// whose text may run on, the empty cells to its right.
class GridCellJudge
{
public:
    GridCellJudge(CDGCtrl& grid, const CutTextCollector& collector)
        : m_grid(grid), m_info(*grid.GetGridInfo()), m_collector(collector)
    {
    }

    std::optional<CutText> Judge(const QWidget& host, const QString& where, int col, std::int32_t row, DGRect rect)
    {
        CDGCell cell;
        m_grid.GetEffectiveCell(col, row, &cell);
        const QString* text = cell.GetText();
        CDGCellType* type = m_grid.GetCellTypeByIndex(cell.GetCellType());
        const auto* dropList = dynamic_cast<const CDGDropListType*>(type);
        // Check boxes draw their own way.
        if (text == nullptr || text->isEmpty() || (typeid(*type) != typeid(CDGCellType) && dropList == nullptr))
            return std::nullopt;
        if (col >= 0 && row >= 0 && m_info.m_textOverflow != 0 && type->CanOverflow(&cell))
            rect.right += RunOnWidth(col, row);
        DGRect inner = Inner(rect, cell);
        // A drop list's text ends before its button.
        if (dropList != nullptr)
            inner.right -= dropList->GetButtonWidth() + 1;
        const QFont font = cell.GetFont() != nullptr        ? *cell.GetFont()
                           : m_info.m_defaultFont != nullptr ? *m_info.m_defaultFont
                                                             : QApplication::font();
        const QFontMetrics metrics(font, &host);
        const short align = cell.GetAlignment();
        const bool centred = (align & CDGCellType::kAlignCentre) != 0;
        const int margin = centred ? 0 : m_info.m_textMargin;
        QSize needed;
        if ((cell.GetCellTypeEx() & CDGCellType::kStyleWordWrap) == 0) {
            // A top or bottom aligned line keeps one pixel from that edge.
            const int edge = (align & CDGCellType::kAlignVCentre) != 0 ? 0 : 1;
            needed = QSize(metrics.horizontalAdvance(*text) + margin, metrics.height() + edge);
        } else {
            const int width = std::max(inner.Width() - margin, 1);
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, *text);
            needed = QSize(wrapped.width() + margin, wrapped.height());
        }
        return m_collector.Judge(host, where, *text, needed, inner.ToQRect());
    }

private:
    // The width of the empty cells right of the cell that its text may run into.
    int RunOnWidth(int col, std::int32_t row)
    {
        int width = 0;
        for (int next = col + 1; next < m_info.m_columnCount; ++next) {
            CDGCell cell;
            m_grid.GetEffectiveCell(next, row, &cell);
            const QString* text = cell.GetText();
            if ((text != nullptr && !text->isEmpty()) || !m_grid.GetCellTypeByIndex(cell.GetCellType())->CanOverflow(&cell))
                break;
            width += m_info.ColumnWidth(next);
        }
        return width;
    }

    // The rectangle left inside the cell's border or grid lines.
    DGRect Inner(DGRect rect, CDGCell& cell) const
    {
        if (!cell.IsPropertySet(CDGCell::kBorderStyle) && m_info.m_gridLines == 0)
            return rect;
        if ((cell.GetBorderStyle() & (CDGCellType::kBorderRecessed | CDGCellType::kBorderRaised)) != 0) {
            const int width = m_info.m_border3dWidth;
            return {rect.left + width, rect.top + width, rect.right - width, rect.bottom - width};
        }
        if (m_info.m_gridLines != 0) {
            rect.right -= 1;
            rect.bottom -= 1;
        }
        return rect;
    }

    CDGCtrl& m_grid;
    const CDGGridInfo& m_info;
    const CutTextCollector& m_collector;
};

void CheckGrid(CDGCtrl& grid, CutTextCollector& collector)
{
    const CDGGridInfo& info = *grid.GetGridInfo();
    GridCellJudge judge(grid, collector);
    const QString where = Where(grid);
    const int firstCol = std::max(info.m_leftCol, 0);
    // Columns and rows that run out of the view are left out: the user scrolls to them.
    for (std::int32_t row = -info.m_topHeadingRowCount; row <= -1; ++row) {
        for (int col = firstCol; col < info.m_columnCount; ++col) {
            DGRect rect;
            grid.GetCellRect(col, row, &rect);
            if (rect.right > info.m_gridWidth)
                break;
            if (auto cut = judge.Judge(*grid.GetTopHeading(), where + QStringLiteral(" heading %1 of column %2")
                                                                          .arg(row).arg(col),
                                       col, row, rect))
                collector.Add(std::move(*cut));
        }
    }
    // Data cells: per column the cell that needs the most width, and how many more are cut.
    struct ColumnCuts {
        CutText widest;
        int more = 0;
    };
    std::map<int, ColumnCuts> columns;
    for (std::int32_t row = info.m_topRow; row < info.m_rowCount; ++row) {
        DGRect side;
        grid.GetCellRect(-1, row, &side);
        if (side.bottom > info.m_gridHeight)
            break;
        for (int col = -info.m_sideHeadingColumnCount; col < info.m_columnCount; ++col) {
            if (col >= 0 && col < firstCol)
                continue;
            DGRect rect;
            grid.GetCellRect(col, row, &rect);
            if (col >= 0 && rect.right > info.m_gridWidth)
                break;
            const QWidget& host = col < 0 ? static_cast<const QWidget&>(*grid.GetSideHeading())
                                          : static_cast<const QWidget&>(*grid.GetCellArea());
            auto cut = judge.Judge(host, where + QStringLiteral(" column %1, row %2").arg(col).arg(row), col, row, rect);
            if (!cut)
                continue;
            const auto found = columns.find(col);
            if (found == columns.end()) {
                columns.emplace(col, ColumnCuts{std::move(*cut), 0});
            } else {
                ++found->second.more;
                if (cut->neededWidth > found->second.widest.neededWidth)
                    found->second.widest = std::move(*cut);
            }
        }
    }
    for (auto& [col, cuts] : columns) {
        if (cuts.more > 0)
            cuts.widest.where += QStringLiteral(" (and %1 more rows of that column)").arg(cuts.more);
        collector.Add(std::move(cuts.widest));
    }
}

void CheckTreeCells(CTkTreeCtrl& tree, CutTextCollector& collector)
{
    const QAbstractItemModel* model = tree.model();
    if ((tree.GetExTreeStyle() & TREE_EX_ITEMTIPS) != 0 || model == nullptr)
        return;
    const QHeaderView& header = *tree.header();
    const QWidget& viewport = *tree.viewport();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRect rowRect = tree.visualRect(model->index(row, 0));
        if (rowRect.top() < 0 || rowRect.bottom() >= viewport.height())
            continue;
        for (int column = 0; column < header.count(); ++column) {
            const int left = header.sectionViewportPosition(column);
            const int width = header.sectionSize(column);
            if (header.isSectionHidden(column) || left < 0 || left + width > viewport.width())
                continue;
            // The control's own test of whether the cell's text fits, as it makes it for an item tip.
            ItemTipRecord record;
            record.point = QPoint(left + width - 1, rowRect.center().y());
            tree.OnNeedItemTip(record);
            if (record.result != 1)
                continue;
            collector.Add(CutText{Where(tree) + QStringLiteral(" row %1, column %2").arg(row).arg(column), record.text,
                                  record.rect.width(), width, record.rect.height(), rowRect.height()});
        }
    }
}

// The index's place among its ancestors' rows ("2.0.5"), and its column.
QString ItemPlace(const QModelIndex& index)
{
    QString rows = QString::number(index.row());
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        rows.prepend(QString::number(parent.row()) + QLatin1Char('.'));
    return QStringLiteral("row %1, column %2").arg(rows).arg(index.column());
}

// The item as the view's delegate is handed it: its text, font, alignment, check box and icon.
QStyleOptionViewItem ItemOption(const QAbstractItemView& view, const QModelIndex& index, const QRect& rect)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = rect;
    option.index = index;
    option.widget = &view;
    option.text = index.data(Qt::DisplayRole).toString();
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QVariant font = index.data(Qt::FontRole);
    if (font.canConvert<QFont>())
        option.font = qvariant_cast<QFont>(font).resolve(option.font);
    option.fontMetrics = QFontMetrics(option.font, &view);
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    option.displayAlignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = static_cast<Qt::CheckState>(check.toInt());
    }
    const QVariant decoration = index.data(Qt::DecorationRole);
    const QIcon icon = decoration.canConvert<QIcon>() ? qvariant_cast<QIcon>(decoration) : QIcon();
    if (!icon.isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = icon;
        option.decorationSize = view.iconSize().isValid()
                                    ? view.iconSize()
                                    : icon.actualSize(QSize(view.style()->pixelMetric(QStyle::PM_SmallIconSize),
                                                            view.style()->pixelMetric(QStyle::PM_SmallIconSize)));
    }
    return option;
}

// Whether the view scrolls to show what of `rect` (viewport coordinates) lies beyond its viewport: the user scrolls to
// an item partly out of the view. What lies beyond an edge the view cannot scroll past is cut.
bool ScrollsTo(const QAbstractItemView& view, const QRect& rect)
{
    const QRect area = view.viewport()->rect();
    const auto canScroll = [](const QScrollBar* bar) { return bar != nullptr && bar->maximum() > bar->minimum(); };
    const bool acrossEdge = rect.left() < area.left() || rect.right() > area.right();
    const bool belowEdge = rect.top() < area.top() || rect.bottom() > area.bottom();
    return (acrossEdge && canScroll(view.horizontalScrollBar())) || (belowEdge && canScroll(view.verticalScrollBar()));
}

// Every item the view shows: its text against the room the style leaves it beside its check box and icon, less
// the margin the style keeps on each side of an item's text. An item whose tool tip holds its whole text is left
// out, as are the items of a tree list control with item tips.
void CheckItemView(const QAbstractItemView& view, CutTextCollector& collector)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr)
        return;
    const QWidget& viewport = *view.viewport();
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    QStyle* style = view.style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    std::vector<QModelIndex> parents{view.rootIndex()};
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                if (column == 0 && tree != nullptr && tree->isExpanded(index))
                    parents.push_back(index);
                const QRect rect = view.visualRect(index);
                if (!rect.intersects(viewport.rect()) || ScrollsTo(view, rect))
                    continue;
                const QStyleOptionViewItem option = ItemOption(view, index, rect);
                const QString tip = index.data(Qt::ToolTipRole).toString();
                const bool tipShowsIt = !tip.isEmpty() && tip.contains(option.text);
                if (option.text.isEmpty() || option.text.contains(u'\n') || tipShowsIt)
                    continue;
                const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view)
                                       .adjusted(textMargin, 0, -textMargin, 0);
                const QSize needed(option.fontMetrics.horizontalAdvance(option.text), option.fontMetrics.height());
                collector.Check(viewport, Where(view) + QLatin1Char(' ') + ItemPlace(index), option.text, needed,
                                room);
            }
        }
    }
}

// The title the window manager draws over a framed window: the window must be as wide as WindowTitleWidth asks.
void CheckWindowTitle(const QWidget& window, CutTextCollector& collector)
{
    if (!HasWindowManagerTitle(window))
        return;
    const QString title = window.windowTitle();
    const int needed = WindowTitleWidth(title);
    if (needed > window.width())
        collector.Add(CutText{Where(window) + QStringLiteral(" title"), title, needed, window.width(), 0, 0});
}

void CheckWidget(QWidget& widget, CutTextCollector& collector)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        CheckLabel(*label, collector);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        CheckButton(*button, collector);
    else if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        CheckGroupBox(*box, collector);
    else if (const auto* bar = qobject_cast<const QTabBar*>(&widget))
        CheckTabBar(*bar, collector);
    else if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
        CheckComboBox(*combo, collector);
    else if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        CheckLineEdit(*edit, collector);
    else if (const auto* header = qobject_cast<const QHeaderView*>(&widget))
        CheckHeader(*header, collector);
    else if (auto* grid = qobject_cast<CDGCtrl*>(&widget))
        CheckGrid(*grid, collector);
    else if (auto* tree = qobject_cast<CTkTreeCtrl*>(&widget))
        CheckTreeCells(*tree, collector);
    else if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget))
        CheckItemView(*view, collector);
}

// Success when `cuts` is empty, otherwise a failure listing them, one a line.
::testing::AssertionResult NoCuts(const QWidget& window, const std::vector<CutText>& cuts)
{
    if (cuts.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << cuts.size() << " text(s) cut in " << Where(window).toStdString() << ":";
    for (const CutText& cut : cuts)
        failure << "\n  " << DescribeCutText(cut).toStdString();
    return failure;
}

} // namespace

std::vector<CutText> FindCutTexts(QWidget& window)
{
    CutTextCollector collector(window);
    if (!window.isVisible())
        return collector.TakeCuts();
    CheckWindowTitle(window, collector);
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        // Children of other windows (dialogs parented to this one, popups) belong to those windows.
        if (widget->isVisible() && widget->window() == window.window())
            CheckWidget(*widget, collector);
    }
    return collector.TakeCuts();
}

QString DescribeCutText(const CutText& cut)
{
    QString text = cut.text;
    text.replace(u'\n', QStringLiteral("\\n"));
    return QStringLiteral("%1: \"%2\" needs %3 x %4 px, has %5 x %6 px")
        .arg(cut.where, text)
        .arg(cut.neededWidth)
        .arg(cut.neededHeight)
        .arg(cut.availableWidth)
        .arg(cut.availableHeight);
}

::testing::AssertionResult TextsFit(QWidget& window)
{
    if (!window.isVisible())
        return ::testing::AssertionFailure() << Where(window).toStdString() << " is not shown, so none of its texts can be measured";
    return NoCuts(window, FindCutTexts(window));
}

::testing::AssertionResult TitleFits(const QWidget& window)
{
    if (!window.isVisible())
        return ::testing::AssertionFailure() << Where(window).toStdString()
                                             << " is not shown, so its title cannot be measured";
    CutTextCollector collector(window);
    CheckWindowTitle(window, collector);
    return NoCuts(window, collector.TakeCuts());
}
