// Tests of the cut-text check: every kind of widget it measures, narrow and wide, and the rules that leave texts out.
#include "testing/cuttexts/CutTexts.h"

#include "grid/CDGCtrl.h"
#include "toolkit/CTkTreeCtrl.h"
#include "toolkit/CTkTreeHeader.h"
#include "toolkit/TkWindowTitle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

// The sample text for every case. Each check finds it by containment, since a report may wrap it
// in quotes or add context.
const QString kText = QStringLiteral("Battery capacity, mAh:");
// Each case gives its measured widget this object name, and the tests look for it in
// CutText::where to tell which widget was reported.
const QString kSubject = QStringLiteral("subject");

// Puts the widget's text-bearing child into `window`, too narrow for kText (or as wide as it needs when `wide`).
using Builder = std::function<void(QWidget& window, bool wide)>;

// Gives the widget its parent, the shared object name and a geometry, then returns it so callers
// can chain calls such as hide() or setFixedWidth(). Callers whose widgets need more room than the
// default pass a larger narrowWidth.
template <typename T>
T* Place(QWidget& window, T* widget, bool wide, int narrowWidth = 40)
{
    widget->setParent(&window);
    widget->setObjectName(kSubject);
    const QSize hint = widget->sizeHint();
    // Only the width varies. When wide, a hint of 150 gives 360 and a hint of 400 gives 400. The
    // height is at least 40 either way, so a hint height of 16 still gets 40 and no case is cut by
    // height alone.
    widget->setGeometry(10, 10, wide ? std::max(hint.width(), 360) : narrowWidth, std::max(hint.height(), 40));
    return widget;
}

CDGCtrl& MakeGrid(QWidget& window, int columnWidth)
{
    // The grid's parent owns it.
    auto* grid = new CDGCtrl;
    // The grid gets no kSubject name, so reports about it carry '77', the value passed here. The
    // tests accept either form.
    grid->CreateGrid(DGRect{10, 10, 390, 200}, &window, 77);
    // Column 1 has a fixed width of 60, so only column 0's width, set by the caller, decides
    // whether its texts fit.
    grid->SetColumnCount(2);
    grid->SetRowCount(3);
    grid->SetColumnWidth(0, columnWidth);
    grid->SetColumnWidth(1, 60);
    return *grid;
}

// The tree holds one item with kText in column 0, whose width the caller sets. itemTips decides
// whether the check measures its cells at all.
CTkTreeCtrl& MakeTree(QWidget& window, int columnWidth, bool itemTips)
{
    auto* tree = new CTkTreeCtrl(&window);
    tree->setObjectName(kSubject);
    tree->setGeometry(10, 10, 380, 200);
    // The flags passed depend on itemTips, so the same tree is built with or without item tips
    // while keeping its header.
    tree->ModifyExTreeStyle(itemTips ? 0 : TREE_EX_ITEMTIPS, TREE_EX_HEADER | (itemTips ? TREE_EX_ITEMTIPS : 0));
    tree->DeleteColumn(0);
    tree->InsertColumn(0, QStringLiteral("Label"), LVCFMT_LEFT, columnWidth);
    tree->InsertColumn(1, QStringLiteral("Number"), LVCFMT_LEFT, 80);
    tree->InsertItem(kText);
    return *tree;
}

// A named builder. The name becomes the parameterized test's suffix and is also what PrintTo
// shows.
struct KindCase {
    const char* name;
    Builder build;
};

// Lets googletest print a case by its name in failure messages, rather than as the raw bytes of
// the struct.
void PrintTo(const KindCase& kind, std::ostream* out)
{
    *out << kind.name;
}

