// The device-type catalogue dialogs on an embedded database with the application's document.
#include "settingsui/CDialogDeviceLogic.h"
#include "settingsui/CDialogDeviceTemplate.h"
#include "settingsui/CDialogDeviceTypeManager.h"
#include "settingsui/CDialogDeviceTypeSettings.h"
#include "settingsui/CDialogDeviceVariables.h"
#include "settingsui/RegisterSettingsOpeners.h"

#include "app/shell/CDialogOpeners.h"
#include "app/shell/CKelvaroApp.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/document/CUpdateHint.h"
#include "database/tests/SqlTestSupport.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "grid/CDGGrid.h"
#include "foundation/ResourceStrings.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Role = CDialogDeviceTypeSettings::Role;

// Loads a resource string in the language that is active at the time of the call, so expected
// texts follow whatever ScopedLanguage has loaded.
QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

// "[A/1]" texts of a type, one line per id.
QString TypeLines(const CDBDeviceTypeDescr& type, std::initializer_list<std::uint32_t> ids)
{
    // Each id is formatted with the type's name and version, and the lines are joined with '\n'. A
    // box built from several resource strings can then be matched as one text, and the order of
    // the ids must match the box's line order.
    QStringList lines;
    for (const std::uint32_t id : ids)
        lines.append(QString::fromStdWString(FormatResourceString(id, type.m_devName, type.m_devVers)));
    return lines.join(QLatin1Char('\n'));
}

// Reads a cell through the grid's own copy routine. The column comes first and the row second, as
// in every call below.
QString GridText(CDGCtrl& grid, int col, std::int32_t row)
{
    QString text;
    grid.CopyCellText(col, row, &text);
    return text;
}

