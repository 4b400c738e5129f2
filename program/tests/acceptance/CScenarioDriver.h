// Works the running program as a technician would, step by step, each step checked; the first failing step ends
// the scenario and closes the program.
#pragma once

#include "foundation/CTime.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CDGCtrl;
class CEmulatedLoggers;
class CKelvaroApp;
class CMainFrame;
class CScriptedShellHooks;
class QAction;

class CScenarioDriver : public QObject
{
public:
    struct Setup {
        CKelvaroApp* app;
        CScriptedShellHooks* hooks;
        CEmulatedLoggers* loggers;
        std::filesystem::path programFolder;
        std::filesystem::path database;
        QString rootPassword;
        // Steps after this one are left out: the program is closed once it has passed.
        int lastStep = 10;
        // The artefact subfolder of the run's screenshots.
        QString artefactFolder = QStringLiteral("acceptance");
        // SIGTERM goes to the program while its archive downloads; after the last step the program is left to
        // end by itself, which it must within a minute.
        bool terminateDuringDownload = false;
        // The interface language chosen from the Settings menu before the first step; 0 keeps the built-in
        // English. Its file must lie in the program folder.
        std::uint16_t language = 0;
    };

    explicit CScenarioDriver(Setup setup);

    // Runs the scenario once the program's main event loop runs, after its start-up.
    void StartWhenTheMainLoopRuns();
    // Whether every step passed and the program was closed by the last one.
    bool Finished() const { return m_finished; }
    // The step running or the one that failed.
    QString StepName() const { return m_step; }
    // After the program's entry returned: its log ends with "Stop".
    void CheckAfterTheEnd();

private:
    void Run();
    // Chooses the run's language from the Settings menu.
    bool SwitchLanguage();
    // Closes the program after a failed step or the run's last one, once it is idle.
    void CloseEarly();
    bool Start();
    bool Login();
    bool Search();
    // The logger's DEVICE row, its SUPDEVTYPE row and DEVICELOGIC rows exist, the connected entry tied to them.
    bool CheckStoredLogger(const QString& serial);
    bool Download();
    // ARCHDATA holds every value the logger made within the period once, and nothing else; unless `whole`, the
    // values of the period's first records only (a download stopped in its archive), every channel's, and no event.
    bool CheckDownloadedArchive(CTime from, CTime to, bool whole);
    // The downloaded period as the views show it after the load that follows the download.
    bool LoadedPeriod();
    // The report of the loaded period, shown and printed to a PDF file.
    bool PrintReport();
    // The table's grid exported to a CSV file, equal to the texts it shows.
    bool ExportTable();
    // Exports the grid through its menu to `fileName` in the artefact folder; the file equals the grid's texts as
    // read, without the side heading when `rowNumbers` says it only numbers the rows.
    bool ExportGrid(CDGCtrl& grid, const QString& fileName, bool rowNumbers);
    bool ChangeLoggingPeriod();
    // The user event log browser: this run's events, each by "root" on this computer, and their export.
    bool BrowseUserEventLog();
    // The rights manager lists the accounts.
    bool ShowRightsManager();
    bool LogoutAndClose();
    // Each connected logger's row of the serial-number pane carries the connected picture.
    bool CheckSerialNumberPane();
    // The printed report's text: heading, serial number, period, the summary strip's statistics, page numbers.
    bool CheckPrintedText(const QString& pdf, int pages);
    // The printed report's last page, rendered, shows the four channels' curves.
    bool CheckPrintedGraph(const QString& pdf, int pages);

    // Sets the step's name for the messages of its failures.
    void BeginStep(const QString& name);
    // Fails the step with `what`; false.
    bool Fail(const QString& what);
    // Lets the program run until `condition` holds or `milliseconds` pass; a failure naming `what` when it never does.
    bool WaitFor(const std::function<bool()>& condition, int milliseconds, const QString& what);
    // Triggers the main window's command `number` as a click on its menu entry would.
    bool Trigger(int number);
    QAction* Action(int number) const;
    // The main window as the X server shows it, saved under the artefact folder.
    bool Screenshot(const QString& name);
    // A window of the program as the X server shows it.
    bool Screenshot(QWidget& window, const QString& name);
    std::vector<std::string> LogFileLines() const;
    bool LogHas(const std::string& part) const;

    // A value the logger made, as the download stores it.
    struct Value {
        CTime time;
        std::int16_t state;
        double data;
    };

    Setup m_setup;
    // What step 4 downloaded: each channel's logical parameter and values.
    std::map<std::size_t, std::int32_t> m_parameters;
    std::map<std::size_t, std::vector<Value>> m_values;
    // The period downloaded.
    CTime m_from = 0;
    CTime m_to = 0;
    // The user events expected from step 8: the period change, then the settings change.
    std::vector<std::wstring> m_settingsEvents;
    // The program log's last line as the run's language writes it (code page 1251), taken before the program ends.
    std::string m_stopText;
    CMainFrame* m_frame = nullptr;
    QString m_step;
    bool m_started = false;
    bool m_finished = false;
    bool m_terminationSent = false;
};