// Each case builds exactly one measured text. The narrow build must cut it and yield exactly one
// report; the wide build must leave nothing cut.
std::vector<KindCase> Kinds()
{
    return {
        {"Label", [](QWidget& w, bool wide) { Place(w, new QLabel(kText), wide); }},
        {"WrappedLabel",
         [](QWidget& w, bool wide) {
             // A wrapped label keeps its width; too low for its lines, its text is cut.
             auto* label = new QLabel(kText + QStringLiteral(" ") + kText, &w);
             label->setObjectName(kSubject);
             label->setWordWrap(true);
             // When wide, the height is exactly what two-line wrapping at width 120 needs. When
             // narrow, only one line's height is given, so the lines below are cut.
             label->setGeometry(10, 10, 120, wide ? label->heightForWidth(120) : label->fontMetrics().height());
         }},
        {"RichTextLabel", [](QWidget& w, bool wide) { Place(w, new QLabel(QStringLiteral("<b>") + kText + "</b>"), wide); }},
        {"PushButton", [](QWidget& w, bool wide) { Place(w, new QPushButton(kText), wide); }},
        {"CheckBox", [](QWidget& w, bool wide) { Place(w, new QCheckBox(kText), wide, 60); }},
        {"RadioButton", [](QWidget& w, bool wide) { Place(w, new QRadioButton(kText), wide, 60); }},
        {"ToolButtonWithText",
         [](QWidget& w, bool wide) {
             auto* button = new QToolButton;
             button->setText(kText);
             // With text-only style the button is measured by its size hint rather than as a push
             // button with a label.
             button->setToolButtonStyle(Qt::ToolButtonTextOnly);
             Place(w, button, wide);
         }},
        {"GroupBoxTitle", [](QWidget& w, bool wide) { Place(w, new QGroupBox(kText), wide, 60); }},
        {"TabText",
         [](QWidget& w, bool wide) {
             auto* bar = new QTabBar;
             // Without scroll buttons the bar cannot scroll a long tab into view, so the narrow
             // width of 100 truly cuts the first tab.
             bar->setUsesScrollButtons(false);
             bar->setElideMode(Qt::ElideRight);
             bar->addTab(kText);
             bar->addTab(QStringLiteral("Other"));
             Place(w, bar, wide, 100);
         }},
        {"ComboBoxCurrentText",
         [](QWidget& w, bool wide) {
             auto* combo = new QComboBox;
             combo->addItem(kText);
             Place(w, combo, wide, 80);
         }},
        {"ReadOnlyLineEdit",
         [](QWidget& w, bool wide) {
             auto* edit = new QLineEdit(kText);
             edit->setReadOnly(true);
             Place(w, edit, wide, 80);
         }},
        {"HeaderSection",
         [](QWidget& w, bool wide) {
             auto* table = new QTableWidget(2, 2, &w);
             table->setObjectName(kSubject);
             table->setHorizontalHeaderLabels({kText, QStringLiteral("B")});
             table->setGeometry(10, 10, 380, 200);
             table->setColumnWidth(0, wide ? 250 : 50);
         }},
        {"GridHeading",
         [](QWidget& w, bool wide) { MakeGrid(w, wide ? 250 : 50).SetCellText(0, -1, kText); }},
        {"GridCell",
         [](QWidget& w, bool wide) {
             CDGCtrl& grid = MakeGrid(w, wide ? 250 : 50);
             grid.SetCellText(0, 1, kText);
             grid.SetCellText(1, 1, QStringLiteral("x"));
         }},
        {"GridDropListCell",
         [](QWidget& w, bool wide) {
             // Wide enough for the text alone, not beside the list's button.
             CDGCtrl& grid = MakeGrid(w, wide ? 250 : QFontMetrics(QApplication::font()).horizontalAdvance(kText) + 12);
             CDGCell cell;
             cell.SetText(kText);
             cell.SetCellType(1);
             grid.SetCell(0, 1, &cell);
             grid.SetCellText(1, 1, QStringLiteral("x"));
         }},
        {"TreeCellWithoutItemTips", [](QWidget& w, bool wide) { MakeTree(w, wide ? 300 : 60, false); }},
        {"SortedTreeHeading",
         [](QWidget& w, bool wide) {
             // Narrow only by the room of the tree's own sort arrow, which the style's header has not.
             CTkTreeCtrl& tree = MakeTree(w, 300, true);
             tree.SetColumnHeading(0, kText);
             tree.GetHeader()->SetSortColumn(0, 1);
             // Narrow is five pixels less than what the header reports for the sorted heading,
             // which is just the room the sort arrow takes.
             tree.SetColumnWidth(0, tree.GetHeader()->HeadingWidth(0) - (wide ? 0 : 5));
         }},
        {"ListItemPastAnEdgeThatDoesNotScroll",
         [](QWidget& w, bool wide) {
             auto* list = new QListWidget;
             // With the horizontal scroll bar off the user cannot reach the cut end.
             // ListItemTheViewScrollsAcrossTo keeps the default policy and expects no report.
             list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             list->addItem(kText);
             Place(w, list, wide, 60);
         }},
        {"CheckableTreeItem",
         [](QWidget& w, bool wide) {
             // The check box takes its room beside the text, as in a filter list of actions.
             auto* tree = new QTreeWidget;
             tree->setHeaderHidden(true);
             tree->setRootIsDecorated(false);
             auto* item = new QTreeWidgetItem(tree, QStringList{kText});
             item->setCheckState(0, Qt::Checked);
             // The cast reaches the public sizeHintForColumn of QAbstractItemView, because
             // QTreeView declares its override protected. Adding the frame on both sides gives the
             // width at which the checkable item just fits.
             const int fits = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0) + 2 * tree->frameWidth();
             // Place sets the width first and setFixedWidth then overrides it. Eight pixels short
             // of fitting is the narrow case.
             Place(w, tree, false)->setFixedWidth(wide ? fits : fits - 8);
         }},
        {"ExpandedTreeChild",
         [](QWidget& w, bool wide) {
             auto* tree = new QTreeWidget;
             tree->setHeaderHidden(true);
             auto* parent = new QTreeWidgetItem(tree, QStringList{QStringLiteral("P")});
             new QTreeWidgetItem(parent, QStringList{kText});
             // Expanded, the child row is shown and measured. ChildOfACollapsedTreeItem leaves it
             // collapsed and expects no report.
             parent->setExpanded(true);
             Place(w, tree, wide, 150);
         }},
        {"TableItemBesideItsIcon",
         [](QWidget& w, bool wide) {
             auto* table = new QTableWidget(1, 1, &w);
             table->setObjectName(kSubject);
             table->setHorizontalHeaderLabels({QStringLiteral("A")});
             table->setGeometry(10, 10, 380, 200);
             QPixmap icon(16, 16);
             icon.fill(Qt::darkGreen);
             table->setItem(0, 0, new QTableWidgetItem(QIcon(icon), kText));
             // When narrow, the column is eight pixels wider than the text alone, so it is cut
             // only because the icon takes room beside it.
             table->setColumnWidth(0, wide ? 250 : table->fontMetrics().horizontalAdvance(kText) + 8);
         }},
        {"WindowTitle",
         [](QWidget& w, bool wide) {
             const QString title = kText + QStringLiteral(" ") + kText;
             w.setObjectName(kSubject);
             w.setWindowTitle(title);
             if (wide)
                 w.resize(std::max(w.width(), WindowTitleWidth(title)), w.height());
             else
                 w.resize(WindowTitleWidth(title) - 1, w.height());
         }},
        {"PermanentStatusPane",
         [](QWidget& w, bool wide) {
             auto* bar = new QStatusBar(&w);
             bar->setGeometry(0, 260, 400, 30);
             // The message pane runs out of room either way.
             bar->addWidget(new QLabel(kText + kText + kText), 1);
             auto* pane = new QLabel(kText);
             pane->setObjectName(kSubject);
             // When wide, the pane is exactly its hint width. When narrow it is 40, so only the
             // permanent pane is reported, never the stretched message pane.
             pane->setFixedWidth(wide ? pane->sizeHint().width() : 40);
             bar->addPermanentWidget(pane);
         }},
    };
}