// Integer midpoint of the cell rectangle in the grid's coordinates. For example, left 10 and right
// 31 give x 20. The point is used with GetCellArea() to aim mouse clicks at a cell.
QPoint CellCentre(CDGCtrl& grid, int col, std::int32_t row)
{
    DGRect rect;
    grid.GetCellRect(col, row, &rect);
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Shows the dialog and waits for its first-idle load.
template <typename Dialog>
void ShowLoaded(Dialog& dialog)
{
    // The dialog loads on its first idle pass after show(), so the test polls IsLoaded for up to
    // 30 seconds instead of inspecting the grid at once.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsLoaded(); }, 30000));
}

// Each test gets a running application with a connected database, logged in as root. The
// document's update hints are recorded in m_hints in the order they are emitted.
class CatalogueDialogsTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        ASSERT_TRUE(LogInAs(L"root"));
        // The settings openers are registered per test, and TearDown clears them before stopping
        // the application so the next test registers them afresh.
        RegisterSettingsOpeners();
        // m_context is the connection's context object, so Qt drops the connection when the
        // fixture is destroyed and the lambda never runs on a dead `this`. Tests clear m_hints
        // just before the action whose hints they compare.
        QObject::connect(&Doc(), &CKelvaroDoc::UpdateHint, &m_context,
                         [this](const CUpdateHint& hint) { m_hints.push_back(hint.Number()); });
    }

    void TearDown() override
    {
        // Clears the openers before the application stops.
        CDialogOpeners::Clear();
        StopApplication();
    }

    // Dereferences without a check; SetUp has already asserted that the application is connected.
    CdbLoggers& Db() { return *App().GetDatabase(); }
    // Lines of the application's program log file holding `part`.
    std::size_t FileLog(const std::wstring& part) const
    {
        // The wide text is converted to UTF-8 through QString to match the log file. Tests compare
        // counts taken before and after an action where the same line may already be present.
        return CountLogFile(QString::fromStdWString(part).toStdString());
    }
    CKelvaroDoc& Doc() { return *App().GetCurrentDocument(); }
    // Reads one column straight from the database file, independent of the application's own
    // connection. Each row comes back as a string.
    Strings Query(const std::string& sql) { return QueryColumn(DatabasePath().string(), sql); }
    // Each batch is committed, so rows and triggers made here are visible to the application's
    // connection at once.
    void Run(const std::vector<std::string>& sql) { ExecuteCommitted(DatabasePath().string(), sql); }

    // A statement on the table fails while the returned guard lives.
    std::shared_ptr<void> Refuse(const std::string& table, const std::string& when)
    {
        // The exception and trigger names derive from the table, e.g. REFUSE_DEVVAR. Only one
        // refusal per table can exist at a time.
        const std::string name = "REFUSE_" + table;
        Run({"create exception " + name + " 'refused by the test'"});
        // A before-trigger raising the exception makes every matching statement on the table fail;
        // `when` is the statement kind, such as "delete" or "update".
        Run({"create trigger " + name + " for " + table + " before " + when + " as begin exception " + name +
             "; end"});
        // A shared_ptr holding nullptr still calls its deleter on release, which makes it a scope
        // guard. The trigger is dropped before the exception it raises.
        return std::shared_ptr<void>(nullptr, [this, name](void*) {
            Run({"drop trigger " + name});
            Run({"drop exception " + name});
        });
    }

    // The name becomes both the show text and the variable name; type and size are stored as
    // given.
    struct Variable {
        const wchar_t* name;
        std::int32_t type;
        std::int32_t size;
    };

    // A type with default extended information, the variables (one template row each when asked) and the flags.
    CDBDeviceTypeDescr AddType(const std::wstring& name, const std::vector<Variable>& variables, bool withTemplate,
                               const std::function<void(CDeviceTypeInfo&)>& setInfo = {})
    {
        // The version is always "1". The name must differ between types added in one test because
        // the database persists across cases.
        CDeviceType type;
        type.m_devName = name;
        type.m_devVers = L"1";
        // The info starts at its defaults, and setInfo, when given, adjusts it before
        // StoreTypeInfo writes it into the type. The info therefore goes to the database with
        // SaveDeviceType.
        CDeviceTypeInfo* info = type.ResetTypeInfo();
        if (setInfo)
            setInfo(*info);
        type.StoreTypeInfo();
        // HAS_VARS follows the variable list, but HAS_TEMPLATE follows withTemplate alone. A type
        // without variables can still claim a template.
        type.m_hasVars = variables.empty() ? 0 : 1;
        type.m_hasTemplate = withTemplate ? 1 : 0;
        type.m_id = Db().SaveDeviceType(type);
        EXPECT_NE(type.m_id, 0);
        for (const Variable& variable : variables) {
            CDBDevVarDescr row;
            row.m_devTypeId = type.m_id;
            row.m_showText = variable.name;
            row.m_varName = variable.name;
            row.m_varType = variable.type;
            row.m_varSize = variable.size;
            row.m_id = Db().AddDevVar(row);
            EXPECT_NE(row.m_id, 0);
            // The ids gather across every AddType call in the test. AddLogger uses the first of
            // them, the first variable added in the test, whatever its type.
            m_variableIds.push_back(row.m_id);
            if (withTemplate) {
                // With a template, each variable gets exactly one template row, which is why
                // RowsOfType reports equal DEVVAR and DEVTEMPLATE counts for these types.
                EXPECT_NE(Db().AddDevTemplate(CDBDevTemplateDescr(0, type.m_id, row.m_id, 0, variable.name, 1, 1)), 0);
            }
        }
        CDBDeviceTypeDescr row;
        // Narrows the device type to its database description by assignment, keeping the id just
        // saved.
        row = type;
        return row;
    }

    // A logger of the type with a parameter, a value, an event, a label link and a period, in the database and in
    // the document.
    CDevice* AddLogger(std::int32_t typeId, const std::wstring& serialNo, bool withLogic = true)
    {
        // Each logger adds one row to DEVICEHISTORY, DEVICELABEL and ARCHPERIOD. It adds one
        // DEVICELOGIC row with one ARCHDATA row only with logic, so RowsOfType counts "1 1 1 1 1
        // 1" per logger with logic.
        CDBDeviceDescr row;
        row.m_devTypeId = typeId;
        row.m_serialNo = serialNo;
        row.m_hasLogic = withLogic ? 1 : 0;
        row.m_id = Db().AddDevice(row);
        EXPECT_NE(row.m_id, 0);
        const std::string id = std::to_string(row.m_id);
        if (withLogic) {
            const std::int32_t logic =
                Db().AddDevLogic(CDBDevLogicDescr(0, row.m_id, m_variableIds.front(), 0, L"T", 1, 1), true);
            // The archive value hangs on the new logic row's id, so it is counted through
            // DEVICELOGIC.
            Run({"insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (" + std::to_string(logic) +
                 ", '01.01.2020 00:00:00.0000', 0, 1)"});
        }
        Run({"insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE) values (" + id +
                 ", '01.01.2020 00:00:00.0000', 1, 2, 1)",
             "insert into DEVICELABEL (ID, DEVICE_ID, LABEL_ID, ISACTIVE, BEGIN_TIME, END_TIME) values (" + id + ", " +
                 id + ", 1, 1, '01.01.2020 00:00:00.0000', '01.01.2020 00:00:00.0000')",
             "insert into ARCHPERIOD (DEVICE_ID, DATETIME, PERIOD) values (" + id +
                 ", '01.01.2020 00:00:00.0000', 120)"});
        // The document takes ownership of the new device; the returned pointer stays valid while
        // the document keeps it.
        return Doc().AddDevice(std::make_unique<CDevice>(row), true);
    }

    // Rows of the type's loggers in DEVICE, DEVICELOGIC, ARCHDATA, DEVICEHISTORY, DEVICELABEL, ARCHPERIOD, and the
    // type's rows in DEVVAR and DEVTEMPLATE.
    std::string RowsOfType(std::int32_t typeId)
    {
        // ofLoggers ends with ')' that closes its "(select count(*)" opener. That is why the
        // DEVICELOGIC, DEVICEHISTORY, DEVICELABEL and ARCHPERIOD pieces have no closing
        // parenthesis of their own.
        const std::string t = std::to_string(typeId);
        const std::string ofLoggers = " where DEVICE_ID in (select ID from DEVICE where DEV_TYPE_ID = " + t + "))";
        // RDB$DATABASE has exactly one row, so the query yields one string such as "2 2 2 2 2 2 /
        // 2 2": logger rows, then a slash, then variable and template rows.
        return Query("select (select count(*) from DEVICE where DEV_TYPE_ID = " + t + ") || ' ' || "
                     "(select count(*) from DEVICELOGIC" + ofLoggers + " || ' ' || "
                     "(select count(*) from ARCHDATA where PARAM_ID in (select ID from DEVICELOGIC" + ofLoggers +
                     ") || ' ' || (select count(*) from DEVICEHISTORY" + ofLoggers + " || ' ' || "
                     "(select count(*) from DEVICELABEL" + ofLoggers + " || ' ' || "
                     "(select count(*) from ARCHPERIOD" + ofLoggers + " || ' / ' || "
                     "(select count(*) from DEVVAR where DEVTYPE_ID = " + t + ") || ' ' || "
                     "(select count(*) from DEVTEMPLATE where DEVTYPE_ID = " + t + ") from RDB$DATABASE")
            .at(0);
    }

    std::string Flags(std::int32_t typeId)
    {
        // Gives "HAS_VARS HAS_TEMPLATE", e.g. "1 1" for a type added with variables and a
        // template.
        return Query("select HAS_VARS || ' ' || HAS_TEMPLATE from SUPDEVTYPE where ID = " + std::to_string(typeId))
            .at(0);
    }

    std::vector<std::int32_t> m_variableIds;
    std::vector<std::uint32_t> m_hints;
    QObject m_context;
};

