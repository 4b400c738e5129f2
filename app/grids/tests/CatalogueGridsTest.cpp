// The device-type catalogue grids on real widgets: display-name edits, drop-list choices, the host's answers,
// the device type grid's menu and export, and rows outside the array.
#include "app/grids/MyDgDeviceLogic.h"
#include "app/grids/MyDgDeviceTemplate.h"
#include "app/grids/MyDgDeviceType.h"
#include "app/grids/MyDgDeviceVars.h"

#include "database/CDBRowList.h"
#include "devices/MeasurementVocabulary.h"
#include "grid/CDGCell.h"
#include "grid/CDGDropListType.h"
#include "grid/CDGEditBase.h"
#include "grid/CDGGrid.h"
#include "grid/CDGLstBox.h"
#include "grid/CDGSideHdg.h"
#include "grid/CDGTopHdg.h"
#include "testing/appfixture/CApplicationFixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Report = std::pair<unsigned, std::intptr_t>;

// Records every report and answers with `answer`.
struct RecordingHost {
    // Each (message, row) pair the grid sent, in arrival order; the tests compare the whole
    // vector, so both the count and the order of reports matter.
    std::vector<Report> reports;
    // Returned for every report. Tests set it before the action: 0 accepts, while -1, kHostFailed
    // or kHostAborted make the grid put the row back as it was.
    long answer = 0;

    // The lambda captures this, so reports land in this object; it must stay where it is for as
    // long as a grid holds the handler.
    CDGResizingCtrl::HostHandler Handler()
    {
        return [this](unsigned message, std::intptr_t row) {
            reports.emplace_back(message, row);
            return answer;
        };
    }
};

CDBDevVarDescr Variable(std::int32_t id, const std::wstring& name, std::int32_t type, std::int32_t size,
                        std::int32_t writable)
{
    // Only id, name, type, size and writable vary; the other two arguments are a fixed 7 and id *
    // 4, so id 3 gives 12.
    return CDBDevVarDescr(id, 7, name, type, size, id * 4, writable);
}

// Works for both CDeviceLogicTemplate and CDeviceLogic because it sets only fields the two share.
// Id 3 gives devVarId 103, devVarIndex 2 and variable AIN3, writable 1 (3 % 2), which the logic
// grid shows as "AIN3", "2" and "Read and Write".
template <typename Row>
Row Parameter(std::int32_t id, const std::wstring& name, std::int32_t archival, std::int32_t unit)
{
    Row row;
    row.m_id = id;
    row.m_devVarId = 100 + id;
    row.m_devVarIndex = id - 1;
    row.m_showText = name;
    row.m_archival = archival;
    row.m_measUnitId = unit;
    row.m_variable = Variable(100 + id, L"AIN" + std::to_wstring(id), 4, 8, id % 2);
    return row;
}

CDBDeviceTypeDescr DeviceType(std::int32_t id, const std::wstring& name, const std::wstring& version,
                              std::int32_t hasVars, std::int32_t hasTemplate, const std::string& data)
{
    CDBDeviceTypeDescr type(id, 3, name, version, hasVars, hasTemplate);
    // An empty data string writes nothing, which leaves the row without DATA bytes.
    type.GetMemFile().Write(data.data(), data.size());
    return type;
}

// A list of device types with their DATA bytes (a copy-constructed one would leave them behind).
std::vector<CDBDeviceTypeDescr> Types(std::initializer_list<CDBDeviceTypeDescr> types)
{
    // The vector is built with default elements and each one is then assigned, so operator=
    // carries the DATA bytes over. The order of the initializer list is kept.
    std::vector<CDBDeviceTypeDescr> list(types.size());
    std::size_t i = 0;
    for (const CDBDeviceTypeDescr& type : types)
        list[i++] = type;
    return list;
}

std::string DataOf(const CDBDeviceTypeDescr& type)
{
    // The argument is const, so the bytes are read through an assigned copy. Assignment is the
    // path that keeps the DATA bytes.
    CDBDeviceTypeDescr copy;
    copy = type;
    std::string bytes(static_cast<std::size_t>(copy.GetMemFile().GetLength()), '\0');
    // Rewinding first matters: after a write the position may sit at the end, and the read would
    // then return nothing.
    copy.GetMemFile().Seek(0);
    copy.GetMemFile().Read(bytes.data(), bytes.size());
    return bytes;
}

// Every grid the tests create fills the 700 by 300 host, so points such as (20, 250) fall below
// the last row of the short lists used here.
class CatalogueGridsTest : public CApplicationFixture
{
public:
    CatalogueGridsTest()
    {
        m_host.resize(700, 300);
        m_host.show();
    }

    // Column -1 is the side heading and row -1 the top heading: (-1, -1) reads "#", and (-1, 1)
    // reads the grid's row number "2".
    static QString Text(CDGCtrl& grid, int col, std::int32_t row)
    {
        QString text;
        grid.CopyCellText(col, row, &text);
        return text;
    }

    static QPoint CellCentre(CDGCtrl& grid, int col, std::int32_t row)
    {
        // The point is in the cell area's own coordinates, which is what QTest needs for events
        // sent to GetCellArea(). Integer division rounds it down.
        DGRect rect;
        grid.GetCellRect(col, row, &rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    static void DoubleClick(CDGCtrl& grid, int col, std::int32_t row)
    {
        QTest::mouseDClick(grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid, col, row));
    }

    static void RightClick(QWidget* widget, QPoint at)
    {
        // Press and release are sent separately so the widget sees a whole right click. The test
        // hooks decide which menu item, if any, is taken.
        QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, at);
    }