class CutTextKindTest : public ::testing::TestWithParam<KindCase>
{
protected:
    // Builds the case in a new window and shows it.
    QWidget& Show(bool wide)
    {
        // Each call replaces the window, destroying the previous one with everything it owns.
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        GetParam().build(*m_window, wide);
        m_window->show();
        // Lets the show and layout events run, so geometries and visibility are settled before
        // measuring.
        QApplication::processEvents();
        return *m_window;
    }

private:
    std::unique_ptr<QWidget> m_window;
};

TEST_P(CutTextKindTest, ReportsTheTextOfATooSmallWidget)
{
    const std::vector<CutText> cuts = FindCutTexts(Show(false));

    ASSERT_EQ(cuts.size(), 1u) << ::testing::PrintToString(cuts.size());
    const CutText& cut = cuts.front();
    EXPECT_TRUE(cut.text.contains(kText)) << cut.text.toStdString();
    EXPECT_FALSE(cut.text.contains(u'<')) << "a rich text is reported as the user reads it";
    // A grid case is reported under the grid's number rather than kSubject.
    EXPECT_TRUE(cut.where.contains(kSubject) || cut.where.contains(QStringLiteral("'77'"))) << cut.where.toStdString();
    EXPECT_TRUE(cut.neededWidth > cut.availableWidth || cut.neededHeight > cut.availableHeight)
        << DescribeCutText(cut).toStdString();
}