TEST_F(CatalogueDialogsTest, DeletingATypeAsksMoreWhenItHasLoggersAndTakesThemEverywhere)
{
    // Each case sets the number of loggers, the answer to the second question, the expected
    // result, the hints in order and the rows left afterwards.
    struct Case {
        const char* name;
        int loggers;
        bool confirmSecond;
        long answer;
        std::vector<std::uint32_t> hints;
        std::string rowsAfter;
    };
    // Without loggers only the first question is asked. With two loggers a second warning follows;
    // declining it aborts with all rows kept, two of each per table.
    const Case cases[] = {
        {"no loggers", 0, true, CDGResizingCtrl::kHostDone, {}, "0 0 0 0 0 0 / 0 0"},
        {"two loggers, one linked", 2, true, CDGResizingCtrl::kHostDone, {10106, 10104, 10104},
         "0 0 0 0 0 0 / 0 0"},
        {"second question declined", 2, false, CDGResizingCtrl::kHostAborted, {}, "2 2 2 2 2 2 / 2 2"},
    };
    int index = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A second type with its own logger is added each time. It must keep "1 1 1 1 1 1 / 1 1",
        // which shows that only rows of the deleted type go.
        const CDBDeviceTypeDescr kept = AddType(L"Kept" + std::to_wstring(index), {{L"x", 0, 1}}, true);
        const CDBDeviceTypeDescr type =
            AddType(L"Type" + std::to_wstring(index), {{L"a", 0, 1}, {L"b", 0, 1}}, true);
        for (int i = 0; i < test.loggers; ++i) {
            CDevice* device = AddLogger(type.m_id, L"SN" + std::to_wstring(index) + std::to_wstring(i));
            // Only the first logger is linked to a detected device, so the deletion meets both a
            // linked and an unlinked logger.
            if (i == 0)
                Doc().LinkDetectedDevice(Doc().AddConnected(std::make_unique<CDetectedDevice>(), true), device);
        }
        AddLogger(kept.m_id, L"K" + std::to_wstring(index));
        const std::size_t documentBefore = Doc().GetDevices().size();
        ++index;

        CDialogDeviceTypeManager manager;
        ShowLoaded(manager);
        std::int32_t row = 0;
        // The grid's row order differs from the order of adding, so the row is found by the type's
        // id.
        while (manager.Grid().GetDeviceType(row).m_id != type.m_id)
            ++row;
        m_hints.clear();
        // The count is taken before the action because earlier cases may have written the same
        // line.
        const std::size_t deletedBefore = FileLog(FormatResourceString(45154));
        // The boxes are expected in order with their answers, and VerifyAllUsed checks that each
        // was shown.
        Hooks().ExpectBox(TypeLines(type, {40640}), QMessageBox::Question, QMessageBox::Yes);
        if (test.loggers > 0)
            Hooks().ExpectBox(TypeLines(type, {40641, 40642, 40643}), QMessageBox::Warning,
                              test.confirmSecond ? QMessageBox::Yes : QMessageBox::No);
        EXPECT_EQ(manager.OnDeleteType(row), test.answer);
        Hooks().VerifyAllUsed();

        EXPECT_EQ(m_hints, test.hints);
        // Loggers leave the document only when the deletion completes. For example, two loggers
        // and kHostDone shrink it by 2, and a declined case by 0.
        const std::size_t removed = test.answer == CDGResizingCtrl::kHostDone ? test.loggers : 0;
        EXPECT_EQ(Doc().GetDevices().size(), documentBefore - removed);
        EXPECT_EQ(RowsOfType(type.m_id), test.rowsAfter);
        EXPECT_EQ(RowsOfType(kept.m_id), "1 1 1 1 1 1 / 1 1");
        // Exactly one deletion line is logged per completed deletion, even with no loggers.
        EXPECT_EQ(FileLog(FormatResourceString(45154)) - deletedBefore,
                  test.answer == CDGResizingCtrl::kHostDone ? 1u : 0u);
    }
}