    // Opens the editor on the row's display name by a double click, types the text and ends with the key.
    static void EditName(CDGCtrl& grid, std::int32_t row, const QString& text, Qt::Key key = Qt::Key_Return)
    {
        DoubleClick(grid, 0, row);
        // An ASSERT in a void helper returns only from the helper, so callers check IsEditing()
        // again before they go on.
        ASSERT_TRUE(grid.IsEditing());
        auto* editor = qobject_cast<QPlainTextEdit*>(grid.GetActiveEditor());
        ASSERT_NE(editor, nullptr);
        editor->setPlainText(text);
        QTest::keyClick(editor, key);
    }

    // Opens the drop list of the cell and picks the choice with that text.
    static void Choose(CDGCtrl& grid, int col, std::int32_t row, const QString& choice)
    {
        // A return of 0 means the cell became current. The cast assumes that cell type index 1 is
        // the drop list, which the logic grid's cell type 1 bears out.
        ASSERT_EQ(grid.GotoCell(col, row), 0);
        auto* type = static_cast<CDGDropListType*>(grid.GetCellTypeByIndex(1));
        type->OpenList();
        CDGLstBox* list = type->GetListBox();
        ASSERT_NE(list, nullptr);
        // An exact match that must find exactly one item, so a duplicate or a misspelt choice
        // fails here instead of picking the wrong text.
        const QList<QListWidgetItem*> items = list->findItems(choice, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << choice.toStdString();
        list->setCurrentItem(items.front());
        // Return commits the highlighted item; setting the current item alone does not.
        QTest::keyClick(list, Qt::Key_Return);
    }

    template <typename Grid>
    void Create(Grid& grid)
    {
        // The rectangle matches the host's size, so no grid scrolls vertically in these tests.
        grid.CreateGrid({0, 0, 700, 300}, &m_host, 1);
    }

    QWidget m_host;
};

// The display-name rules, the same in the three grids that edit it: one table run on each.
struct NameCase {
    const char* label;
    QString typed;
    // What the recording host answers to the row-changed report.
    long answer;
    std::wstring stored;   // the row's name afterwards
    std::size_t reports;   // reports of kMsgRowChanged
    bool editorStaysOpen;  // on row 0 after the key
    QString box;           // the refusal's box, if any
};

// Row 0's name in all three grids; every case that is refused or restored expects it back.
const std::wstring kOldName = L"Room temperature";

std::vector<NameCase> NameCases()
{
    // 41 characters: the first case expects the first 40 stored and one report sent.
    const QString fortyOne(41, QLatin1Char('N'));
    // Refused texts send no report and keep the editor open on row 0. An unchanged name, after
    // trimming, sends nothing and moves on. A negative answer or kHostFailed still counts its one
    // report, but the row and the cell go back to kOldName.
    return {
        {"41 characters are cut to 40", fortyOne, 0, std::wstring(40, L'N'), 1, false, {}},
        {"trimmed and stored", QStringLiteral("  Cold room  "), 0, L"Cold room", 1, false, {}},
        {"spaces only are refused", QStringLiteral("   "), 0, kOldName, 0, true, {}},
        {"the old name sends nothing", QStringLiteral(" Room temperature "), 0, kOldName, 0, false, {}},
        {"a negative answer restores the row", QStringLiteral("Freezer"), -1, kOldName, 1, false, {}},
        {"E_FAIL restores the row", QStringLiteral("Freezer"), CDGResizingCtrl::kHostFailed, kOldName, 1, false, {}},
        {"outside code page 1251 is refused", QString::fromUtf8("Склад 中"), 0, kOldName, 0, true,
         QString::fromUtf8("The display name \"Склад 中\" holds \"中\" (U+4E2D), a character that code page 1251 "
                           "cannot hold. Type the name without it.")},
        {"Cyrillic is stored", QString::fromUtf8("Склад №1"), 0, L"Склад №1", 1, false, {}},
        {"SQL quotes are stored as text", QStringLiteral("O'Brien's \"box\"; --"), 0, L"O'Brien's \"box\"; --", 1,
         false, {}},
    };
}

template <typename Grid, typename MakeRows, typename NameOf>
void RunNameCases(CatalogueGridsTest& fixture, CScriptedShellHooks& hooks, MakeRows makeRows, NameOf nameOf,
                  void (CatalogueGridsTest::*create)(Grid&))
{
    // Each case gets a fresh grid and host, so rows and reports from one case cannot reach the
    // next.
    for (const NameCase& c : NameCases()) {
        SCOPED_TRACE(c.label);
        Grid grid;
        (fixture.*create)(grid);
        RecordingHost host;
        host.answer = c.answer;
        // The host is set before the rows, and the refusal box is expected before the key press
        // that raises it.
        grid.SetHost(host.Handler());
        makeRows(grid);
        if (!c.box.isEmpty())
            hooks.ExpectBox(c.box, QMessageBox::Warning);
        CatalogueGridsTest::DoubleClick(grid, 0, 0);
        ASSERT_TRUE(grid.IsEditing());
        auto* editor = qobject_cast<QPlainTextEdit*>(grid.GetActiveEditor());
        ASSERT_NE(editor, nullptr);
        editor->setPlainText(c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(nameOf(grid, 0), c.stored);
        EXPECT_EQ(host.reports.size(), c.reports);
        for (const Report& report : host.reports)
            EXPECT_EQ(report, Report(MyDgCatalogueBase::kMsgRowChanged, 0));
        // The grid is editing after every case: either still on row 0 after a refusal, or moved on
        // to row 1 after Return.
        EXPECT_TRUE(grid.IsEditing());
        EXPECT_EQ(grid.GetEditRow(), c.editorStaysOpen ? 0 : 1);
        if (c.editorStaysOpen) {
            EXPECT_EQ(editor->toPlainText(), c.typed);
        }
        QString shown;
        grid.CopyCellText(0, 0, &shown);
        // The shown text must match the stored name, so a restore must also repaint the cell and
        // not only the row's data.
        EXPECT_EQ(shown, QString::fromStdWString(c.stored));
        // Checks that the box expected for a refusal was really shown, before the next case
        // starts.
        hooks.VerifyAllUsed();
    }
}

TEST_F(CatalogueGridsTest, DisplayNameRulesInTheVariablesGrid)
{
    RunNameCases<MyDgDeviceVars>(
        *this, Hooks(),
        [](MyDgDeviceVars& grid) {
            // Here the display name is m_showText, set apart from the name given to the
            // constructor.
            std::vector<CDBDevVarDescr> rows{Variable(1, L"T1", 4, 1, 0), Variable(2, L"T2", 4, 1, 1)};
            rows[0].m_showText = kOldName;
            grid.SetVariableList(rows);
        },
        [](MyDgDeviceVars& grid, std::int32_t row) { return grid.GetVariable(row).m_showText; },
        &CatalogueGridsTest::Create<MyDgDeviceVars>);
}

TEST_F(CatalogueGridsTest, DisplayNameRulesInTheTemplateGrid)
{
    RunNameCases<MyDgDeviceTemplate>(
        *this, Hooks(),
        [](MyDgDeviceTemplate& grid) {
            grid.SetTemplateList(std::list{Parameter<CDeviceLogicTemplate>(1, kOldName, 1, 0),
                                           Parameter<CDeviceLogicTemplate>(2, L"Humidity", 1, 10)});
        },
        [](MyDgDeviceTemplate& grid, std::int32_t row) { return grid.GetTemplate(row).m_showText; },
        &CatalogueGridsTest::Create<MyDgDeviceTemplate>);
}

TEST_F(CatalogueGridsTest, DisplayNameRulesInTheLogicGrid)
{
    RunNameCases<MyDgDeviceLogic>(
        *this, Hooks(),
        [](MyDgDeviceLogic& grid) {
            CDBRowList<CDeviceLogic> rows;
            rows.AddTail(Parameter<CDeviceLogic>(1, kOldName, 1, 0));
            rows.AddTail(Parameter<CDeviceLogic>(2, L"Humidity", 1, 10));
            grid.SetDeviceLogicList(rows);
        },
        [](MyDgDeviceLogic& grid, std::int32_t row) { return grid.GetDeviceLogic(row).m_showText; },
        &CatalogueGridsTest::Create<MyDgDeviceLogic>);
}

// Return and Tab both move the editor down to the next row's name. Down on the last row ends
// editing but still stores the text.
TEST_F(CatalogueGridsTest, ContinuingKeysMoveTheEditorDownTheDisplayNamesAndEndInTheLastRow)
{
    MyDgDeviceLogic grid;
    Create(grid);
    RecordingHost host;
    grid.SetHost(host.Handler());
    grid.SetDeviceLogicList(std::vector{Parameter<CDeviceLogic>(1, L"A", 0, 0), Parameter<CDeviceLogic>(2, L"B", 0, 0),
                                        Parameter<CDeviceLogic>(3, L"C", 0, 0)});
    EditName(grid, 0, QStringLiteral("A1"), Qt::Key_Return);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.GetEditColumn(), 0);
    EXPECT_EQ(grid.GetEditRow(), 1);

    // Tab points to the next column; the editor still goes to the next row's name, also for an unchanged name.
    auto* editor = qobject_cast<QPlainTextEdit*>(grid.GetActiveEditor());
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.GetEditColumn(), 0);
    EXPECT_EQ(grid.GetEditRow(), 2);

