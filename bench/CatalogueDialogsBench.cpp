// The device-type catalogue dialogs on a type with 5,000 variables and templates and a logger with 5,000 logical
// parameters, on the embedded engine: opening the variables, template and logic dialogs up to their first full
// paint (goal: at most 1 s each), and opening a drop-down of "Use of variables..." with 5,000 free variables
// (goal: at most 0.5 s).
#include "settingsui/CDialogDeviceLogic.h"
#include "settingsui/CDialogDeviceTemplate.h"
#include "settingsui/CDialogDeviceTypeSettings.h"
#include "settingsui/CDialogDeviceVariables.h"

#include "database/CSqlScriptSplitter.h"
#include "database/CdbLoggers.h"
#include "dbclient/FBCIStatement.h"
#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "devices/CDevice.h"
#include "devices/CDeviceType.h"
#include "devices/CUserInterface.h"
#include "foundation/ModulePath.h"
#include "testing/firebird/TemporaryDatabase.h"
#include "testing/uifakes/CFakeApplication.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The count of variables, template rows and logical parameters; the grids and the drop-down are
// checked against it.
constexpr int kRows = 5000;

// Created on first call and kept for the whole program; argc and argv are static because
// QApplication keeps references to them. The offscreen platform is set only when none is given,
// and before the constructor reads it.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "CatalogueDialogsBench";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// Reads the whole schema script as bytes; throws if the file cannot be opened.
std::string ReadSchemaScript()
{
    std::ifstream in(KELVARO_CONFDB_SOURCE_DIR "/2026.12.12.sql", std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " KELVARO_CONFDB_SOURCE_DIR "/2026.12.12.sql");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Client settings are skipped; non-SQL statements and DDL are committed at once, while other SQL
// stays in the open transaction until the next commit or the final one below.
void CreateSchema(const FBC::Database& database)
{
    std::vector<CSqlScriptStatement> statements;
    std::string error;
    if (!CSqlScriptSplitter().Split(ReadSchemaScript(), statements, error))
        throw std::runtime_error("schema script: " + error);
    FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 1, 1, 0);
    for (const CSqlScriptStatement& statement : statements) {
        if (statement.kind == CSqlScriptStatement::Kind::ClientSetting)
            continue;
        transaction->Start();
        if (statement.kind == CSqlScriptStatement::Kind::Sql)
            FBC::StatementFactory(database, transaction)->Execute(statement.text);
        if (statement.kind != CSqlScriptStatement::Kind::Sql || statement.isDdl)
            transaction->Commit();
    }
    if (transaction->IsStarted())
        transaction->Commit();
}

// The database, the data-access object as the application's, one type with kRows variables (type 6, one
// element) and a template row on each, and one logger of the type with a logical parameter on each.
class Catalogue
{
public:
    // Order matters: the application exists before any widget, the schema before the data-access
    // object connects, and the type is saved first because its id goes into the bulk SQL below.
    Catalogue()
    {
        App();
        CreateSchema(m_temp.Database());
        const std::string folder = m_temp.Folder().string();
        SetProgramFolder(std::wstring(folder.begin(), folder.end()));
        m_dao.SetServer("");
        m_dao.SetDatabase(m_temp.Path());
        if (!m_dao.Connect())
            throw std::runtime_error("the data-access object cannot connect");
        m_application.SetDatabase(&m_dao);
        CUserInterface::SetApplication(&m_application);

        CDeviceType type;
        type.m_devName = L"KX-BENCH";
        type.m_devVers = L"1.0";
        type.m_hasVars = 1;
        type.m_hasTemplate = 1;
        type.ResetTypeInfo();
        type.StoreTypeInfo();
        type.m_id = m_dao.SaveDeviceType(type);
        m_type = type;
        const std::wstring typeId = std::to_wstring(type.m_id);
        // One server-side block inserts all kRows variables with ids 1..kRows; e.g. i = 3 gives
        // 'VAR_3' at address 12.
        Execute(L"execute block as declare variable i integer = 1; begin while (i <= " + std::to_wstring(kRows) +
                L") do begin insert into DEVVAR (ID, DEVTYPE_ID, SHOWTEXT, VARNAME, VARTYPE, VARSIZE, VARADDR, "
                L"WRITABLE) values (:i, " + typeId + L", 'Variable number ' || :i, 'VAR_' || :i, 6, 1, :i * 4, 0); "
                L"i = i + 1; end end");
        // One template row per variable, reusing the variable id; it selects every DEVVAR row, so
        // it relies on the table holding only these.
        Execute(L"insert into DEVTEMPLATE (ID, DEVTYPE_ID, DEVVAR_ID, DEVVAR_INDEX, MEASUNIT_ID, SHOWTEXT, ARCHIVAL) "
                L"select ID, DEVTYPE_ID, ID, 0, 1, SHOWTEXT, 1 from DEVVAR");
        CDBDeviceDescr logger;
        logger.m_devTypeId = type.m_id;
        logger.m_serialNo = L"BENCH-1";
        logger.m_hasLogic = 1;
        logger.m_id = m_dao.AddDevice(logger);
        m_device = std::make_unique<CDevice>(logger);
        // Likewise, one logical parameter of the logger per variable.
        Execute(L"insert into DEVICELOGIC (ID, DEVICE_ID, DEVVAR_ID, DEVVAR_INDEX, MEASUNIT_ID, SHOWTEXT, ARCHIVAL) "
                L"select ID, " + std::to_wstring(logger.m_id) + L", ID, 0, 1, SHOWTEXT, 1 from DEVVAR");
    }

    // Members are destroyed after this body in reverse order, so the data-access object goes
    // before the temporary database.
    ~Catalogue()
    {
        CUserInterface::SetApplication(nullptr);
        SetProgramFolder(L"");
    }

    const CDBDeviceTypeDescr& Type() const { return m_type; }
    CDevice* Device() const { return m_device.get(); }

private:
    void Execute(const std::wstring& sql)
    {
        if (!m_dao.ExecuteSql(sql, true))
            throw std::runtime_error("a statement filling the catalogue failed");
    }

    // Declared first so it exists before m_dao uses its path, and outlives it.
    TemporaryDatabase m_temp;
    CdbLoggers m_dao;
    CFakeApplication m_application;
    CDBDeviceTypeDescr m_type;
    std::unique_ptr<CDevice> m_device;
};

// Built once on first use and shared by all benchmarks; the callers evaluate it before their timed
// loop.
Catalogue& Data()
{
    static Catalogue catalogue;
    return catalogue;
}

// Opening: construct, show, wait for the first-idle load, then paint the whole window.
template <typename Dialog, typename Argument>
void OpenToFirstPaint(benchmark::State& state, const Argument& argument)
{
    // Each iteration builds a new dialog, waits up to 60 s for its load, and grab renders the
    // whole window, forcing the full paint; the row check also falls inside the timed loop.
    for (auto _ : state) {
        Dialog dialog(argument);
        dialog.show();
        if (!QTest::qWaitFor([&] { return dialog.IsLoaded(); }, 60'000)) {
            state.SkipWithError("the dialog did not load");
            return;
        }
        benchmark::DoNotOptimize(dialog.grab());
        if (dialog.Grid().GetRowCount() != kRows) {
            state.SkipWithError("the dialog shows the wrong number of rows");
            return;
        }
    }
}

void VariablesDialog(benchmark::State& state)
{
    OpenToFirstPaint<CDialogDeviceVariables>(state, Data().Type());
}

void TemplateDialog(benchmark::State& state)
{
    OpenToFirstPaint<CDialogDeviceTemplate>(state, Data().Type());
}

void LogicDialog(benchmark::State& state)
{
    OpenToFirstPaint<CDialogDeviceLogic>(state, Data().Device());
}

// The label drop-down of the role assignment, opened (refilled) and closed again.
void UseOfVariablesDropDown(benchmark::State& state)
{
    // Opened once, outside the timed loop; its rows supply the free variables of the settings
    // dialog.
    CDialogDeviceVariables variables(Data().Type());
    variables.show();
    if (!QTest::qWaitFor([&] { return variables.IsLoaded(); }, 60'000)) {
        state.SkipWithError("the variables dialog did not load");
        return;
    }
    CDialogDeviceTypeSettings settings(variables.Type());
    for (std::int32_t row = 0; row < variables.Grid().GetRowCount(); ++row)
        settings.AddVariable(variables.Grid().GetVariable(row));
    settings.show();
    auto& choice = settings.Choice(CDialogDeviceTypeSettings::kRoleLabel);
    // Each iteration opens the popup, lets pending events run, renders its view and closes it
    // again.
    for (auto _ : state) {
        choice.showPopup();
        QApplication::processEvents();
        benchmark::DoNotOptimize(choice.view()->grab());
        choice.hidePopup();
    }
    // Checked after the loop, so it is not timed.
    if (choice.count() != kRows + 1)
        state.SkipWithError("the drop-down holds the wrong number of entries");
}

}

// Fixed iteration counts keep each run short: five dialog openings, ten drop-down openings.
BENCHMARK(VariablesDialog)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(TemplateDialog)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LogicDialog)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(UseOfVariablesDropDown)->Unit(benchmark::kMillisecond)->Iterations(10);