TEST_F(CatalogueDialogsTest, VariableListOfATypeWithLoggersIsKeptAndOtherwiseGoesWithItsTemplate)
{
    // Added first with a logger; added second without one but with two variables. The manager
    // lists "Unused" in row 0.
    const CDBDeviceTypeDescr used = AddType(L"Used", {{L"a", 0, 1}}, true);
    AddLogger(used.m_id, L"SN1");
    const CDBDeviceTypeDescr unused = AddType(L"Unused", {{L"a", 0, 1}, {L"b", 0, 1}}, true);

    CDialogDeviceTypeManager manager;
    ShowLoaded(manager);
    ASSERT_EQ(manager.Grid().GetDeviceType(1).m_id, used.m_id);
    ASSERT_EQ(manager.Grid().GetDeviceType(0).m_id, unused.m_id);

    // For a type with loggers, the question is followed by an information box only. The handler
    // aborts without touching any row or flag.
    Hooks().ExpectBox(TypeLines(used, {40653}), QMessageBox::Question, QMessageBox::Yes);
    Hooks().ExpectBox(TypeLines(used, {40641, 40654, 40655}), QMessageBox::Information);
    EXPECT_EQ(manager.OnDeleteVariables(1), CDGResizingCtrl::kHostAborted);
    EXPECT_EQ(RowsOfType(used.m_id), "1 1 1 1 1 1 / 1 1");
    EXPECT_EQ(Flags(used.m_id), "1 1");

    Hooks().ExpectBox(TypeLines(unused, {40653}), QMessageBox::Question, QMessageBox::Yes);
    // Without loggers a warning asks to delete the template too. After Yes, both lists and both
    // flags go, and columns 2 and 3 show text 40184.
    Hooks().ExpectBox(TypeLines(unused, {40656, 40657, 40658}), QMessageBox::Warning, QMessageBox::Yes);
    EXPECT_EQ(manager.OnDeleteVariables(0), CDGResizingCtrl::kHostDone);
    EXPECT_EQ(RowsOfType(unused.m_id), "0 0 0 0 0 0 / 0 0");
    EXPECT_EQ(Flags(unused.m_id), "0 0");
    EXPECT_EQ(GridText(manager.Grid(), 2, 0), Text(40184));
    EXPECT_EQ(GridText(manager.Grid(), 3, 0), Text(40184));
    // Nothing left to delete.
    EXPECT_EQ(manager.OnDeleteVariables(0), CDGResizingCtrl::kHostNothingToDo);
    EXPECT_EQ(manager.OnDeleteTemplate(0), CDGResizingCtrl::kHostNothingToDo);
}

TEST_F(CatalogueDialogsTest, RefusedDeleteKeepsFlagsAndRowsAndAnswersFailure)
{
    struct Case {
        const char* table;
        // A pointer to a manager member, called below with .* on the same manager for each case.
        long (CDialogDeviceTypeManager::*handler)(std::int32_t);
        std::vector<std::uint32_t> questions;
        std::uint32_t error;
    };
    // Deleting the template asks one question; deleting the variables asks a second one that
    // includes the template.
    const Case cases[] = {
        {"DEVTEMPLATE", &CDialogDeviceTypeManager::OnDeleteTemplate, {40652}, 45160},
        {"DEVVAR", &CDialogDeviceTypeManager::OnDeleteVariables, {40653, 40656}, 45164},
    };
    const CDBDeviceTypeDescr type = AddType(L"A", {{L"a", 0, 1}, {L"b", 0, 1}}, true);
    CDialogDeviceTypeManager manager;
    ShowLoaded(manager);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.table);
        // The guard lives for one iteration, so the DEVVAR case does not meet the DEVTEMPLATE
        // trigger.
        const auto refusal = Refuse(test.table, "delete");
        Hooks().ExpectBox(TypeLines(type, {test.questions[0]}), QMessageBox::Question, QMessageBox::Yes);
        if (test.questions.size() > 1)
            Hooks().ExpectBox(TypeLines(type, {40656, 40657, 40658}), QMessageBox::Warning, QMessageBox::Yes);
        // The refused delete leaves the flags at "1 1", both lists at two rows and column 3 at
        // text 40183. It logs its error text exactly once.
        EXPECT_EQ((manager.*test.handler)(0), CDGResizingCtrl::kHostFailed);
        EXPECT_EQ(Flags(type.m_id), "1 1");
        EXPECT_EQ(RowsOfType(type.m_id), "0 0 0 0 0 0 / 2 2");
        EXPECT_EQ(GridText(manager.Grid(), 3, 0), Text(40183));
        const std::wstring error = FormatResourceString(test.error, type.m_devName, type.m_devVers);
        EXPECT_EQ(FileLog(error), 1u);
    }
    // Neither 45161 nor 45165 appears in the log after the refusals.
    EXPECT_EQ(FileLog(FormatResourceString(45161)), 0u);
    EXPECT_EQ(FileLog(FormatResourceString(45165)), 0u);
}

TEST_F(CatalogueDialogsTest, DecliningToCreateAMissingVariableListLeavesTheRow)
{
    // No variables and no template, so both flags are 0.
    const CDBDeviceTypeDescr type = AddType(L"Bare", {}, false);
    CDialogDeviceTypeManager manager;
    ShowLoaded(manager);
    // Opening the variables of a type without a list first asks to create it. No means the handler
    // does nothing and the row keeps HAS_VARS 0.
    Hooks().ExpectBox(TypeLines(type, {40650}), QMessageBox::Question, QMessageBox::No);
    EXPECT_EQ(manager.OnVariables(0), CDGResizingCtrl::kHostNothingToDo);
    EXPECT_EQ(manager.Grid().GetDeviceType(0).m_hasVars, 0);
    EXPECT_EQ(GridText(manager.Grid(), 2, 0), Text(40184));
    EXPECT_EQ(Flags(type.m_id), "0 0");
}