TEST_P(CutTextKindTest, PassesAWidgetAsLargeAsItsText)
{
    EXPECT_TRUE(TextsFit(Show(true)));
}

// The name generator turns each case's name into the test name, so every name must be letters and
// digits only, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Widgets, CutTextKindTest, ::testing::ValuesIn(Kinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts that are cut, or look cut, on purpose or out of sight.
std::vector<KindCase> LeftOut()
{
    return {
        {"TitleOfAFramelessWindow",
         [](QWidget& w, bool) {
             // The title is left out because the window has no frame. A framed window with this
             // long title would be cut.
             w.setWindowFlag(Qt::FramelessWindowHint);
             w.setWindowTitle(kText + kText + kText + kText);
         }},
        {"HiddenWidget", [](QWidget& w, bool) { Place(w, new QLabel(kText), false)->hide(); }},
        {"HiddenParent",
         [](QWidget& w, bool) {
             auto* page = new QWidget(&w);
             page->setGeometry(0, 0, 400, 300);
             Place(*page, new QLabel(kText), false);
             page->hide();
         }},
        {"ScrolledOutOfAScrollArea",
         [](QWidget& w, bool) {
             auto* area = new QScrollArea(&w);
             area->setGeometry(10, 10, 200, 100);
             auto* content = new QWidget;
             content->resize(600, 600);
             auto* label = new QLabel(kText, content);
             // The content is 600 by 600 and the area shows only its top-left part, so a label at
             // 450, 450 lies wholly outside the visible part.
             label->setGeometry(450, 450, 40, 20);
             area->setWidget(content);
         }},
        {"EditableLineEdit",
         [](QWidget& w, bool) {
             // The user scrolls an edited text.
             Place(w, new QLineEdit(kText), false);
         }},
        {"TreeCellWithItemTips", [](QWidget& w, bool) { MakeTree(w, 60, true); }},
        {"GridTextRunningIntoEmptyCells",
         [](QWidget& w, bool) {
             CDGCtrl& grid = MakeGrid(w, 50);
             grid.SetColumnWidth(1, 200);
             CDGCell cell;
             cell.SetText(kText);
             // Column 1 is wide and empty at row 0, so the text set here runs on into it rather
             // than being cut.
             cell.SetCellTypeEx(0);
             cell.SetAlignment(1);
             grid.SetCell(0, 0, &cell);
         }},
        {"GridColumnPastTheView",
         [](QWidget& w, bool) {
             // With column 0 at 340 pixels, column 1 is not wholly inside the grid's visible part,
             // so its long heading is skipped.
             CDGCtrl& grid = MakeGrid(w, 340);
             grid.SetColumnWidth(1, 200);
             grid.SetCellText(1, -1, kText + kText + kText);
         }},
        {"ListItemWithItsWholeTextAsTip",
         [](QWidget& w, bool) {
             auto* list = new QListWidget;
             list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto* item = new QListWidgetItem(kText, list);
             // The tip holds the whole text, so the user can read what the cell cuts.
             item->setToolTip(kText);
             Place(w, list, false, 60);
         }},
        {"ListItemScrolledOutOfTheView",
         [](QWidget& w, bool) {
             auto* list = new QListWidget;
             // Forty rows above push kText below the visible rows, out of sight until scrolled to.
             for (int i = 0; i < 40; ++i)
                 list->addItem(QStringLiteral("%1").arg(i));
             list->addItem(kText);
             Place(w, list, false, 60);
         }},
        {"ListItemTheViewScrollsAcrossTo",
         [](QWidget& w, bool) {
             auto* list = new QListWidget;
             // Unlike ListItemPastAnEdgeThatDoesNotScroll, the horizontal scroll bar keeps its
             // default, so the user can scroll across to the rest.
             list->addItem(kText);
             Place(w, list, false, 60);
         }},
        {"ChildOfACollapsedTreeItem",
         [](QWidget& w, bool) {
             auto* tree = new QTreeWidget;
             tree->setHeaderHidden(true);
             auto* parent = new QTreeWidgetItem(tree, QStringList{QStringLiteral("P")});
             new QTreeWidgetItem(parent, QStringList{kText});
             Place(w, tree, false, 100);
         }},
        {"HeaderSectionPastTheView",
         [](QWidget& w, bool) {
             auto* table = new QTableWidget(2, 2, &w);
             table->setHorizontalHeaderLabels({QStringLiteral("A"), kText});
             // At 200 wide, with column 0 taking 150, column 1 starts at 150 and ends at 300, so
             // the section is not wholly inside the view.
             table->setGeometry(10, 10, 200, 200);
             table->setColumnWidth(0, 150);
             table->setColumnWidth(1, 150);
         }},
    };
}