    editor = qobject_cast<QPlainTextEdit*>(grid.GetActiveEditor());
    editor->setPlainText(QStringLiteral("C1"));
    QTest::keyClick(editor, Qt::Key_Down);
    // Row 1 was left as "B", so the host hears only about rows 0 and 2.
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.GetDeviceLogic(0).m_showText, L"A1");
    EXPECT_EQ(grid.GetDeviceLogic(1).m_showText, L"B");
    EXPECT_EQ(grid.GetDeviceLogic(2).m_showText, L"C1");
    EXPECT_EQ(host.reports, (std::vector<Report>{{MyDgCatalogueBase::kMsgRowChanged, 0},
                                                 {MyDgCatalogueBase::kMsgRowChanged, 2}}));
}

TEST_F(CatalogueGridsTest, DoubleClicksOpenTheEditorOnlyOnADisplayName)
{
    MyDgDeviceVars vars;
    Create(vars);
    vars.SetVariableList(std::vector{Variable(1, L"T1", 4, 1, 0)});
    MyDgDeviceTemplate templates;
    Create(templates);
    templates.SetTemplateList(std::vector{Parameter<CDeviceLogicTemplate>(1, L"T", 1, 0)});
    MyDgDeviceLogic logic;
    Create(logic);
    logic.SetDeviceLogicList(std::vector{Parameter<CDeviceLogic>(1, L"T", 1, 0)});

    for (CDGCtrl* grid : std::initializer_list<CDGCtrl*>{&vars, &templates, &logic}) {
        // Only column 0, the display name, is editable, so double clicks from column 1 onward must
        // leave every grid idle.
        for (int col = 1; col < grid->GetColumnCount(); ++col) {
            DoubleClick(*grid, col, 0);
            EXPECT_FALSE(grid->IsEditing()) << "column " << col;
        }
        // Below the last row nothing opens either.
        QTest::mouseDClick(grid->GetCellArea(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 250));
        EXPECT_FALSE(grid->IsEditing());
        // The columns keep the widths their texts need: a grid of this width scrolled to its last ones.
        grid->SetLeftCol(0);
        // SetLeftCol(0) first, because clicking the later columns scrolled column 0 out of view.
        DoubleClick(*grid, 0, 0);
        EXPECT_TRUE(grid->IsEditing());
    }

    MyDgDeviceType types;
    Create(types);
    RecordingHost host;
    types.SetHost(host.Handler());
    types.SetDeviceTypeList(Types({DeviceType(1, L"KX5", L"2.1", 1, 0, "")}));
    // The device type grid has no editable column at all, and its double clicks report nothing to
    // the host.
    for (int col = 0; col < types.GetColumnCount(); ++col) {
        DoubleClick(types, col, 0);
        EXPECT_FALSE(types.IsEditing());
    }
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(Text(types, 0, 0), "KX5");
}