// Each role tests the chosen variable; a refused one leaves the role unassigned and back in the choice.
// Regression: a type without extended information showed box 40710 again after every OK, so its dialogs could not
// be left. Each opening shows the box once and closes the dialog; the manager stays usable.
TEST_F(CatalogueDialogsTest, TypeWithoutExtendedInformationShowsItsBoxOncePerOpeningAndCloses)
{
    // DATA is set to null after saving, so the type has no extended information while its
    // variables, template and logger remain.
    const CDBDeviceTypeDescr type = AddType(L"NoInfo", {{L"T1", 6, 1}}, true);
    Run({"update SUPDEVTYPE set DATA = null where ID = " + std::to_string(type.m_id)});
    // The logger is needed for the logic dialog.
    CDevice* device = AddLogger(type.m_id, L"SN9");
    CDialogDeviceTypeManager manager;
    ShowLoaded(manager);

    struct Case {
        const char* dialog;
        int number;
        std::function<void()> open;
    };
    // Each case opens its dialog: through the manager for variables and template, directly with
    // the manager as parent for logical parameters.
    const Case cases[] = {
        {"variables", CDialogDeviceVariables::kDialogId,
         [&] { EXPECT_EQ(manager.OnVariables(0), CDGResizingCtrl::kHostDone); }},
        {"template", CDialogDeviceTemplate::kDialogId,
         [&] { EXPECT_EQ(manager.OnTemplate(0), CDGResizingCtrl::kHostDone); }},
        {"logical parameters", CDialogDeviceLogic::kDialogId,
         [&] {
             CDialogDeviceLogic dialog(device, &manager);
             EXPECT_EQ(Hooks().ExecDialog(dialog), QDialog::Rejected);
         }},
    };
    for (const Case& test : cases) {
        // Two openings per dialog show that the box appears again on a new opening but only once
        // within it.
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(std::string(test.dialog) + ", opening " + std::to_string(opening));
            const std::size_t boxesBefore = Hooks().Boxes().size();
            Hooks().ExpectBox(Text(40710), QMessageBox::Critical);
            // The handler waits up to 30 seconds for the dialog to hide itself after the box, then
            // lets pending events run.
            Hooks().ExpectDialog(test.number, [](QDialog& dialog) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000));
                QCoreApplication::processEvents();
            });
            test.open();
            Hooks().VerifyAllUsed();
            // The box count grows by exactly one per opening.
            EXPECT_EQ(Hooks().Boxes().size(), boxesBefore + 1);
        }
    }
    // The manager stays visible after the six openings.
    EXPECT_TRUE(manager.isVisible());
}

TEST_F(CatalogueDialogsTest, RoleRequirementsAcceptOrRefuseTheChosenVariable)
{
    struct Case {
        Role role;
        Variable variable;
        QString refusal;
    };
    // The expected refusal text for the date-time case is formatted with the arguments shown.
    const QString dateTimeType = QString::fromStdWString(FormatResourceString(
        40633, std::wstring(L"v"), 8, std::wstring(L"Дата и время")));
    // The cases give the label role, for example, type 2 size 10 (accepted) and type 4 size 20
    // (refused, text naming 20). The date-time role refuses type 6 and type 8 size 2 but accepts
    // type 8 size 1. The time-zone role refuses type 1 size 2. The daylight-saving role refuses
    // type 0 size 3 and accepts size 1.
    const Case cases[] = {
        {CDialogDeviceTypeSettings::kRoleLabel, {L"v", 2, 10}, {}},
        {CDialogDeviceTypeSettings::kRoleLabel, {L"v", 4, 20},
         QString::fromStdWString(FormatResourceString(40632, std::wstring(L"v"), 20u))},
        {CDialogDeviceTypeSettings::kRoleDateTime, {L"v", 6, 2}, dateTimeType},
        {CDialogDeviceTypeSettings::kRoleDateTime, {L"v", 8, 2},
         QString::fromStdWString(FormatResourceString(40634, std::wstring(L"v")))},
        {CDialogDeviceTypeSettings::kRoleDateTime, {L"v", 8, 1}, {}},
        {CDialogDeviceTypeSettings::kRoleTimeZone, {L"v", 1, 2},
         QString::fromStdWString(FormatResourceString(40635, std::wstring(L"v")))},
        {CDialogDeviceTypeSettings::kRoleDaylightSaving, {L"v", 0, 3},
         QString::fromStdWString(FormatResourceString(40636, std::wstring(L"v")))},
        {CDialogDeviceTypeSettings::kRoleDaylightSaving, {L"v", 0, 1}, {}},
    };
    for (const Case& test : cases) {
        // Accepted cases have an empty refusal and so an empty trace.
        SCOPED_TRACE(test.refusal.toStdString());
        CDeviceType type;
        type.m_devName = L"A";
        type.m_devVers = L"1";
        // m_modified starts at 0 so that an accepted choice can be seen by its turning to 1.
        type.ResetTypeInfo()->m_modified = 0;
        CDBDevVarDescr variable;
        // Id 7 is both the added variable's id and the chosen id, so an accepted role stores 7.
        variable.m_id = 7;
        variable.m_showText = test.variable.name;
        variable.m_varType = test.variable.type;
        variable.m_varSize = test.variable.size;
        CDialogDeviceTypeSettings settings(type);
        settings.AddVariable(variable);
        settings.show();
        if (!test.refusal.isEmpty())
            Hooks().ExpectBox(test.refusal, QMessageBox::Critical);
        settings.OnVariableChosen(test.role, 7);
        Hooks().VerifyAllUsed();
        const CDeviceTypeInfo& info = *settings.Type().GetTypeInfo();
        // Indexed by test.role, so the roles must number 0 to 3 in the order label, date-time,
        // time zone, daylight saving.
        const std::int32_t ids[] = {info.m_labelVariableId, info.m_dateTimeVariableId, info.m_timeZoneVariableId,
                                    info.m_dstVariableId};
        const bool accepted = test.refusal.isEmpty();
        EXPECT_EQ(ids[test.role], accepted ? 7 : 0);
        EXPECT_EQ(info.m_modified, accepted ? 1 : 0);
        // The choice holds the placeholder 40630 at index 0 and the variable at index 1. A refusal
        // leaves the placeholder selected.
        QComboBox& choice = settings.Choice(test.role);
        ASSERT_EQ(choice.count(), 2);
        EXPECT_EQ(choice.currentIndex(), accepted ? 1 : 0);
        EXPECT_EQ(choice.itemText(0), Text(40630));
        // The variable is offered to the other roles only while unassigned.
        const Role other = test.role == CDialogDeviceTypeSettings::kRoleLabel
                               ? CDialogDeviceTypeSettings::kRoleTimeZone
                               : CDialogDeviceTypeSettings::kRoleLabel;
        settings.FillVariableChoice(other);
        EXPECT_EQ(settings.Choice(other).count(), accepted ? 1 : 2);
    }
}