// Reuses Show but runs as its own suite, with only the IsNotReported test over the LeftOut cases.
class CutTextLeftOutTest : public CutTextKindTest
{
};

TEST_P(CutTextLeftOutTest, IsNotReported)
{
    EXPECT_TRUE(TextsFit(Show(false)));
}

INSTANTIATE_TEST_SUITE_P(Rules, CutTextLeftOutTest, ::testing::ValuesIn(LeftOut()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CutTextTest, ALabelItsParentClipsIsCutToWhatShows)
{
    QWidget window;
    window.resize(400, 300);
    auto* frame = new QWidget(&window);
    // The frame is 60 wide and the label starts at x = 10 at its full hint width, so the frame
    // clips it to 60 - 10 = 50 pixels.
    frame->setGeometry(0, 0, 60, 40);
    auto* label = new QLabel(kText, frame);
    label->setObjectName(kSubject);
    label->setGeometry(10, 5, label->sizeHint().width(), label->sizeHint().height());
    window.show();

    const std::vector<CutText> cuts = FindCutTexts(window);

    ASSERT_EQ(cuts.size(), 1u);
    // The needed width is the label's own hint, and the available width is the clipped one.
    EXPECT_EQ(cuts[0].neededWidth, label->sizeHint().width());
    EXPECT_EQ(cuts[0].availableWidth, 50) << "the frame shows 50 of the label's pixels";
}

TEST(CutTextTest, AGridReportsEachColumnOnceWithItsWidestText)
{
    QWidget window;
    window.resize(400, 300);
    // Column 0 is 50 wide, so all three texts set below are cut, but the column is reported once.
    CDGCtrl& grid = MakeGrid(window, 50);
    grid.SetCellText(0, 0, QStringLiteral("Temperature"));
    grid.SetCellText(0, 1, kText);
    grid.SetCellText(0, 2, QStringLiteral("Humidity, %"));
    // Texts beside them, so that none runs on.
    for (std::int32_t row = 0; row < 3; ++row)
        grid.SetCellText(1, row, QStringLiteral("x"));
    window.show();

    const std::vector<CutText> cuts = FindCutTexts(window);

    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].text.toStdString(), kText.toStdString());
    // The widest text, kText in row 1, is reported, and the other two cut rows are counted.
    EXPECT_EQ(cuts[0].where.toStdString(), "CDGCtrl '77' column 0, row 1 (and 2 more rows of that column)");
}

TEST(CutTextTest, AFailureNamesTheWindowAndEveryCutText)
{
    QWidget window;
    window.setObjectName(QStringLiteral("140"));
    window.resize(400, 300);
    // The label has no object name, so the report names it by the nearest named ancestor.
    auto* label = new QLabel(kText, &window);
    label->setGeometry(10, 10, 40, label->sizeHint().height());
    auto* button = new QPushButton(QStringLiteral("&Apply"), &window);
    button->setObjectName(QStringLiteral("1001"));
    button->setGeometry(10, 50, 20, button->sizeHint().height());
    window.show();

    const ::testing::AssertionResult result = TextsFit(window);

    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("2 text(s) cut in QWidget '140':"), std::string::npos) << message;
    // The expected needed width is taken from the label's minimumSizeHint.
    EXPECT_NE(message.find(QStringLiteral("\n  QLabel in QWidget '140': \"%1\" needs %2 x ")
                               .arg(kText)
                               .arg(label->minimumSizeHint().width())
                               .toStdString()),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(", has 40 x "), std::string::npos) << message;
    // The button is named by its own object name, and its text keeps the ampersand as set.
    EXPECT_NE(message.find("\n  QPushButton '1001': \"&Apply\" needs "), std::string::npos) << message;
}

TEST(CutTextTest, AWindowNotShownFailsRatherThanPasses)
{
    QWidget window;
    // The window is never shown, so measuring it would find nothing. The check must fail with "is
    // not shown" rather than pass.
    auto* label = new QLabel(kText, &window);
    label->resize(10, 10);

    const ::testing::AssertionResult result = TextsFit(window);

    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("is not shown"), std::string::npos) << result.message();
}

} // namespace