// Drop-list choices in the template and logic grids: stored into a copy and reported only when it differs.
struct ChoiceCase {
    const char* label;
    int col;
    const char* choice;
    long answer;
    std::size_t reports;
    std::int32_t archival;  // afterwards
    std::int32_t unit;      // afterwards
    const char* shown;      // the cell's text afterwards
};

// Row 1 starts with archival 1 and unit 0, shown as "Temperature, °C" and "Yes". A refused choice
// still counts its one report, but the row keeps its old value and its old text.
const ChoiceCase kChoiceCases[] = {
    {"the same unit sends nothing", 1, "Temperature, °C", 0, 0, 1, 0, "Temperature, °C"},
    {"another unit", 1, "Humidity, %", 0, 1, 1, 10, "Humidity, %"},
    {"another unit refused", 1, "Humidity, %", -1, 1, 1, 0, "Temperature, °C"},
    {"the same Yes sends nothing", 2, "Yes", 0, 0, 1, 0, "Yes"},
    {"No is ARCHIVAL 0", 2, "No", 0, 1, 0, 0, "No"},
    {"No refused keeps it logged", 2, "No", CDGResizingCtrl::kHostAborted, 1, 1, 0, "Yes"},
};

template <typename Grid, typename Row, typename SetList, typename GetRow>
void RunChoiceCases(CatalogueGridsTest& fixture, void (CatalogueGridsTest::*create)(Grid&), SetList setList,
                    GetRow getRow)
{
    // Column 1 is the unit and column 2 the "Logged" Yes/No choice.
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.label);
        Grid grid;
        (fixture.*create)(grid);
        RecordingHost host;
        host.answer = c.answer;
        grid.SetHost(host.Handler());
        // Mode 0 and a built choice list are needed before the rows go in, because a new grid's
        // unit list is empty.
        grid.m_unitMode = 0;
        grid.BuildUnitChoiceList();
        setList(grid, std::vector{Parameter<Row>(1, L"Other", 0, 10), Parameter<Row>(2, L"Room", 1, 0)});
        CatalogueGridsTest::Choose(grid, c.col, 1, QString::fromUtf8(c.choice));
        const Row row = getRow(grid, 1);
        EXPECT_EQ(host.reports, std::vector<Report>(c.reports, Report(MyDgCatalogueBase::kMsgRowChanged, 1)));
        EXPECT_EQ(row.m_archival, c.archival);
        EXPECT_EQ(row.m_measUnitId, c.unit);
        EXPECT_EQ(row.m_showText, L"Room");
        QString shown;
        grid.CopyCellText(c.col, 1, &shown);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        // Row 0 starts with unit 10, and checking it shows that a choice on row 1 touches only row
        // 1.
        EXPECT_EQ(getRow(grid, 0).m_measUnitId, 10);
    }
}

TEST_F(CatalogueGridsTest, DropListChoicesInTheTemplateGrid)
{
    RunChoiceCases<MyDgDeviceTemplate, CDeviceLogicTemplate>(
        *this, &CatalogueGridsTest::Create<MyDgDeviceTemplate>,
        [](MyDgDeviceTemplate& grid, const auto& rows) { grid.SetTemplateList(rows); },
        [](MyDgDeviceTemplate& grid, std::int32_t row) { return grid.GetTemplate(row); });
}