// Only the label is needed by a type without 6-byte time and time zone.
TEST_F(CatalogueDialogsTest, UseOfVariablesKeepsCancelledChangesOutAndStoresUnsavedInformationOnClose)
{
    // The label variable is type 0 size 20. With 6-byte time and time zone switched off in the
    // info, only the label role is expected to be needed.
    const CDBDeviceTypeDescr row = AddType(L"A", {{L"Label", 0, 20}, {L"Other", 2, 1}}, false,
                                           [](CDeviceTypeInfo& info) {
                                               info.m_dateTime6ByteSupported = 0;
                                               info.m_timeZoneSupported = 0;
                                           });
    const std::int32_t labelId = m_variableIds[0];
    CDialogDeviceVariables dialog(row);
    // The state text and the button are found by their numbers within the dialog.
    auto* state = FindByNumber<QLabel>(dialog, CDialogDeviceVariables::kStateText);
    auto* use = FindByNumber<QPushButton>(dialog, CDialogDeviceVariables::kUseOfVariables);
    ASSERT_TRUE(state != nullptr && use != nullptr);
    EXPECT_EQ(state->text(), Text(40621));
    // Before the variables are shown the button only says that they are loading.
    Hooks().ExpectBox(Text(48308), QMessageBox::Information);
    dialog.OnUseOfVariables();
    ShowLoaded(dialog);
    EXPECT_EQ(dialog.Grid().GetRowCount(), 2);
    EXPECT_EQ(state->text(), Text(40623));
    ExpectNoMissingTexts(dialog);

    // Builds a handler that picks the label variable and then clicks button 1 or 2. This test
    // treats 1 as keeping the choice and 2 as cancelling it.
    const auto chooseLabel = [labelId](bool confirm) {
        return [labelId, confirm](QDialog& shown) {
            auto& settings = dynamic_cast<CDialogDeviceTypeSettings&>(shown);
            ExpectNoMissingTexts(settings);
            settings.OnVariableChosen(CDialogDeviceTypeSettings::kRoleLabel, labelId);
            QTest::mouseClick(FindByNumber<QPushButton>(settings, confirm ? 1 : 2), Qt::LeftButton);
        };
    };
    // Reloads the type from the database to read the stored label id. It gives -1 when no
    // information could be read.
    const auto stored = [this, &row] {
        CDeviceType type(row);
        EXPECT_TRUE(Db().LoadDeviceTypeData(type));
        type.ReadTypeInfo();
        return type.GetTypeInfo() != nullptr ? type.GetTypeInfo()->m_labelVariableId : -1;
    };

    // After the cancelled choice, the info, the state text and the stored value are all unchanged.
    Hooks().ExpectDialog(CDialogDeviceTypeSettings::kDialogId, chooseLabel(false));
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(dialog.Type().GetTypeInfo()->m_labelVariableId, 0);
    EXPECT_EQ(state->text(), Text(40623));
    EXPECT_EQ(stored(), 0);

    {
        // The update refusal lasts only to the closing brace. The confirmed choice stays in memory
        // (state 40622 plus 40624) while the stored value is still 0.
        const auto refusal = Refuse("SUPDEVTYPE", "update");
        Hooks().ExpectDialog(CDialogDeviceTypeSettings::kDialogId, chooseLabel(true));
        QTest::mouseClick(use, Qt::LeftButton);
    }
    EXPECT_EQ(dialog.Type().GetTypeInfo()->m_labelVariableId, labelId);
    EXPECT_EQ(state->text(), Text(40622) + Text(40624));
    EXPECT_EQ(stored(), 0);

    // With updates allowed again, even a rejected settings dialog leads to the unsaved information
    // being written: the stored value becomes labelId and the state shows 40622 alone.
    Hooks().ExpectDialog(CDialogDeviceTypeSettings::kDialogId, [](QDialog& shown) { shown.reject(); });
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(state->text(), Text(40622));
    EXPECT_EQ(stored(), labelId);
}

// An edited display name is written at once; a write the database refuses is logged and the old name shown.
TEST_F(CatalogueDialogsTest, EditedDisplayNamesAreStoredOrLoggedAndKeptAsTheyWere)
{
    const CDBDeviceTypeDescr type = AddType(L"A", {{L"Temperature", 6, 1}}, true);
    CDevice* device = AddLogger(type.m_id, L"SN1");
    struct Case {
        const char* table;
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<MyDgDisplayNameBase&(QDialog&)> grid;
        std::function<std::wstring(QDialog&)> rowName;
        std::wstring error;
    };
    // Each case has its own dialog, grid and name accessor over a table holding one row for this
    // type, and its own expected error text.
    const Case cases[] = {
        {"DEVVAR", [&] { return std::make_unique<CDialogDeviceVariables>(type); },
         [](QDialog& d) -> MyDgDisplayNameBase& { return static_cast<CDialogDeviceVariables&>(d).Grid(); },
         [](QDialog& d) { return static_cast<CDialogDeviceVariables&>(d).Grid().GetVariable(0).m_showText; },
         FormatResourceString(45150, std::wstring(L"Temperature"))},
        {"DEVTEMPLATE", [&] { return std::make_unique<CDialogDeviceTemplate>(type); },
         [](QDialog& d) -> MyDgDisplayNameBase& { return static_cast<CDialogDeviceTemplate&>(d).Grid(); },
         [](QDialog& d) { return static_cast<CDialogDeviceTemplate&>(d).Grid().GetTemplate(0).m_showText; },
         FormatResourceString(45170, type.m_devName, type.m_devVers, std::wstring(L"Temperature"), 0)},
        {"DEVICELOGIC", [&] { return std::make_unique<CDialogDeviceLogic>(device); },
         [](QDialog& d) -> MyDgDisplayNameBase& { return static_cast<CDialogDeviceLogic&>(d).Grid(); },
         [](QDialog& d) { return static_cast<CDialogDeviceLogic&>(d).Grid().GetDeviceLogic(0).m_showText; },
         FormatResourceString(45171, std::wstring(L"SN1"), std::wstring(L"Temperature"), 0)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.table);
        std::unique_ptr<QDialog> dialog = test.open();
        dialog->show();
        // Waits for exactly one row before editing, since the grid fills after show().
        ASSERT_TRUE(QTest::qWaitFor([&] { return test.grid(*dialog).GetRowCount() == 1; }, 30000));
        const std::string stored = "select SHOWTEXT from " + std::string(test.table);
        MyDgDisplayNameBase& grid = test.grid(*dialog);

        // The quotes in the name show that the text reaches the database unchanged.
        EXPECT_TRUE(grid.OnEditFinish(0, 0, nullptr, QStringLiteral("Inside 'air'"), false));
        EXPECT_EQ(test.rowName(*dialog), L"Inside 'air'");
        EXPECT_EQ(Query(stored + " order by ID").at(0), "Inside 'air'");

        // With updates refused, the row, the grid cell and the database all keep the previous
        // name, and the error text is logged exactly once.
        const auto refusal = Refuse(test.table, "update");
        grid.OnEditFinish(0, 0, nullptr, QStringLiteral("Outside"), false);
        EXPECT_EQ(test.rowName(*dialog), L"Inside 'air'");
        EXPECT_EQ(GridText(grid, 0, 0), QStringLiteral("Inside 'air'"));
        EXPECT_EQ(Query(stored + " order by ID").at(0), "Inside 'air'");
        EXPECT_EQ(FileLog(test.error), 1u);
    }
    // Every refusal went to the application's database reporter.
    EXPECT_EQ(FileLog(LoadResourceString(45005)), 3u);
}

TEST_F(CatalogueDialogsTest, LogicalParametersFromTheTemplatesOpenInTheLogicDialog)
{
    const CDBDeviceTypeDescr type = AddType(L"A", {{L"T1", 6, 1}, {L"T2", 6, 1}}, true);
    // Without logic, so DEVICELOGIC starts empty and every row counted at the end comes from the
    // templates.
    CDevice* device = AddLogger(type.m_id, L"SN7", false);
    // Creating the logic first asks a question naming the serial number, answered Yes, and then
    // opens the logic dialog.
    Hooks().ExpectBox(QString::fromStdWString(FormatResourceString(40703, std::wstring(L"SN7"))),
                      QMessageBox::Question, QMessageBox::Yes);
    std::vector<std::wstring> shown;
    QString title;
    Hooks().ExpectDialog(CDialogDeviceLogic::kDialogId, [&](QDialog& dialog) {
        auto& logic = dynamic_cast<CDialogDeviceLogic&>(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return logic.IsLoaded(); }, 30000));
        // The names are sorted before comparing because the grid's order is not checked.
        for (std::int32_t row = 0; row < logic.Grid().GetRowCount(); ++row)
            shown.push_back(logic.Grid().GetDeviceLogic(row).GetVariable().m_varName);
        title = logic.windowTitle();
    });
    CDeviceSynchronizeTool().CreateLogicByTemplate(*device);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"T1", L"T2"}));
    EXPECT_EQ(title, QString::fromStdWString(FormatResourceString(40673, std::wstring(L"SN7"), type.m_devName,
                                                                  type.m_devVers)));
    // Two template rows give two logical parameters.
    EXPECT_EQ(Query("select count(*) from DEVICELOGIC"), Strings{"2"});
}