TEST_F(CatalogueGridsTest, DropListChoicesInTheLogicGrid)
{
    RunChoiceCases<MyDgDeviceLogic, CDeviceLogic>(
        *this, &CatalogueGridsTest::Create<MyDgDeviceLogic>,
        [](MyDgDeviceLogic& grid, const auto& rows) { grid.SetDeviceLogicList(rows); },
        [](MyDgDeviceLogic& grid, std::int32_t row) { return grid.GetDeviceLogic(row); });
}

TEST_F(CatalogueGridsTest, UnitChoicesFollowTheUnitModeAndAnUnknownTextStoresNoUnit)
{
    MyDgDeviceTemplate grid;
    Create(grid);
    // The logged choices are each ended by a newline, including the last one.
    EXPECT_EQ(grid.GetUnitChoiceList(), "");
    EXPECT_EQ(grid.GetLoggedChoiceList(), "Yes\nNo\n");

    grid.m_unitMode = 0;
    grid.BuildUnitChoiceList();
    EXPECT_EQ(CDGDropListType::SplitChoices(grid.GetUnitChoiceList()),
              (QStringList{QString::fromUtf8("Temperature, °C"), QStringLiteral("Humidity, %")}));
    EXPECT_EQ(grid.FindUnitCode(QStringLiteral("Humidity, %")), 10);

    grid.m_unitMode = 1;
    grid.BuildUnitChoiceList();
    const QStringList all = CDGDropListType::SplitChoices(grid.GetUnitChoiceList());
    // In mode 1 a unit's position in the list equals its code, for all 12 codes.
    ASSERT_EQ(all.size(), 12);
    for (int code = 0; code < 12; ++code)
        EXPECT_EQ(grid.FindUnitCode(all[code]), code) << all[code].toStdString();

    // A unit of mode 1 that mode 0 does not offer is not found in mode 0.
    grid.m_unitMode = 0;
    // all[1] is offered only in mode 1, so mode 0 does not find it. The match is also case
    // sensitive, as the lower-case "humidity" shows.
    EXPECT_EQ(grid.FindUnitCode(all[1]), kMeasureUnitNotSet);
    EXPECT_EQ(grid.FindUnitCode(QStringLiteral("humidity, %")), kMeasureUnitNotSet);

    // Any mode other than 0 and 1 gives an empty list, checked at 2, -1 and the largest int.
    for (const int mode : {2, -1, 0x7FFFFFFF}) {
        grid.m_unitMode = mode;
        grid.BuildUnitChoiceList();
        EXPECT_EQ(grid.GetUnitChoiceList(), "") << mode;
        EXPECT_EQ(grid.FindUnitCode(QString::fromUtf8("Temperature, °C")), kMeasureUnitNotSet) << mode;
    }

    // A chosen text that matches no code stores MEASUNIT_ID 65535 and is reported.
    RecordingHost host;
    grid.SetHost(host.Handler());
    grid.m_unitMode = 0;
    grid.BuildUnitChoiceList();
    grid.SetTemplateList(std::vector{Parameter<CDeviceLogicTemplate>(1, L"T", 1, 0)});
    QString text = QStringLiteral("Pressure, hPa");
    // Calls the notification directly, without a drop list. The column and row are the second and
    // third arguments, and the chosen text is passed by its address.
    EXPECT_TRUE(grid.OnCellTypeNotify(1, 1, 0, CDGDropListType::kCodeChosen, reinterpret_cast<std::intptr_t>(&text)));
    // The grid later shows 65535 as "Measure Unit Not Set, --".
    EXPECT_EQ(grid.GetTemplate(0).m_measUnitId, 65535);
    EXPECT_EQ(host.reports, (std::vector<Report>{{MyDgCatalogueBase::kMsgRowChanged, 0}}));
}

TEST_F(CatalogueGridsTest, RowsOutsideTheArrayAreNeverReadOrWritten)
{
    MyDgDeviceType types;
    Create(types);
    MyDgDeviceVars vars;
    Create(vars);
    MyDgDeviceTemplate templates;
    Create(templates);
    MyDgDeviceLogic logic;
    Create(logic);
    RecordingHost host;
    for (CDGResizingCtrl* grid : std::initializer_list<CDGResizingCtrl*>{&types, &vars, &templates, &logic})
        grid->SetHost(host.Handler());
    types.SetDeviceTypeList(Types({DeviceType(1, L"A", L"1", 0, 0, ""), DeviceType(2, L"B", L"1", 0, 0, ""),
                                        DeviceType(3, L"C", L"1", 0, 0, "")}));
    vars.SetVariableList(std::vector{Variable(1, L"A", 0, 1, 0), Variable(2, L"B", 0, 1, 0),
                                     Variable(3, L"C", 0, 1, 0)});
    const std::vector<CDeviceLogicTemplate> templateRows{Parameter<CDeviceLogicTemplate>(1, L"A", 1, 0),
                                                         Parameter<CDeviceLogicTemplate>(2, L"B", 1, 0),
                                                         Parameter<CDeviceLogicTemplate>(3, L"C", 1, 0)};
    templates.SetTemplateList(templateRows);
    const std::vector<CDeviceLogic> logicRows{Parameter<CDeviceLogic>(1, L"A", 1, 0),
                                              Parameter<CDeviceLogic>(2, L"B", 1, 0),
                                              Parameter<CDeviceLogic>(3, L"C", 1, 0)};
    logic.SetDeviceLogicList(logicRows);

    // 3 is one past the last row; -1 and the largest int32 test the sign and the upper edge. Each
    // accessor and the setter must throw.
    for (const std::int32_t row : {3, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(row);
        EXPECT_THROW(types.GetDeviceType(row), std::out_of_range);
        EXPECT_THROW(types.SetDeviceType(row, DeviceType(9, L"X", L"1", 0, 0, "")), std::out_of_range);
        EXPECT_THROW(vars.GetVariable(row), std::out_of_range);
        EXPECT_THROW(templates.GetTemplate(row), std::out_of_range);
        EXPECT_THROW(logic.GetDeviceLogic(row), std::out_of_range);
    }
    // The last valid row still reads after the throws, so a failed call left the data alone.
    EXPECT_EQ(logic.GetDeviceLogic(2).m_showText, L"C");

    // Notifications for row 5 of the 3-row grids change nothing and report nothing.
    QString no = QStringLiteral("No");
    // Column 2 and row 5: the call returns true, yet it changes no row and sends no report.
    EXPECT_TRUE(logic.OnCellTypeNotify(1, 2, 5, CDGDropListType::kCodeChosen, reinterpret_cast<std::intptr_t>(&no)));
    EXPECT_TRUE(templates.OnCellTypeNotify(1, 2, 5, CDGDropListType::kCodeChosen,
                                           reinterpret_cast<std::intptr_t>(&no)));
    EXPECT_TRUE(logic.OnEditFinish(0, 5, nullptr, QStringLiteral("New"), false));
    EXPECT_TRUE(vars.OnEditFinish(0, 5, nullptr, QStringLiteral("New"), false));
    vars.OnCellDoubleClicked(0, 5, nullptr, nullptr, 0);
    EXPECT_FALSE(vars.IsEditing());
    // Commands 1000 to 1004 on row 5 must send nothing: the only report expected below comes from
    // DeleteRow.
    for (const unsigned id : {1000u, 1001u, 1002u, 1003u, 1004u})
        types.OnMenuCommand(0, 5, CDGCtrl::kSectionCellArea, id);
    // DeleteRow asks the host first. The host answers 0, and the grid then finds no row 5 and
    // keeps all 3 rows.
    types.DeleteRow(5);
    EXPECT_EQ(types.GetRowCount(), 3);
    EXPECT_EQ(Text(types, 0, 2), "C");
    for (std::size_t i = 0; i < 3; ++i) {
        // IsDifferent against the rows passed in shows that none of the out-of-range calls wrote
        // into a row.
        EXPECT_FALSE(logic.GetDeviceLogic(static_cast<std::int32_t>(i)).IsDifferent(logicRows[i]));
        EXPECT_FALSE(templates.GetTemplate(static_cast<std::int32_t>(i)).IsDifferent(templateRows[i]));
    }
    // A missing row reads as empty text rather than throwing.
    EXPECT_EQ(Text(logic, 2, 5), "");
    // DeleteRow(5) asked the host, which said yes; the grid then found no such row.
    EXPECT_EQ(host.reports, (std::vector<Report>{{MyDgCatalogueBase::kMsgDeleteDeviceType, 5}}));
}

TEST_F(CatalogueGridsTest, DeviceTypeMenuOnlyOnDataCellsWithTheItemsInOrder)
{
    MyDgDeviceType types;
    Create(types);
    types.SetDeviceTypeList(Types({DeviceType(1, L"A", L"1", 1, 1, ""), DeviceType(2, L"B", L"1", 0, 0, "")}));

    // Headings, side heading and corner: no menu is asked for (an unexpected one fails the test).
    RightClick(types.GetTopHeading(), QPoint(types.GetColumnWidth(0) / 2, 5));
    RightClick(types.GetSideHeading(), QPoint(10, CellCentre(types, 0, 0).y()));
    // Below the last row: an empty menu, which is not shown.
    RightClick(types.GetCellArea(), QPoint(20, 250));
    EXPECT_TRUE(Hooks().Menus().empty());
    // The menu is built but left empty below the last row, and an empty menu is never shown.
    EXPECT_TRUE(types.GetMenu()->actions().isEmpty());

    Hooks().ExpectMenu(-1);
    RightClick(types.GetCellArea(), CellCentre(types, 2, 1));
    ASSERT_EQ(Hooks().Menus().size(), 1u);
    QStringList items;
    for (const QAction* action : types.GetMenu()->actions())
        items.append(action->isSeparator() ? QStringLiteral("-")
                                           : QStringLiteral("%1 %2").arg(action->data().toInt()).arg(action->text()));
    // The ids are not in display order: the export (1005) sits between the edits and the deletes,
    // and the deletes run 1004, 1003, 1000.
    EXPECT_EQ(items, (QStringList{"1001 Specification of Variables...", "1002 Edit Template...", "-",
                                  "1005 Export Data to CSV File", "-", "1004 Delete Specification of Variables",
                                  "1003 Delete Template", "-", "1000 Delete Device Type"}));
}

TEST_F(CatalogueGridsTest, DeviceTypeMenuCommandsGoToTheHostWithTheRow)
{
    MyDgDeviceType types;
    Create(types);
    RecordingHost host;
    types.SetHost(host.Handler());
    types.SetDeviceTypeList(Types({DeviceType(1, L"A", L"1", 1, 1, "a"), DeviceType(2, L"B", L"2", 0, 0, "bb"),
                                        DeviceType(3, L"C", L"3", 1, 0, "ccc")}));
    const std::pair<int, unsigned> commands[] = {
        {1001, MyDgCatalogueBase::kMsgEditVariables},
        {1002, MyDgCatalogueBase::kMsgEditTemplate},
        {1003, MyDgCatalogueBase::kMsgDeleteTemplate},
        {1004, MyDgCatalogueBase::kMsgDeleteVariables},
    };
    // Each command reports its message for row 1 and removes no row.
    for (const auto& [command, message] : commands) {
        // Clearing per command keeps each check down to the one report that command sent.
        host.reports.clear();
        Hooks().ExpectMenu(command);
        RightClick(types.GetCellArea(), CellCentre(types, 0, 1));
        EXPECT_EQ(host.reports, (std::vector<Report>{{message, 1}})) << command;
    }
    EXPECT_EQ(types.GetRowCount(), 3);

    // "Delete Device Type": -1 keeps the row, 0 removes it; the later rows keep their DATA bytes.
    host.reports.clear();
    host.answer = -1;
    Hooks().ExpectMenu(1000);
    RightClick(types.GetCellArea(), CellCentre(types, 0, 1));
    // The first delete is refused with -1, so the row and its text stay.
    EXPECT_EQ(types.GetRowCount(), 3);
    EXPECT_EQ(Text(types, 0, 1), "B");
    host.answer = 0;
    Hooks().ExpectMenu(1000);
    RightClick(types.GetCellArea(), CellCentre(types, 0, 1));
    // Both delete attempts reported row 1, whether the answer was to keep it or to remove it.
    EXPECT_EQ(host.reports, (std::vector<Report>(2, Report(MyDgCatalogueBase::kMsgDeleteDeviceType, 1))));
    ASSERT_EQ(types.GetRowCount(), 2);
    EXPECT_EQ(Text(types, 0, 1), "C");
    // Row numbers follow the grid's position: after the removal, the row of id 3 shows "2".
    EXPECT_EQ(Text(types, -1, 1), "2");
    EXPECT_EQ(types.GetDeviceType(1).m_id, 3);
    EXPECT_EQ(DataOf(types.GetDeviceType(0)), "a");
    // The rows after the removed one keep their own DATA bytes and do not take the bytes of a
    // neighbour.
    EXPECT_EQ(DataOf(types.GetDeviceType(1)), "ccc");
}

TEST_F(CatalogueGridsTest, DeviceTypesKeepTheirDataThroughTheAccessors)
{
    MyDgDeviceType types;
    Create(types);
    std::list<CDBDeviceTypeDescr> list(40);
    auto it = list.begin();
    for (int i = 0; i < 40; ++i, ++it)
        *it = DeviceType(i + 1, L"T" + std::to_wstring(i), L"1", 0, 0, std::string(i + 1, char('a' + i % 26)));
    types.SetDeviceTypeList(list);
    ASSERT_EQ(types.GetRowCount(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(DataOf(types.GetDeviceType(i)), std::string(i + 1, char('a' + i % 26))) << i;

    // Replacing row 5 must update its DATA and its shown text together; hasVars 1 is shown as
    // "Available".
    types.SetDeviceType(5, DeviceType(99, L"KX5", L"3.0", 1, 1, "new bytes"));
    EXPECT_EQ(DataOf(types.GetDeviceType(5)), "new bytes");
    EXPECT_EQ(Text(types, 0, 5), "KX5");
    EXPECT_EQ(Text(types, 2, 5), "Available");
}

TEST_F(CatalogueGridsTest, DeviceTypeExportWritesTheFourColumnsWithoutRowNumbers)
{
    MyDgDeviceType types;
    Create(types);
    types.SetDeviceTypeList(Types({DeviceType(1, L"KX5", L"2.1", 1, 0, ""),
                                        DeviceType(2, L"Термо-1", L"1.0", 0, 1, "")}));
    const std::filesystem::path path = ProgramFolder() / "types.csv";
    // The hooks answer in order: choose export, give the file name, then expect the success box.
    Hooks().ExpectMenu(1005);
    Hooks().ExpectFileName(QString::fromStdString(path.string()));
    Hooks().ExpectBox(QStringLiteral("File was created successfully."), QMessageBox::Information);
    RightClick(types.GetCellArea(), CellCentre(types, 0, 0));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The row numbers are the grid's, not the catalogue's: left out.
    EXPECT_EQ(bytes, "Internal Name;Firmware Version;Specification of variables;Template\r\n"
                     "KX5;2.1;Available;No\r\n"
                     "\xD2\xE5\xF0\xEC\xEE-1;1.0;No;Available\r\n");
}

TEST_F(CatalogueGridsTest, VariableAndParameterCellTexts)
{
    MyDgDeviceVars vars;
    Create(vars);
    std::vector<CDBDevVarDescr> variables{Variable(1, L"SERIAL", 4, 1, 0), Variable(2, L"LABEL", 7, 32, 1)};
    variables[1].m_showText = L"Label";
    vars.SetVariableList(variables);
    // Row 1's columns from -1: row number, display name, constructor name, data type text, size
    // and access.
    const QStringList row1{"2", "Label", "LABEL", QString::fromStdWString(CKelvaroApp::GetDataTypeText(7)), "32",
                           "Read and Write"};
    for (int col = -1; col < 5; ++col)
        EXPECT_EQ(Text(vars, col, 1), row1[col + 1]) << col;
    EXPECT_EQ(Text(vars, 2, 0), QString::fromStdWString(CKelvaroApp::GetDataTypeText(4)));
    EXPECT_EQ(Text(vars, 4, 0), "Read Only");
    EXPECT_EQ(Text(vars, -1, -1), "#");
    // A column past the last one shows an error text rather than throwing.
    EXPECT_EQ(Text(vars, 5, 0), "!!! ERROR !!!");
    CDGCell cell;
    vars.GetEffectiveCell(0, 0, &cell);
    // Column 0, the only editable one, is not grey; columns 1 to 4 are grey and row 1 has the
    // odd-row background.
    EXPECT_NE(cell.GetTextColor(), MyDgCatalogueBase::kGreyText);
    for (int col = 1; col < 5; ++col) {
        vars.GetEffectiveCell(col, 1, &cell);
        EXPECT_EQ(cell.GetTextColor(), MyDgCatalogueBase::kGreyText) << col;
        EXPECT_EQ(cell.GetBackColor(), CDGResizingCtrl::kOddRowColor) << col;
    }

    MyDgDeviceLogic logic;
    Create(logic);
    logic.m_unitMode = 1;
    logic.BuildUnitChoiceList();
    // MEASUNIT_ID outside a unit code's range shows as undefined, never as the code it would wrap to.
    logic.SetDeviceLogicList(std::vector{Parameter<CDeviceLogic>(3, L"T3", 0, 65535), Parameter<CDeviceLogic>(4, L"T4", 1, 65536)});
    const QStringList first{"1", "T3", "Measure Unit Not Set, --", "No", "AIN3", "2",
                            QString::fromStdWString(CKelvaroApp::GetDataTypeText(4)), "Read and Write"};
    for (int col = -1; col < 7; ++col)
        EXPECT_EQ(Text(logic, col, 0), first[col + 1]) << col;
    EXPECT_EQ(Text(logic, 1, 1), "Measure Unit Undefined, ?");
    EXPECT_EQ(Text(logic, 6, 1), "Read Only");
    logic.GetEffectiveCell(2, 0, &cell);
    EXPECT_EQ(cell.GetAlignment(), 36);
    // The logged column is drop-list type 1, and its label text holds the choice list itself.
    EXPECT_EQ(cell.GetCellType(), 1);
    QString label;
    cell.GetLabelText(&label);
    EXPECT_EQ(label, "Yes\nNo\n");
}

TEST_F(CatalogueGridsTest, TheGridsOnScreenAsANewUserSeesThem)
{
    QWidget window;
    window.resize(720, 420);
    MyDgDeviceType types;
    // Two grids share one window, and each gets its own rectangle and a different last argument.
    types.CreateGrid({0, 0, 720, 110}, &window, 1);
    types.SetDeviceTypeList(Types({DeviceType(1, L"KX5", L"2.1", 1, 1, "x"),
                                        DeviceType(2, L"KX3", L"1.4", 1, 0, ""),
                                        DeviceType(3, L"Термо-1", L"1.0", 0, 0, "")}));
    MyDgDeviceTemplate templates;
    templates.CreateGrid({0, 120, 720, 300}, &window, 2);
    templates.m_unitMode = 1;
    templates.BuildUnitChoiceList();
    templates.SetTemplateList(std::vector{Parameter<CDeviceLogicTemplate>(1, L"Room temperature", 1, 0),
                                          Parameter<CDeviceLogicTemplate>(2, L"Room humidity", 1, 10),
                                          Parameter<CDeviceLogicTemplate>(3, L"Battery voltage", 0, 4)});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(Text(types, 2, 0), "Available");
    EXPECT_EQ(Text(types, 3, 0), "Available");
    EXPECT_EQ(Text(types, 2, 2), "No");
    EXPECT_EQ(Text(types, 3, 1), "No");
    EXPECT_EQ(Text(types, -1, -1), "#");
    for (int col = -1; col < 4; ++col)
        EXPECT_FALSE(Text(types, col, -1).contains("???"));

    Hooks().ExpectMenu(-1);
    RightClick(types.GetCellArea(), CellCentre(types, 0, 1));
    ASSERT_EQ(Hooks().Menus().size(), 1u);
    // The recorded texts leave out the separators and the command ids.
    EXPECT_EQ(Hooks().Menus()[0].texts,
              (QStringList{"Specification of Variables...", "Edit Template...", "Export Data to CSV File",
                           "Delete Specification of Variables", "Delete Template", "Delete Device Type"}));

    ASSERT_EQ(templates.GotoCell(1, 0), 0);
    auto* dropList = static_cast<CDGDropListType*>(templates.GetCellTypeByIndex(1));
    dropList->OpenList();
    ASSERT_NE(dropList->GetListBox(), nullptr);
    // Mode 1 offers all 12 unit codes.
    EXPECT_EQ(dropList->GetListBox()->count(), 12);
    ExpectNoMissingTexts(window);
    Screenshot(window, QStringLiteral("app/catalogue-grids/types-and-template-with-unit-list"));
    // The list is closed before the window goes out of scope.
    dropList->CloseList();
}

}