TEST_F(CatalogueDialogsTest, ManagerFitsItsTextsInEveryShippedLanguage)
{
    AddType(L"KL-100", {{L"T", 6, 1}}, true);
    AddType(L"KL-200", {}, false);
    for (const char* file : kShippedLanguageFiles) {
        SCOPED_TRACE(file);
        // The language stays loaded while `language` lives, so the manager built inside the loop
        // uses it.
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        CDialogDeviceTypeManager manager;
        ShowLoaded(manager);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
        ExpectNoMissingTexts(manager);
        // The screenshot name carries the first ten characters of the language file's name.
        Screenshot(manager, QStringLiteral("settingsui/device-type-manager-%1").arg(QString::fromLatin1(file, 10)));
        EXPECT_TRUE(TextsFit(manager));
    }
}

// Regression: "Unsigned Integer (2b..." was cut in the data type column of the variables.
TEST_F(CatalogueDialogsTest, TheGridsOfATypeShowTheirTextsWholeInEveryLanguage)
{
    std::vector<Variable> variables;
    // Nine variables of size 1, with types 0 to 6, 8 and 9, put every data type text into the
    // variables grid.
    const wchar_t* names[] = {L"STATE", L"FLAGS", L"COUNTER", L"OFFSET", L"SERIAL", L"DELTA", L"T1", L"CLOCK", L"SUM"};
    const std::int32_t types[] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    for (std::size_t i = 0; i < std::size(types); ++i)
        variables.push_back({names[i], types[i], 1});
    const CDBDeviceTypeDescr type = AddType(L"KT-100", variables, true);
    CDevice* device = AddLogger(type.m_id, L"SN100234");
    // Factories build each dialog only after its language is loaded, so each grid's texts are in
    // that language.
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [&] { return std::make_unique<CDialogDeviceVariables>(type); },
        [&] { return std::make_unique<CDialogDeviceTemplate>(type); },
        [&] { return std::make_unique<CDialogDeviceLogic>(device); },
        [] { return std::make_unique<CDialogDeviceTypeManager>(); },
    };
    for (const char* file : kEveryLanguageFile) {
        const QString language = QString::fromLatin1(LanguageName(file)).left(10);
        SCOPED_TRACE(language.toStdString());
        const ScopedLanguage texts(file);
        ASSERT_TRUE(texts.Loaded());
        for (std::size_t place = 0; place < std::size(dialogs); ++place) {
            std::unique_ptr<QDialog> dialog = dialogs[place]();
            dialog->show();
            // Waits until the first grid in the dialog has rows. processEvents then lets the
            // layout settle before the screenshot and the fit check.
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->findChild<CDGCtrl*>()->GetRowCount() > 0; }, 30000));
            QApplication::processEvents();
            SCOPED_TRACE(dialog->objectName().toStdString());
            Screenshot(*dialog, QStringLiteral("settingsui/device-type-grid-%1-%2").arg(place).arg(language));
            EXPECT_TRUE(TextsFit(*dialog));
        }
    }
}

TEST_F(CatalogueDialogsTest, ManagerFromTheMainFrameDeletesATemplateFromTheRowMenu)
{
    // The first type has a template and the second none, so only row 0 offers a template to
    // delete.
    const CDBDeviceTypeDescr first = AddType(L"KL-100", {{L"T", 6, 1}}, true);
    AddType(L"KL-200", {}, false);
    CMainFrame frame(App());
    frame.resize(1024, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    // The action with id 32783 opens the manager modally. The checks run in this handler while the
    // dialog is open.
    Hooks().ExpectDialog(CDialogDeviceTypeManager::kDialogId, [&](QDialog& dialog) {
        auto& manager = dynamic_cast<CDialogDeviceTypeManager&>(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager.IsLoaded(); }, 30000));
        MyDgDeviceType& grid = manager.Grid();
        ASSERT_EQ(grid.GetRowCount(), 2);
        EXPECT_EQ(GridText(grid, 0, 0), QStringLiteral("KL-100"));
        EXPECT_EQ(GridText(grid, 0, 1), QStringLiteral("KL-200"));
        // Column 3 shows 40183 for a type with a template and 40184 once it is deleted.
        EXPECT_EQ(GridText(grid, 3, 0), Text(40183));

        // The right-click opens the row menu, where the delete-template item is taken, followed by
        // the question answered Yes.
        Hooks().ExpectMenu(MyDgDeviceType::kIdDeleteTemplate);
        Hooks().ExpectBox(TypeLines(first, {40652}), QMessageBox::Question, QMessageBox::Yes);
        const QPoint at = CellCentre(grid, 0, 0);
        QTest::mousePress(grid.GetCellArea(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(grid.GetCellArea(), Qt::RightButton, Qt::NoModifier, at);
        EXPECT_EQ(GridText(grid, 3, 0), Text(40184));
        // The grid must span at least 600 by 250 in the manager.
        EXPECT_EQ(grid.width() >= 600 && grid.height() >= 250, true);
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("settingsui/device-type-manager"));
        EXPECT_TRUE(TextsFit(dialog));
    });
    FindAction(frame, 32783)->trigger();
    // Deleting the template clears only HAS_TEMPLATE; HAS_VARS stays 1, and no template rows
    // remain.
    EXPECT_EQ(Flags(first.m_id), "1 0");
    EXPECT_EQ(Query("select count(*) from DEVTEMPLATE"), Strings{"0"});
}

}
