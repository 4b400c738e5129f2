/*
 * Drives the running program through a technician's scenario, step by step, and checks each
 * visible result against the emulated loggers, the program's own database, its log, and the report
 * and CSV files it writes. StartWhenTheMainLoopRuns polls until start-up has settled and the log
 * shows the start. Run then calls the numbered steps in order up to Setup's lastStep, and the
 * first step that returns false, after reporting through Fail, makes the driver close the window
 * early. Each step queues its answers to dialogs, boxes, menus, file names and prints with the
 * scripted hooks before it triggers the command, and it reads what those callbacks stored as soon
 * as Trigger returns. Download fills m_values, m_parameters, m_from and m_to, which the table,
 * summary and report checks read later. ChangeLoggingPeriod leaves m_settingsEvents for the user
 * event log step, so the steps depend on running in this order.
 */
#include "program/tests/acceptance/CScenarioDriver.h"

#include "app/shell/CBusyState.h"
#include "app/grids/CDGResizingCtrl.h"
#include "app/views/CDeviceLogView.h"
#include "app/shell/CKelvaroApp.h"
#include "app/document/CKelvaroDoc.h"
#include "app/shell/CLanguageManager.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CLoggerPaneView.h"
#include "app/frame/CSerialNoView.h"
#include "app/frame/CSwitchPane.h"
#include "app/views/CTableView.h"
#include "app/frame/CToolbarMinmaxView.h"
#include "app/grids/MyDgDeviceLog.h"
#include "database/CDBArchRecord.h"
#include "database/CDBArchRecordList.h"
#include "database/CDBDevLogicDescr.h"
#include "database/CDBDevVarDescr.h"
#include "database/CDBDeviceEventRecord.h"
#include "database/CDBDeviceDescr.h"
#include "database/CDBDeviceTypeDescr.h"
#include "database/CDBEventRecord.h"
#include "database/CdbLoggers.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "foundation/CStringTable.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "reports/CReportView.h"
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CDialogLoggerReadArchive.h"
#include "settingsui/CDialogLoggerSettings.h"
#include "testing/appfixture/CScriptedShellHooks.h"
#include "testing/emulatedloggers/CEmulatedLoggers.h"
#include "testing/emulator/CEmuKX5Logger.h"
#include "testing/emulator/EmuTime.h"
#include "testing/screenshot/SaveScreenshot.h"
#include "toolkit/CTkSysInfo.h"
#include "users/CDialogUserLogBrowse.h"
#include "users/CDialogUserRightManager.h"
#include "users/MyDgUserLog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <ctime>
#include <unistd.h>
#include <fstream>

namespace {

// How long the program may take for a step's visible result before the step fails.
constexpr int kStartDeadline = 120'000;
// Milliseconds. This bounds each step's waits, the program's end after SIGTERM and the busy wait
// before an early close, each at 30 s.
constexpr int kStepDeadline = 30'000;
// The main window's fixed place on the virtual screen: there is no window manager to place it.
const QRect kWindowGeometry(0, 0, 1280, 960);

// Command numbers that the main window's actions carry as their data. Action finds a command by
// comparing against these values, so they must match what the frame stores.
constexpr int kCommandLogin = 32773;
constexpr int kCommandLogout = 32774;
constexpr int kCommandExit = 57665;

// Resource string ids. kMenuFile is looked up in the built-in table to tell whether the menu bar
// changed language. kNotLoggedIn is what status pane 2 reads when nobody is logged in. kStopLogged
// is the text the log's last line must hold.
constexpr std::uint32_t kMenuFile = 47400;
constexpr std::uint32_t kNotLoggedIn = 40000;
constexpr std::uint32_t kStopLogged = 45003;

QString Wide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The program's texts in the language in use, as it shows them.
QString Text(std::uint32_t id)
{
    // The string is loaded in the language in force at the moment of the call. After
    // SwitchLanguage the same id therefore gives the translated text, so expected texts are built
    // when they are checked.
    return Wide(LoadResourceString(id));
}

template <typename... Args>
QString Text(std::uint32_t id, const Args&... args)
{
    // The placeholders are filled with args in order, as the program formats its own messages, so
    // an expected box or status text can match character for character.
    return Wide(FormatResourceString(id, args...));
}

// What a command line writes to its standard output.
QString RunCommand(const QString& command)
{
    // Output is read in chunks of up to 4095 characters, and a longer line simply arrives in
    // several pieces. A command that cannot be started gives an empty string. The exit status is
    // ignored, so callers judge by the output alone.
    QString output;
    if (FILE* pipe = popen(command.toLocal8Bit().constData(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += QString::fromUtf8(buffer);
        pclose(pipe);
    }
    return output;
}

// The page count pdfinfo reads in a PDF file; -1 when it reads none.
int PdfPageCount(const QString& path)
{
    // Standard error is dropped, so only pdfinfo's report is searched for the page count.
    const QString info = RunCommand(QStringLiteral("pdfinfo '%1' 2>/dev/null").arg(path));
    const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
    // This takes what follows "Pages:" up to the end of that line. For "Pages:          3", the
    // six characters of the label are skipped, trimming leaves "3", and the result is 3. Text that
    // is not a number gives 0.
    return at < 0 ? -1 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

// A grid's heading line and rows as its export writes them: the side heading first, ";" between fields, CR LF,
// code page 1251.
// The grid's texts as the user reads them: each heading without the sort mark ("  ^", "  v") drawn after it, and
// the side heading unless it only numbers the rows.
QByteArray GridAsExported(CDGCtrl& grid, bool rowNumbers)
{
    // Matches two spaces and a v or ^ at the very end of a heading, so "Time  ^" becomes "Time".
    // It is static so the expression is built once.
    static const QRegularExpression sortMark(QStringLiteral("  [v^]$"));
    QString lines;
    // Row -1 is the heading line, written before the data rows 0 to GetRowCount() - 1.
    for (std::int32_t row = -1; row < grid.GetRowCount(); ++row) {
        // Column -1 is the side heading. With rowNumbers the loop starts at 0 and leaves that
        // column out.
        for (int col = rowNumbers ? 0 : -1; col < grid.GetColumnCount(); ++col) {
            QString cell;
            grid.CopyCellText(col, row, &cell);
            // Only headings carry the sort mark, so data cells are written exactly as copied.
            if (row < 0)
                cell.remove(sortMark);
            // A ";" follows each field except the last column's, which ends the line with CR LF.
            // With the side heading and three columns, a line reads "s;a;b;c\r\n".
            lines += cell + (col + 1 < grid.GetColumnCount() ? QStringLiteral(";") : QStringLiteral("\r\n"));
        }
    }
    // The text is converted to the export's multibyte code page, so these bytes can be compared
    // with the written file directly.
    return QByteArray::fromStdString(CharacterSetConvertTool::ToMultiByte(lines.toStdWString()));
}

// A local time as the program shows it, "dd.mm.yyyy hh:mm:ss".
QString LocalTimeText(CTime time)
{
    // The time is converted in the process's local zone, which the tests fix, so the text matches
    // what the printed report shows. A failed conversion returns an empty string, and
    // CheckPrintedText treats an empty expected text as a failure.
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&value, &local) == nullptr || std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local) == 0)
        return {};
    return QString::fromLatin1(text);
}

// Returns the first top-level widget that is a CMainFrame, or null while none exists yet. The
// start timer polls this until the frame appears.
CMainFrame* FindMainFrame()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* frame = qobject_cast<CMainFrame*>(widget))
            return frame;
    }
    return nullptr;
}

}

// m_stopText starts out in the language in force at construction. SwitchLanguage reloads it,
// because CheckAfterTheEnd compares it with the log's last line.
CScenarioDriver::CScenarioDriver(Setup setup)
    : m_setup(std::move(setup)), m_stopText(CharacterSetConvertTool::ToMultiByte(LoadResourceString(kStopLogged)))
{
}

void CScenarioDriver::StartWhenTheMainLoopRuns()
{
    // The step name is set first, so that a start-up that runs past its deadline is reported under
    // step 1.
    m_step = QStringLiteral("1 (start)");
    // The timer polls every 20 ms. As the driver's child, it is deleted along with the driver.
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        // The main loop is the only event loop running; start-up's own waits run inside it or before it.
        if (m_started || QThread::currentThread()->loopLevel() != 1 || CBusyState::Instance().IsBusy())
            return;
        // Until the frame exists and the log has a line holding "Start", the tick returns and the
        // timer fires again.
        m_frame = FindMainFrame();
        if (m_frame == nullptr || !LogHas("Start"))
            return;
        // This is set before Run, so the deadline timer below sees the start as done, and a later
        // tick cannot start the scenario a second time.
        m_started = true;
        timer->stop();
        // The machine's own serial ports stay out of the scenario: only the emulated loggers' lines are searched.
        m_frame->SetPortLister(&CEmulatedLoggers::ListEmulatedPorts);
        // The whole scenario runs inside this timer tick. Its waits spin nested event loops, so
        // the program keeps working while the steps run.
        Run();
    });
    timer->start();
    // The whole scenario has a deadline too: a start-up that never settles closes the program.
    QTimer::singleShot(kStartDeadline, this, [this] {
        // Only a start-up that never reached Run is reported here. Once the scenario has started,
        // each step has its own deadlines.
        if (m_started)
            return;
        ADD_FAILURE() << "Step 1 (start): the program did not finish its start-up within "
                      << kStartDeadline / 1000 << " s";
        // Closing the frame lets the program end through its own close path. When there is no
        // frame to close, the application's loop is ended with code 1 instead.
        if (CMainFrame* frame = FindMainFrame())
            frame->close();
        else
            QApplication::exit(1);
    });
}

void CScenarioDriver::Run()
{
    using Step = bool (CScenarioDriver::*)();
    // The numbers pair each step with the lastStep limit, which stops the run after the given
    // step.
    const std::pair<int, Step> steps[] = {
        {1, &CScenarioDriver::Start},    {2, &CScenarioDriver::Login},
        {3, &CScenarioDriver::Search},   {4, &CScenarioDriver::Download},
        {5, &CScenarioDriver::LoadedPeriod}, {6, &CScenarioDriver::PrintReport},
        {7, &CScenarioDriver::ExportTable},  {8, &CScenarioDriver::ChangeLoggingPeriod},
        {9, &CScenarioDriver::BrowseUserEventLog}, {10, &CScenarioDriver::LogoutAndClose},
    };
    // The language switch runs before step 1 when Setup asks for a language. A failed switch
    // closes the program without running any step.
    if (m_setup.language != 0 && !SwitchLanguage()) {
        CloseEarly();
        return;
    }
    for (const auto& [number, step] : steps) {
        // Steps after lastStep are skipped. With lastStep 4, for example, the run ends after the
        // download.
        if (number > m_setup.lastStep)
            break;
        // The first failing step ends the scenario, because later steps read what earlier ones
        // stored, such as the downloaded values.
        if (!(this->*step)()) {
            CloseEarly();
            return;
        }
    }
    // After SIGTERM the program must end by itself. This only arms a 30 s deadline that fails the
    // test and ends the loop with code 1 if it does not.
    if (m_setup.terminateDuringDownload) {
        QTimer::singleShot(kStepDeadline, [] {
            ADD_FAILURE() << "The program did not end after SIGTERM";
            QApplication::exit(1);
        });
        return;
    }
    // A run cut short before step 10 closes the window here. Step 10 closes it itself through the
    // exit command.
    if (m_setup.lastStep < 10)
        CloseEarly();
}

void CScenarioDriver::CloseEarly()
{
    // What the last step posted (the period load after a download) runs first: a busy program keeps its window.
    QApplication::processEvents();
    // Waits up to 30 s for the busy state to clear, since a busy program keeps its window. The
    // close is still tried after a timeout.
    if (!QTest::qWaitFor([] { return !CBusyState::Instance().IsBusy(); }, kStepDeadline))
        ADD_FAILURE() << "Step " << m_step.toStdString() << ": the program stayed busy after the step";
    // close() runs the frame's own close handling. If the window is still visible afterwards, the
    // loop is ended with code 1 so that the test cannot hang.
    m_frame->close();
    if (m_frame->isVisible()) {
        ADD_FAILURE() << "Step " << m_step.toStdString() << ": the main window refused to close";
        QApplication::exit(1);
    }
}

bool CScenarioDriver::SwitchLanguage()
{
    BeginStep(QStringLiteral("0 (language)"));
    // This is the name the language menu shows for the requested language code.
    const QString name = CLanguageManager::GetLanguageName(m_setup.language);
    const QList<QAction*> actions = m_frame->findChildren<QAction*>();
    // The language command is found by two checks: its data number lies in the frame's language
    // range, and its text equals the language's name.
    const auto entry = std::find_if(actions.begin(), actions.end(), [&name](QAction* action) {
        const int number = action->data().toInt();
        return number >= CMainFrame::kCommandFirstLanguage && number <= CMainFrame::kCommandLastLanguage
               && action->text() == name;
    });
    if (entry == actions.end())
        return Fail(QStringLiteral("the language menu offers no \"%1\"").arg(name));
    (*entry)->trigger();
    // The trigger switches the language before it returns, so the manager must report the
    // requested code right away.
    if (m_setup.app->GetLanguageManager().CurrentLanguage() != m_setup.language)
        return Fail(QStringLiteral("the program speaks language 0x%1 after the switch to \"%2\"")
                        .arg(m_setup.app->GetLanguageManager().CurrentLanguage(), 4, 16, QLatin1Char('0'))
                        .arg(name));
    // The stop text that the log must end with is reloaded in the new language.
    m_stopText = CharacterSetConvertTool::ToMultiByte(LoadResourceString(kStopLogged));
    // The first menu of the bar is compared with its built-in English title. An unchanged title
    // means the menus were not retranslated, and a missing built-in string fails as well.
    const QString file = m_frame->menuBar()->actions().front()->text();
    const std::wstring* english = BuiltInStringTable()->Find(kMenuFile);
    if (english == nullptr || file == Wide(*english))
        return Fail(QStringLiteral("the menu bar still reads \"%1\" after the switch").arg(file));
    return true;
}

bool CScenarioDriver::Start()
{
    BeginStep(QStringLiteral("1 (start)"));
    // No window manager places the window, so the driver sets its fixed place and size itself
    // before waiting for it to show.
    m_frame->setGeometry(kWindowGeometry);
    // Each poll gives the window 100 ms to be exposed. qWaitForWindowExposed spins the event loop
    // while it waits.
    if (!WaitFor([this] { return m_frame->isVisible() && QTest::qWaitForWindowExposed(m_frame, 100); },
                 kStepDeadline, QStringLiteral("the main window never showed")))
        return false;
    // The settings name a database file that did not exist before the run, so the file's presence
    // shows that start-up created it.
    if (!std::filesystem::exists(m_setup.database))
        return Fail(QStringLiteral("the database file was not created"));
    // The connection state is read from a property of status pane 3, not from its text, so the
    // check holds in any language.
    if (!WaitFor([this] { return m_frame->StatusPane(3).property("connected").toBool(); }, kStepDeadline,
                 QStringLiteral("status pane 3 never showed the database connected")))
        return false;
    // The program folder sets the root password, so a warning about the initial password must not
    // appear in the log.
    if (LogHas("The built-in account 'root' still has its initial password"))
        return Fail(QStringLiteral("the root account was reported on its initial password although it was set"));
    // Nobody has logged in yet, so pane 2 must show the not-logged-in text in the current
    // language.
    if (m_frame->StatusPane(2).text() != Text(kNotLoggedIn))
        return Fail(QStringLiteral("status pane 2 reads \"%1\"").arg(m_frame->StatusPane(2).text()));
    return Screenshot(QStringLiteral("1-start"));
}

bool CScenarioDriver::Login()
{
    BeginStep(QStringLiteral("2 (login)"));
    const QString password = m_setup.rootPassword;
    // The dialog's answer is queued before the command opens it. Controls are found by object
    // names that carry the dialog's control numbers, such as "1004" for the password.
    m_setup.hooks->ExpectDialog(314, [password](QDialog& dialog) {
        auto* user = dialog.findChild<QComboBox*>(QStringLiteral("1003"));
        auto* passwordEdit = dialog.findChild<QLineEdit*>(QStringLiteral("1004"));
        auto* login = dialog.findChild<QAbstractButton*>(QStringLiteral("1"));
        // A missing control records a failure and leaves the dialog untouched. The status check
        // after the trigger then fails as well.
        if (user == nullptr || user->lineEdit() == nullptr || passwordEdit == nullptr || login == nullptr) {
            ADD_FAILURE() << "Step 2 (login): the login dialog lacks its name, password or login control";
            return;
        }
        // The account is not in the list: its name is typed.
        user->lineEdit()->selectAll();
        // selectAll makes the typed name replace whatever the combo box's edit held.
        QTest::keyClicks(user->lineEdit(), QStringLiteral("root"));
        QTest::keyClicks(passwordEdit, password);
        QTest::mouseClick(login, Qt::LeftButton);
    });
    if (!Trigger(kCommandLogin))
        return false;
    // This is the status text with the user's name filled in. The pane is polled until it reads
    // this text or 30 s pass.
    const QString expected = Text(40005, L"root");
    return WaitFor([this, expected] { return m_frame->StatusPane(2).text() == expected; }, kStepDeadline,
                   QStringLiteral("status pane 2 reads \"%1\", not \"%2\"")
                       .arg(m_frame->StatusPane(2).text(), expected));
}

bool CScenarioDriver::Search()
{
    BeginStep(QStringLiteral("3 (search)"));
    CEmulatedLoggers& loggers = *m_setup.loggers;
    // The serial numbers and labels come from the emulated loggers themselves, so the expected box
    // does not depend on fixed values.
    const QString generalSerial = QString::fromStdString(loggers.GeneralSerialNumber());
    const QString kx5Serial = QString::fromStdString(loggers.KX5SerialNumber());
    // WithGeneral and WithKX5 run the given lambda on one emulated logger and return the lambda's
    // result.
    const QString generalLabel =
        QString::fromStdString(loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Label(); }));
    const QString kx5Label = QString::fromStdString(loggers.WithKX5([](CEmuCompleteKX5& kx5) { return kx5.Label(); }));
    // The box the technician reads and closes with OK: both loggers, in the order of their ports.
    const auto line = [](const std::wstring& port, const char* model, const char* version, const QString& serial,
                         const QString& label) {
        // Each logger's line of the box fills port, model, version, serial and label into one
        // resource text, followed by a newline.
        return Text(40319, port, QString::fromLatin1(model).toStdWString(), QString::fromLatin1(version).toStdWString(),
                    serial.toStdWString(), label.toStdWString())
               + QLatin1Char('\n');
    };
    // The expected box text is a heading counting 2 loggers, then the general logger's line, then
    // the KX5's.
    m_setup.hooks->ExpectBox(Text(40318, 2) + QLatin1Char('\n')
                                 + line(loggers.GeneralPort(), CEmuCompleteLogger::kModelName,
                                        CEmuCompleteLogger::kVersion, generalSerial, generalLabel)
                                 + line(loggers.KX5Port(), CEmuKX5Logger::kModelName, CEmuKX5Logger::kVersion,
                                        kx5Serial, kx5Label),
                             QMessageBox::Information);
    // Boxes are counted before the search, so that exactly one new box can be demanded afterwards.
    const int boxesBefore = static_cast<int>(m_setup.hooks->Boxes().size());
    if (!Trigger(CMainFrame::kCommandSearch))
        return false;
    // The search has ended only when the frame has stopped searching and the program is no longer
    // busy.
    if (!WaitFor([this] { return !m_frame->IsSearching() && !CBusyState::Instance().IsBusy(); }, kStepDeadline,
                 QStringLiteral("the search never ended")))
        return false;
    // Any extra box, such as an error shown alongside the list, makes the count differ and fails
    // the step.
    if (static_cast<int>(m_setup.hooks->Boxes().size()) != boxesBefore + 1)
        return Fail(QStringLiteral("the search showed %1 boxes, expected the one listing both loggers")
                        .arg(static_cast<int>(m_setup.hooks->Boxes().size()) - boxesBefore));

    // The "Connected devices" menu: a submenu a logger, then the search.
    QStringList entries;
    // The menu's entries are collected as text, with a separator written as "-", so the whole list
    // can be compared at once.
    for (QAction* action : m_frame->ConnectedDevicesMenu().actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The expected list is one entry per logger in port order, a separator, and then the search
    // command under its own text.
    const QStringList expectedEntries{Text(41122, generalSerial.toStdWString()),
                                      Text(41122, kx5Serial.toStdWString()), QStringLiteral("-"),
                                      Action(CMainFrame::kCommandSearch)->text()};
    if (entries != expectedEntries)
        return Fail(QStringLiteral("the \"Connected devices\" menu lists \"%1\", expected \"%2\"")
                        .arg(entries.join(QStringLiteral("\", \"")), expectedEntries.join(QStringLiteral("\", \""))));
    // Both loggers must have their rows in the database and be tied to them.
    for (const QString& serial : {generalSerial, kx5Serial}) {
        if (!CheckStoredLogger(serial))
            return false;
    }
    return CheckSerialNumberPane() && Screenshot(QStringLiteral("2-search"));
}

bool CScenarioDriver::CheckSerialNumberPane()
{
    CSerialNoView* pane = m_frame->SerialNoView();
    if (pane == nullptr)
        return Fail(QStringLiteral("the main window has no serial-number pane"));
    // Every logger that the current document counts as connected must have an item in the pane.
    for (const auto& logger : m_setup.app->GetCurrentDocument()->GetConnected()) {
        const QString serial = Wide(logger->GetSerialNumber());
        // The tree-view record asks for the image only. A null hItem means the pane has no item
        // for that logger's device.
        TVITEM record;
        record.mask = TVIF_IMAGE;
        // A logger that is not tied to a DEVICE row has no item to look for, and fails as not
        // listed.
        record.hItem = logger->m_device != nullptr ? pane->ItemOfDevice(logger->m_device) : nullptr;
        if (record.hItem == nullptr)
            return Fail(QStringLiteral("the serial-number pane does not list the logger %1").arg(serial));
        if (!pane->Tree().GetItem(record) || record.image != CLoggerPaneView::ImageConnected)
            return Fail(QStringLiteral("the serial-number pane shows the logger %1 without the connected picture")
                            .arg(serial));
    }
    return true;
}

bool CScenarioDriver::CheckStoredLogger(const QString& serial)
{
    // What the program stored, read through its own database object.
    CdbLoggers& database = *m_setup.app->GetDatabase();
    CDBDeviceDescr device;
    // Both a failed lookup and a row id of 0 count as no row.
    if (!database.GetDeviceBySerialNo(serial.toStdWString(), device) || device.m_id == 0)
        return Fail(QStringLiteral("no DEVICE row for the logger %1").arg(serial));
    CDBDeviceTypeDescr type;
    // The type row must exist, and its id must equal the id the device row names.
    if (!database.GetDeviceType(device.m_devTypeId, type) || type.m_id != device.m_devTypeId)
        return Fail(QStringLiteral("no SUPDEVTYPE row %1 for the logger %2").arg(device.m_devTypeId).arg(serial));
    CDBRowList<CDBDevLogicDescr> logics;
    // At least one logical parameter must exist for the device.
    if (!database.GetDevLogics(device.m_id, logics) || logics.IsEmpty())
        return Fail(QStringLiteral("no DEVICELOGIC rows for the logger %1").arg(serial));
    const auto& connected = m_setup.app->GetCurrentDocument()->GetConnected();
    // The connected logger in memory must point at the same DEVICE row that the database gives for
    // its serial number.
    const bool linked = std::any_of(connected.begin(), connected.end(), [&](const auto& logger) {
        return Wide(logger->GetSerialNumber()) == serial && logger->m_device != nullptr
               && logger->m_device->m_id == device.m_id;
    });
    if (!linked)
        return Fail(QStringLiteral("the connected logger %1 is not tied to its DEVICE row %2").arg(serial).arg(device.m_id));
    return true;
}

bool CScenarioDriver::Download()
{
    BeginStep(QStringLiteral("4 (download)"));
    // These are the status-line texts of the archive phase and of the event phase. Each progress
    // value is recorded together with the status text shown at that moment.
    const QString archiveStatus = Text(40573);
    const QString eventStatus = Text(40581);
    // The bar's positions as the user sees them, with the status line of the moment.
    std::set<std::pair<QString, int>> seen;
    // These are filled by the dialog's callback from the dialog's own period and result. They stay
    // 0 and false if the dialog never opened.
    CTime from = 0;
    CTime to = 0;
    bool downloaded = false;
    // The callback captures these locals by reference. It runs within Trigger below, while they
    // are still alive.
    m_setup.hooks->ExpectDialog(CDialogLoggerReadArchive::kDialogId, [&](QDialog& dialog) {
        auto* download = dialog.findChild<QPushButton*>(QString::number(CDialogLoggerReadArchive::kDownload));
        auto* bar = dialog.findChild<QProgressBar*>(QString::number(CDialogLoggerReadArchive::kProgress));
        auto* status = dialog.findChild<QLabel*>(QString::number(CDialogLoggerReadArchive::kStatus));
        auto* serial = dialog.findChild<QLineEdit*>(QString::number(CDialogLoggerReadArchive::kSerialNumber));
        if (download == nullptr || bar == nullptr || status == nullptr || serial == nullptr) {
            Fail(QStringLiteral("the download dialog lacks its Download button, progress bar, status or serial number"));
            return;
        }
        // The dialog must open for the general logger, because that is the logger whose archive is
        // checked afterwards.
        if (serial->text() != QString::fromStdString(m_setup.loggers->GeneralSerialNumber())) {
            Fail(QStringLiteral("the download dialog opened for the logger \"%1\"").arg(serial->text()));
            return;
        }
        // Each value change records the pair of status text and value, so that 100 can be demanded
        // in each phase. The connection is made to the dialog, so it ends when the dialog does.
        connect(bar, &QProgressBar::valueChanged, &dialog, [this, &seen, status, archiveStatus](int value) {
            seen.emplace(status->text(), value);
            // With terminateDuringDownload, the first positive value in the archive phase sends
            // SIGTERM to this process. m_terminationSent makes sure it is sent only once.
            if (m_setup.terminateDuringDownload && !m_terminationSent && status->text() == archiveStatus && value > 0) {
                m_terminationSent = true;
                kill(getpid(), SIGTERM);
            }
        });
        // The period offered is the last two days, the logger's whole archive: downloaded as it stands.
        if (!Screenshot(dialog, QStringLiteral("download-dialog")))
            return;
        // SIGTERM stops the download as Abort does: the box counts what was stored.
        if (m_setup.terminateDuringDownload)
            m_setup.hooks->ExpectBoxBeginning(Text(40575), QMessageBox::Information);
        else
            m_setup.hooks->ExpectBox(Text(40572), QMessageBox::Information);
        // The dialog's result and period are read right after the click, which is when the
        // download has run to its end or its stop.
        QTest::mouseClick(download, Qt::LeftButton);
        // The dialog with this id is taken to be the read-archive dialog, to reach its result and
        // period.
        auto& readArchive = static_cast<CDialogLoggerReadArchive&>(dialog);
        downloaded = readArchive.IsDownloaded();
        from = readArchive.GetTimeFrom();
        to = readArchive.GetTimeTo();
    });
    if (!Trigger(CMainFrame::kCommandDownload))
        return false;
    // After SIGTERM only a partial store is accepted. The dialog must not report a complete
    // download, and the stored records are checked as the period's first ones.
    if (m_setup.terminateDuringDownload) {
        if (downloaded)
            return Fail(QStringLiteral("the download ran to its end after SIGTERM"));
        return CheckDownloadedArchive(from, to, false);
    }
    if (!downloaded)
        return Fail(QStringLiteral("the download dialog closed without a complete download"));
    // The period is kept for the table, summary and report checks of the later steps.
    m_from = from;
    m_to = to;
    // The offered period must start two days before now, give or take 300 s. A start 120 s after
    // twoDaysAgo passes, while one 400 s after fails, and the message reports the difference.
    const CTime twoDaysAgo = static_cast<CTime>(std::time(nullptr)) - 2 * 86400;
    if (from < twoDaysAgo - 300 || from > twoDaysAgo + 300)
        return Fail(QStringLiteral("the period downloaded starts %1 s after two days ago").arg(from - twoDaysAgo));
    // Each phase must have shown 100 at least once while its own status text was on the line.
    for (const QString& phase : {archiveStatus, eventStatus}) {
        if (seen.count({phase, 100}) == 0)
            return Fail(QStringLiteral("the progress bar never reached 100 % while \"%1\"").arg(phase));
    }
    return CheckDownloadedArchive(from, to, true);
}

bool CScenarioDriver::CheckDownloadedArchive(CTime from, CTime to, bool whole)
{
    CdbLoggers& database = *m_setup.app->GetDatabase();
    CDBDeviceDescr device;
    // The general logger's device row is looked up again by its serial number, as in step 3.
    if (!database.GetDeviceBySerialNo(QString::fromStdString(m_setup.loggers->GeneralSerialNumber()).toStdWString(),
                                      device))
        return Fail(QStringLiteral("the general logger's DEVICE row is gone"));

    // The logical parameter of each channel: the archival element of "Temperature" with the channel's index.
    CDBRowList<CDBDevVarDescr> variables;
    CDBRowList<CDBDevLogicDescr> logics;
    // Variables are read per device type and logical parameters per device. Both are needed to map
    // channels to parameter ids.
    if (!database.GetDevVars(device.m_devTypeId, variables) || !database.GetDevLogics(device.m_id, logics))
        return Fail(QStringLiteral("the logger's variables or logical parameters could not be read"));
    std::int32_t temperature = 0;
    // This finds the id of the variable named "Temperature". If there is none, it stays 0 and then
    // matches no logical parameter.
    for (const CDBDevVarDescr& variable : variables) {
        if (variable.m_varName == L"Temperature")
            temperature = variable.m_id;
    }
    // m_parameters and m_values are filled through these references, so the later steps read the
    // same maps. The map key is the channel index, and the value is the logical parameter id.
    std::map<std::size_t, std::int32_t>& parameters = m_parameters;
    for (const CDBDevLogicDescr& logic : logics) {
        // Only archival Temperature parameters count, and each one's variable index is its channel
        // number.
        if (logic.m_devVarId == temperature && logic.m_archival != 0)
            parameters[static_cast<std::size_t>(logic.m_devVarIndex)] = logic.m_id;
    }

    // What the logger made within the period, scaled as a download scales it (tenths of a degree); the missing
    // value mark is stored as -999 in state 12.
    const std::size_t channels = m_setup.loggers->WithGeneral([](CEmuCompleteLogger& l) { return l.ChannelCount(); });
    std::map<std::size_t, std::vector<Value>>& expected = m_values;
    m_setup.loggers->WithGeneral([&](CEmuCompleteLogger& logger) {
        const CEmuArchive& archive = logger.Archive();
        // Half the archive's period gives the seconds between records, just as step 8 shows
        // periods halved in seconds. Record n lies at kEmuUtc2000 plus n times that step, so with
        // Period() 120, record 10 lies 600 s after kEmuUtc2000.
        const std::int64_t period = archive.Period() / 2;
        // The loop runs from Oldest to Newest inclusive, and an empty archive yields no values at
        // all.
        for (std::uint32_t record = archive.Oldest(); !archive.IsEmpty() && record <= archive.Newest(); ++record) {
            const CTime time = kEmuUtc2000 + static_cast<std::int64_t>(record) * period;
            // Records stamped outside from minus one second to `to`, and records the archive no
            // longer holds, are left out of the expected values.
            if (time < from - 1 || time > to || !archive.Holds(record))
                continue;
            for (std::size_t channel = 0; channel < channels; ++channel) {
                // Raw values are in tenths, so a raw 215 gives 21.5. A raw value giving -999.0 is
                // the missing mark and is expected with state 12.
                const double data = archive.RawValue(record, channel) / 10.0;
                expected[channel].push_back({time, static_cast<std::int16_t>(data == -999.0 ? 12 : 0), data});
            }
        }
    });
    // Every channel of the logger needs exactly one archival parameter in the database.
    if (parameters.size() != channels)
        return Fail(QStringLiteral("the logger has %1 archival channels in the database, expected %2")
                        .arg(parameters.size())
                        .arg(channels));
    // An interrupted download stores the first records of the period, each with every channel.
    std::optional<std::size_t> storedRecords;
    for (const auto& [channel, values] : expected) {
        CDBArchRecordList rows;
        // Rows are read from time 0 to a day past the period's end, so rows stored outside the
        // period are counted as well.
        if (!database.GetArchRecords(parameters[channel], 0, to + 86400, rows))
            return Fail(QStringLiteral("ARCHDATA of channel %1 could not be read").arg(channel + 1));
        // A whole download must store exactly as many values as the logger made, while a stopped
        // one must store at least one and no more than that. For example, with 2880 values made,
        // 1200 stored passes only when whole is false.
        if (whole ? rows.GetCount() != values.size() : rows.GetCount() == 0 || rows.GetCount() > values.size())
            return Fail(QStringLiteral("ARCHDATA holds %1 values of channel %2 (parameter %3), the logger made %4")
                            .arg(rows.GetCount())
                            .arg(channel + 1)
                            .arg(parameters[channel])
                            .arg(values.size()));
        // Every channel must hold the same number of rows, since each stored record carries all
        // its channels.
        if (storedRecords.has_value() && *storedRecords != rows.GetCount())
            return Fail(QStringLiteral("ARCHDATA holds %1 values of channel %2, %3 of the channel before")
                            .arg(rows.GetCount())
                            .arg(channel + 1)
                            .arg(*storedRecords));
        storedRecords = rows.GetCount();
        // Rows are compared in order against the expected values from the first one on, so an
        // interrupted download must hold the period's first records.
        auto want = values.begin();
        bool missingSeen = false;
        for (const CDBArchRecord& row : rows) {
            if (row.m_paramId != parameters[channel] || row.m_dateTime != want->time || row.m_state != want->state
                || row.m_data != want->data)
                return Fail(QStringLiteral("channel %1: ARCHDATA holds (%2, %3, state %4, %5), the logger made "
                                           "(%6, %7, state %8, %9)")
                                .arg(channel + 1)
                                .arg(row.m_paramId)
                                .arg(row.m_dateTime)
                                .arg(row.m_state)
                                .arg(row.m_data)
                                .arg(parameters[channel])
                                .arg(want->time)
                                .arg(want->state)
                                .arg(want->data));
            // At least one stored row must be in state 12 for a whole download to pass the check
            // below.
            missingSeen = missingSeen || row.m_state == 12;
            ++want;
        }
        // The emulated archive over two days holds missing values, so a whole download without any
        // fails.
        if (whole && !missingSeen)
            return Fail(QStringLiteral("channel %1 has no missing value in state 12 within two days").arg(channel + 1));
    }

    CDBRowList<CDBDeviceEventRecord> events;
    // Events are read over the same wide range as the archive rows.
    if (!database.GetDeviceEvents(device.m_id, 0, to + 86400, events))
        return Fail(QStringLiteral("DEVICEHISTORY could not be read"));
    const std::size_t made = m_setup.loggers->WithGeneral([](CEmuCompleteLogger& l) { return l.Events().size(); });
    // Events are read in a phase of their own, so a download stopped in the archive phase must
    // have stored none of them.
    if (!whole) {
        if (events.GetCount() != 0)
            return Fail(QStringLiteral("DEVICEHISTORY holds %1 events of a download stopped in its archive")
                            .arg(events.GetCount()));
        return true;
    }
    // A whole download must store each of the logger's events, and the logger must hold exactly
    // 20.
    if (events.GetCount() != made || made != 20)
        return Fail(QStringLiteral("DEVICEHISTORY holds %1 events, the logger holds %2, expected 20")
                        .arg(events.GetCount())
                        .arg(made));
    return true;
}

bool CScenarioDriver::LoadedPeriod()
{
    BeginStep(QStringLiteral("5 (period load)"));
    // All four views are looked up through the switch pane. Each must have the expected class for
    // the checks below.
    CSwitchPane& pane = m_frame->SwitchPane();
    auto* table = qobject_cast<CTableView*>(pane.TableView());
    auto* summary = qobject_cast<CToolbarMinmaxView*>(pane.SummaryStrip());
    auto* deviceLog = qobject_cast<CDeviceLogView*>(pane.DeviceLogView());
    if (table == nullptr || summary == nullptr || deviceLog == nullptr || pane.GraphView() == nullptr)
        return Fail(QStringLiteral("the main window lacks its graph, table, summary strip or device log"));
    // The load starts once the download dialog has closed and ends with the program idle again.
    if (!WaitFor([&] { return table->Grid().GetRowCount() > 0 && !CBusyState::Instance().IsBusy(); }, kStepDeadline,
                 QStringLiteral("the table never showed the downloaded period (status \"%1\", %2 columns)")
                     .arg(m_frame->StatusPane(0).text())
                     .arg(table->Grid().GetColumnCount())))
        return false;

    // The table: one row a minute of the period, each value as the grid shows a stored one, "alarm" for a missing
    // one.
    const std::vector<Value>& first = m_values.begin()->second;
    // These are indexes into the first channel's values that fall within m_from to m_to. The same
    // indexes pick each channel's value, because every record gave every channel one value.
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i].time >= m_from && first[i].time <= m_to)
            shown.push_back(i);
    }
    CTableGrid& grid = table->Grid();
    // The table must show exactly one row for each record of the period.
    if (static_cast<std::size_t>(grid.GetRowCount()) != shown.size())
        return Fail(QStringLiteral("the table has %1 rows, the period holds %2 minutes")
                        .arg(grid.GetRowCount())
                        .arg(shown.size()));
    const auto cellText = [&grid](int col, std::int32_t row) {
        QString text;
        grid.CopyCellText(col, row, &text);
        return text;
    };
    int alarms = 0;
    // Row r shows the r-th record of the period, and its side heading is that record's time in the
    // device log's format.
    for (std::int32_t row = 0; row < grid.GetRowCount(); ++row) {
        const std::size_t index = shown[static_cast<std::size_t>(row)];
        const QString time = MyDgDeviceLog::EventTimeText(first[index].time);
        if (cellText(-1, row) != time)
            return Fail(QStringLiteral("table row %1 is headed \"%2\", expected \"%3\"").arg(row).arg(cellText(-1, row), time));
        for (const auto& [channel, values] : m_values) {
            const Value& value = values[index];
            // A record object holding the value formats its text, so the expected text uses the
            // program's own formatting. A missing value must read as the alarm text instead.
            CDBArchRecord stored;
            stored.m_data = value.data;
            const QString expected =
                value.state == 12 ? Text(41002) : QString::fromStdWString(stored.GetDataText());
            // The column is found from the channel's parameter id rather than its position, so the
            // table's column order does not matter.
            const QString text = cellText(table->ColumnOf(m_parameters[channel]), row);
            if (text != expected)
                return Fail(QStringLiteral("table row %1 (%2), channel %3 reads \"%4\", expected \"%5\"")
                                .arg(row)
                                .arg(time)
                                .arg(channel + 1)
                                .arg(text, expected));
            alarms += value.state == 12 ? 1 : 0;
        }
    }
    // Because the archive has missing values, at least one cell must show the alarm text.
    if (alarms == 0)
        return Fail(QStringLiteral("the table shows no \"%1\" although the logger missed values").arg(Text(41002)));

    // The summary strip: minimum, maximum and average of each channel's valid values within the period.
    for (const auto& [channel, values] : m_values) {
        // The starting extremes of ±1e300 are replaced by the first valid value.
        double minimum = 1e300;
        double maximum = -1e300;
        double sum = 0;
        int count = 0;
        for (const Value& value : values) {
            // Only values in state 0 within the period count. Values of 20.0 and 22.0 plus a
            // missing one give count 2, minimum 20.0, maximum 22.0 and average 21.0.
            if (value.state != 0 || value.time < m_from || value.time > m_to)
                continue;
            minimum = std::min(minimum, value.data);
            maximum = std::max(maximum, value.data);
            sum += value.data;
            ++count;
        }
        const auto& rows = summary->Rows();
        // The summary row is matched to the channel by its parameter id.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const auto& info) { return info->m_paramId == m_parameters[channel]; });
        if (row == rows.end())
            return Fail(QStringLiteral("the summary strip has no row for channel %1").arg(channel + 1));
        const double average = sum / count;
        // Count, minimum and maximum must match exactly. The average may differ by a relative
        // 1e-9, or an absolute 1e-9 below 1.0, since sums taken in another order can differ in
        // their last bits.
        if ((*row)->m_count != count || (*row)->m_minimum != minimum || (*row)->m_maximum != maximum
            || std::abs((*row)->m_average - average) > 1e-9 * std::max(1.0, std::abs(average)))
            return Fail(QStringLiteral("summary of channel %1: %2 values, min %3, max %4, average %5; expected %6, "
                                       "%7, %8, %9")
                            .arg(channel + 1)
                            .arg((*row)->m_count)
                            .arg((*row)->m_minimum)
                            .arg((*row)->m_maximum)
                            .arg((*row)->m_average)
                            .arg(count)
                            .arg(minimum)
                            .arg(maximum)
                            .arg(average));
    }

    // The device log: the logger's 20 events.
    if (deviceLog->Grid().GetRowCount() != 20)
        return Fail(QStringLiteral("the device log shows %1 events, expected 20").arg(deviceLog->Grid().GetRowCount()));

    // Each view is switched to and pictured in turn. The device log comes last, because its column
    // width is checked once it is shown.
    if (!Trigger(CMainFrame::kCommandViewGraph) || !Screenshot(QStringLiteral("3-graph")))
        return false;
    if (!Trigger(CMainFrame::kCommandViewTable) || !Screenshot(QStringLiteral("4-table")))
        return false;
    if (!Trigger(CMainFrame::kCommandViewDeviceLog))
        return false;
    // Loaded while the view was hidden: its event column takes the view's width once shown.
    QApplication::processEvents();
    // The event column must take at least half the view's width, so a view 800 pixels wide needs a
    // column of 400 pixels or more.
    if (deviceLog->Grid().GetColumnWidth(0) < deviceLog->width() / 2)
        return Fail(QStringLiteral("the device log's event column is %1 pixels wide in a view of %2")
                        .arg(deviceLog->Grid().GetColumnWidth(0))
                        .arg(deviceLog->width()));
    if (!Screenshot(QStringLiteral("5-device-log")))
        return false;
    // The graph view is shown again, leaving the main window as the next step expects to find it.
    return Trigger(CMainFrame::kCommandViewGraph);
}


bool CScenarioDriver::PrintReport()
{
    BeginStep(QStringLiteral("6 (report)"));
    if (!Trigger(CMainFrame::kCommandViewReport))
        return false;
    auto* view = dynamic_cast<CReportView*>(m_frame->SwitchPane().ReportView());
    if (view == nullptr)
        return Fail(QStringLiteral("the report view is not shown"));
    // The view counts as ready when it has a page and the program is idle.
    if (!WaitFor([view] { return view->PageCount() > 0 && !CBusyState::Instance().IsBusy(); }, kStepDeadline,
                 QStringLiteral("the report view never showed a page")))
        return false;
    if (!Screenshot(QStringLiteral("6-report")))
        return false;
    // Any report left from an earlier run is removed first, so an old file cannot stand in for a
    // print that did not happen.
    const QString pdf = ArtifactPath(QStringLiteral("%1/report.pdf").arg(m_setup.artefactFolder));
    QFile::remove(pdf);
    // The print that the command starts is expected to be written to this PDF file.
    m_setup.hooks->ExpectPrint(pdf);
    if (!Trigger(CMainFrame::kCommandPrint))
        return false;
    // The page count must equal the view's. If pdfinfo reads nothing it gives -1, which fails the
    // comparison.
    const int pages = PdfPageCount(pdf);
    if (pages != view->PageCount())
        return Fail(QStringLiteral("the printed report has %1 pages, the report view shows %2")
                        .arg(pages)
                        .arg(view->PageCount()));
    // The graph check renders the last page, so it runs only after the text and page count have
    // passed.
    return CheckPrintedText(pdf, pages) && CheckPrintedGraph(pdf, pages) && Trigger(CMainFrame::kCommandViewGraph);
}

bool CScenarioDriver::CheckPrintedText(const QString& pdf, int pages)
{
    // -layout keeps each printed line on one line of text, so a statistics row can be matched as a
    // whole. "-" sends the text to standard output.
    const QString text = RunCommand(QStringLiteral("pdftotext -layout '%1' -").arg(pdf));
    // These are a heading text, the serial number, both ends of the period as local times, and
    // resource 40061 filled with the first and last page numbers together with the page count.
    for (const QString& expected :
         {Text(40089), QString::fromStdString(m_setup.loggers->GeneralSerialNumber()), LocalTimeText(m_from),
          LocalTimeText(m_to), Text(40061, 1, pages), Text(40061, pages, pages)}) {
        // An empty expected text fails too, which covers a time that could not be formatted.
        if (expected.isEmpty() || !text.contains(expected))
            return Fail(QStringLiteral("the printed report lacks \"%1\"").arg(expected));
    }
    // Each channel's line of statistics holds the summary strip's name, unit, minimum, maximum and average in its
    // order, the report giving the strip's values with two decimals. They are taken from the strip's numbers, not
    // from its text: rounding the shown text again can give another last decimal than rounding the number once.
    auto* summary = qobject_cast<CToolbarMinmaxView*>(m_frame->SwitchPane().SummaryStrip());
    if (summary == nullptr || summary->Rows().size() != m_values.size())
        return Fail(QStringLiteral("the summary strip does not show the %1 channels").arg(m_values.size()));
    for (const auto& row : summary->Rows()) {
        const auto fixed2 = [&row](double value) {
            // Values are printed with two decimals, so 21.456 reads "21.46". A channel without
            // valid values shows "---".
            return row->m_count > 0 ? QString::asprintf("%.2f", value) : QStringLiteral("---");
        };
        const QStringList fields{row->m_name, row->m_unit, fixed2(row->m_minimum), fixed2(row->m_maximum),
                                 fixed2(row->m_average)};
        QStringList patterns;
        for (const QString& field : fields)
            patterns << QRegularExpression::escape(field);
        // The fields are escaped and joined by any whitespace, and must form a whole line. "T1 C
        // 20.00 22.00 21.00" matches with any spacing between fields, but not with another word in
        // the line.
        const QRegularExpression line(QStringLiteral("(^|\\n)\\s*") + patterns.join(QStringLiteral("\\s+"))
                                      + QStringLiteral("\\s*(\\n|$)"));
        if (!line.match(text).hasMatch())
            return Fail(QStringLiteral("the printed report has no line \"%1\" of the summary strip")
                            .arg(fields.join(QLatin1Char(' '))));
    }
    return true;
}

bool CScenarioDriver::CheckPrintedGraph(const QString& pdf, int pages)
{
    const QString base = ArtifactPath(QStringLiteral("%1/report-last-page").arg(m_setup.artefactFolder));
    // The old picture is removed first, so a render that fails leaves no file and the check below
    // catches it.
    QFile::remove(base + QStringLiteral(".png"));
    // Only the last page is rendered, with -f and -l both set to it, at 60 dpi into base.png.
    // -singlefile keeps pdftoppm from adding a page number to the file name.
    RunCommand(QStringLiteral("pdftoppm -f %1 -l %1 -r 60 -singlefile -png '%2' '%3' 2>&1").arg(pages).arg(pdf, base));
    const QImage page(base + QStringLiteral(".png"));
    if (page.isNull())
        return Fail(QStringLiteral("the printed report's last page could not be rendered (pdftoppm)"));
    // The curves of the first three channels are red, blue and green; the legend at the right is left out.
    int red = 0;
    int blue = 0;
    int green = 0;
    for (int y = 0; y < page.height(); ++y) {
        // Only the left three quarters of the page are scanned.
        for (int x = 0; x < page.width() * 3 / 4; ++x) {
            const QColor colour = page.pixelColor(x, y);
            // A pixel counts for a colour only when that channel is strong and the other two are
            // weak. Green uses lower limits than red and blue.
            red += colour.red() > 160 && colour.green() < 100 && colour.blue() < 100 ? 1 : 0;
            blue += colour.blue() > 160 && colour.red() < 100 && colour.green() < 100 ? 1 : 0;
            green += colour.green() > 90 && colour.red() < 80 && colour.blue() < 80 ? 1 : 0;
        }
    }
    // Each colour needs 200 pixels or more. When any colour falls short, the failure names the
    // saved picture so it can be inspected.
    constexpr int kCurvePixels = 200;
    if (red < kCurvePixels || blue < kCurvePixels || green < kCurvePixels)
        return Fail(QStringLiteral("the printed report's last page shows no graph (%1 red, %2 blue and %3 green pixels "
                                   "in its plot area; see %4.png)")
                        .arg(red)
                        .arg(blue)
                        .arg(green)
                        .arg(base));
    return true;
}

bool CScenarioDriver::ExportTable()
{
    BeginStep(QStringLiteral("7 (CSV export)"));
    if (!Trigger(CMainFrame::kCommandViewTable))
        return false;
    auto* table = qobject_cast<CTableView*>(m_frame->SwitchPane().TableView());
    if (table == nullptr)
        return Fail(QStringLiteral("the table view is not shown"));
    CTableGrid& grid = table->Grid();
    // false keeps column -1, so the side heading holding the record times is part of the
    // comparison.
    if (!ExportGrid(grid, QStringLiteral("table.csv"), false))
        return false;
    return Trigger(CMainFrame::kCommandViewGraph);
}

bool CScenarioDriver::ExportGrid(CDGCtrl& grid, const QString& fileName, bool rowNumbers)
{
    // The expected bytes are taken from the grid before exporting, so the file must match what the
    // grid showed.
    const QByteArray shown = GridAsExported(grid, rowNumbers);
    const QString path = ArtifactPath(QStringLiteral("%1/%2").arg(m_setup.artefactFolder, fileName));
    QFile::remove(path);
    // The grid's menu, its first file type (code page 1251), the box that ends the export.
    m_setup.hooks->ExpectMenu(static_cast<int>(CDGResizingCtrl::kIdExportMenu));
    m_setup.hooks->ExpectFileName(path, 0);
    m_setup.hooks->ExpectBox(Text(41923), QMessageBox::Information);
    // Opening the popup menu over the cell area runs the whole export through the queued hooks.
    // The file is read right after.
    grid.ShowPopupMenu(0, 0, QPoint(10, 10), CDGCtrl::kSectionCellArea);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("the export did not write %1").arg(fileName));
    const QByteArray written = file.readAll();
    if (written != shown)
        return Fail(QStringLiteral("%1 (%2 bytes) differs from the grid's %3 rows as shown (%4 bytes)")
                        .arg(fileName)
                        .arg(written.size())
                        .arg(grid.GetRowCount())
                        .arg(shown.size()));
    return true;
}

bool CScenarioDriver::ChangeLoggingPeriod()
{
    BeginStep(QStringLiteral("8 (settings sheet)"));
    CEmulatedLoggers& loggers = *m_setup.loggers;
    const auto loggerPeriod = [&loggers] {
        return loggers.WithGeneral([](CEmuCompleteLogger& logger) { return logger.Period(); });
    };
    // The logger's period is read before the change, so that the sheet's new value and the
    // logger's new value can both be told apart from it.
    const std::uint16_t oldPeriod = loggerPeriod();
    std::uint16_t chosenPeriod = oldPeriod;
    bool applied = false;
    bool sheetOpened = false;
    bool periodsOpened = false;
    // Events written from this second on belong to this step, and the EVENTLOG query below starts
    // here.
    const CTime stepBegan = static_cast<CTime>(std::time(nullptr));

    m_setup.hooks->ExpectDialog(CDialogLoggerSettings::kDialogId, [&](QDialog& dialog) {
        sheetOpened = true;
        auto* sheet = dynamic_cast<CDialogLoggerSettings*>(&dialog);
        auto* tabs = dialog.findChild<QTabWidget*>(QString::number(CDialogLoggerSettings::kTabs));
        auto* periodButton = dialog.findChild<QPushButton*>(QStringLiteral("1089"));
        auto* apply = dialog.findChild<QPushButton*>(QString::number(CDialogLoggerSettings::kApplyButton));
        auto* close = dialog.findChild<QPushButton*>(QString::number(CDialogLoggerSettings::kCloseButton));
        if (sheet == nullptr || tabs == nullptr || periodButton == nullptr || apply == nullptr || close == nullptr) {
            Fail(QStringLiteral("the settings sheet lacks its pages, its period button, Apply or Close"));
            return;
        }
        // The sheet is switched to its first page, the one holding the period button.
        tabs->setCurrentIndex(0);
        // The period dialog: the next period of its list, OK.
        m_setup.hooks->ExpectDialog(CDialogInputArchPeriod::kDialogId, [&periodsOpened](QDialog& periods) {
            periodsOpened = true;
            auto* list = periods.findChild<QComboBox*>(QString::number(CDialogInputArchPeriod::kPeriodList));
            auto* ok = periods.findChild<QAbstractButton*>(QStringLiteral("1"));
            if (list == nullptr || ok == nullptr)
                return;
            list->setFocus();
            // Down moves the list from the current period to the next entry.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTest::mouseClick(periodButton, Qt::LeftButton);
        // If the sheet's period did not change, the callback returns without applying, and the
        // check after the trigger reports it.
        chosenPeriod = sheet->GetProfile().Body.Period;
        if (chosenPeriod == oldPeriod)
            return;
        if (!Screenshot(dialog, QStringLiteral("settings-sheet")))
            return;
        // The box that Apply shows is expected before Apply is clicked.
        m_setup.hooks->ExpectBox(Text(40861, LoadResourceString(41212)), QMessageBox::Information);
        QTest::mouseClick(apply, Qt::LeftButton);
        applied = true;
        QTest::mouseClick(close, Qt::LeftButton);
    });
    if (!Trigger(CMainFrame::kCommandLoggerSettings))
        return false;
    if (!sheetOpened)
        return Fail(QStringLiteral("the settings command opened no sheet"));
    if (!periodsOpened)
        return Fail(QStringLiteral("the sheet's period button opened no period dialog"));
    if (chosenPeriod == oldPeriod)
        return Fail(QStringLiteral("choosing the next period left the sheet's period at %1 s").arg(oldPeriod / 2));
    // A callback that stopped at the screenshot has already reported its failure, so this returns
    // without another message.
    if (!applied)
        return false;
    // Apply writes the logger under the modal wait: it has ended when the sheet has closed.
    if (const std::uint16_t period = loggerPeriod(); period != chosenPeriod)
        return Fail(QStringLiteral("the logger's period is %1 s, expected %2 s").arg(period / 2).arg(chosenPeriod / 2));

    // This run's user events: the period change, then the settings change.
    const std::wstring serial = QString::fromStdString(loggers.GeneralSerialNumber()).toStdWString();
    // The expected texts, in order, are the period change with its old and new periods in seconds,
    // then the settings change. Raw periods 120 and 240 appear as 60 and 120.
    const std::vector<std::wstring> expected{FormatResourceString(40875, serial, oldPeriod / 2, chosenPeriod / 2),
                                             FormatResourceString(40876, serial)};
    CDBRowList<CDBEventRecord> events;
    // The query ends one second past now, so an event written in this very second is included.
    if (!m_setup.app->GetDatabase()->GetEvents(stepBegan, static_cast<CTime>(std::time(nullptr)) + 1, events))
        return Fail(QStringLiteral("EVENTLOG could not be read"));
    std::vector<std::wstring> texts;
    for (const CDBEventRecord& event : events)
        texts.push_back(event.m_text);
    if (texts != expected) {
        QStringList shown;
        for (const std::wstring& text : texts)
            shown << Wide(text);
        return Fail(QStringLiteral("EVENTLOG holds \"%1\" since the sheet opened, expected \"%2\" then \"%3\"")
                        .arg(shown.join(QStringLiteral("\", \"")), Wide(expected[0]), Wide(expected[1])));
    }
    // The two events are kept for step 9, which looks for them in the browser.
    m_settingsEvents = expected;
    return true;
}

bool CScenarioDriver::BrowseUserEventLog()
{
    BeginStep(QStringLiteral("9 (user event log)"));
    // This computer as the log names it: its host name and its address.
    char hostName[256] = {};
    QString address;
    // gethostname gets one byte less than the buffer, so the buffer's zeroed last byte always ends
    // the string.
    if (gethostname(hostName, sizeof hostName - 1) != 0 || !CTkSysInfo().GetIPAddress(&address))
        return Fail(QStringLiteral("this computer's name or address could not be read"));
    // The host name comes first, then the address in square brackets, as the browser's column
    // shows them.
    const QString computer = QStringLiteral("%1 [%2]").arg(QString::fromLocal8Bit(hostName), address);
    // The login action's text comes from the program's own action catalogue, in the current
    // language.
    const QString login = Wide(m_setup.app->FindActionDescr(L"LOGIN").m_text);
    bool opened = false;
    bool browsed = false;
    m_setup.hooks->ExpectDialog(CDialogUserLogBrowse::kDialogId, [&](QDialog& shown) {
        opened = true;
        auto* dialog = dynamic_cast<CDialogUserLogBrowse*>(&shown);
        if (dialog == nullptr) {
            Fail(QStringLiteral("dialog %1 is not the user event log browser").arg(CDialogUserLogBrowse::kDialogId));
            return;
        }
        // The buttons are used only after the browser reports that it has been set up.
        if (!WaitFor([dialog] { return dialog->IsSetUp(); }, kStepDeadline,
                     QStringLiteral("the browser never filled its action list")))
            return;
        // The database is this run's: "All" from the start of the day lists every event the run wrote.
        auto* all = dialog->findChild<QPushButton*>(QString::number(CDialogUserLogBrowse::kAll));
        auto* load = dialog->findChild<QPushButton*>(QString::number(CDialogUserLogBrowse::kLoad));
        if (all == nullptr || load == nullptr) {
            Fail(QStringLiteral("the browser lacks its \"All\" or \"Load\" button"));
            return;
        }
        QTest::mouseClick(all, Qt::LeftButton);
        QTest::mouseClick(load, Qt::LeftButton);
        MyDgUserLog& grid = dialog->Grid();
        QStringList actions;
        QStringList descriptions;
        // Columns 1 to 4 hold user, computer, action and description. Every row must be by root on
        // this computer, because only this run has used the database.
        for (std::int32_t row = 0; row < grid.GetRowCount(); ++row) {
            QString user;
            QString host;
            QString action;
            QString description;
            grid.CopyCellText(1, row, &user);
            grid.CopyCellText(2, row, &host);
            grid.CopyCellText(3, row, &action);
            grid.CopyCellText(4, row, &description);
            if (user != QStringLiteral("root") || host != computer) {
                Fail(QStringLiteral("row %1 (%2) is by \"%3\" on \"%4\", expected \"root\" on \"%5\"")
                         .arg(row)
                         .arg(action, user, host, computer));
                return;
            }
            actions << action;
            descriptions << description;
        }
        // The login of step 2 must be among the actions.
        if (!actions.contains(login)) {
            Fail(QStringLiteral("the browser lists no \"%1\" event among \"%2\"")
                     .arg(login, actions.join(QStringLiteral("\", \""))));
            return;
        }
        // Both events that step 8 wrote must appear among the descriptions.
        for (const std::wstring& event : m_settingsEvents) {
            if (!descriptions.contains(Wide(event))) {
                Fail(QStringLiteral("the browser lists no event \"%1\"").arg(Wide(event)));
                return;
            }
        }
        // The export of this grid keeps column 0 and leaves out the side heading, which only
        // numbers the rows.
        if (!Screenshot(*dialog, QStringLiteral("7-user-event-log"))
            || !ExportGrid(grid, QStringLiteral("user-events.csv"), true))
            return;
        browsed = true;
    });
    if (!Trigger(CMainFrame::kCommandUserEventLog))
        return false;
    if (!opened)
        return Fail(QStringLiteral("the user event log browser never opened"));
    // The rights manager is shown only after a successful browse, and it is reported as part of
    // step 9.
    return browsed && ShowRightsManager();
}

bool CScenarioDriver::ShowRightsManager()
{
    BeginStep(QStringLiteral("9 (rights manager)"));
    bool shown = false;
    m_setup.hooks->ExpectDialog(CDialogUserRightManager::kDialogId, [&](QDialog& dialog) {
        auto* manager = dynamic_cast<CDialogUserRightManager*>(&dialog);
        if (manager == nullptr) {
            Fail(QStringLiteral("dialog %1 is not the rights manager").arg(CDialogUserRightManager::kDialogId));
            return;
        }
        // An empty accounts tree fails, since the database holds at least the built-in accounts.
        if (manager->UsersTree().topLevelItemCount() == 0) {
            Fail(QStringLiteral("the rights manager lists no account"));
            return;
        }
        // A failed screenshot leaves shown false, so the step fails without another message.
        shown = Screenshot(dialog, QStringLiteral("8-rights-manager"));
    });
    if (!Trigger(CMainFrame::kCommandUserRights))
        return false;
    return shown;
}

bool CScenarioDriver::LogoutAndClose()
{
    BeginStep(QStringLiteral("10 (logout and close)"));
    if (!Trigger(kCommandLogout))
        return false;
    // After the logout, pane 2 must read the not-logged-in text again.
    if (m_frame->StatusPane(2).text() != Text(kNotLoggedIn))
        return Fail(QStringLiteral("after the logout status pane 2 reads \"%1\"").arg(m_frame->StatusPane(2).text()));
    // The run is marked finished once the logout is confirmed. Whether the exit ends the program
    // shows in the run's exit code and the log's last line.
    m_finished = true;
    return Trigger(kCommandExit);
}

void CScenarioDriver::CheckAfterTheEnd()
{
    // This runs after the main loop has ended. The log's last line must hold the stop text, in the
    // language last in force.
    const std::vector<std::string> lines = LogFileLines();
    // If the log is empty, ASSERT returns from the function before back() could be reached.
    ASSERT_FALSE(lines.empty()) << "The program log is empty";
    EXPECT_NE(std::string::npos, lines.back().find(m_stopText)) << "The program log ends with: " << lines.back();
}

void CScenarioDriver::BeginStep(const QString& name)
{
    m_step = name;
}

// Records a non-fatal gtest failure prefixed with the current step. It returns false so that a
// step can write return Fail(...).
bool CScenarioDriver::Fail(const QString& what)
{
    ADD_FAILURE() << "Step " << m_step.toStdString() << ": " << what.toStdString();
    return false;
}

// qWaitFor spins the event loop while polling. On a timeout the message gains the waited seconds,
// so 30000 ms gives "(waited 30 s)".
bool CScenarioDriver::WaitFor(const std::function<bool()>& condition, int milliseconds, const QString& what)
{
    if (QTest::qWaitFor(condition, milliseconds))
        return true;
    return Fail(what + QStringLiteral(" (waited %1 s)").arg(milliseconds / 1000));
}

// Searches every QAction under the frame, whether in menus or toolbars, by the number in its data.
// The first match is returned, or null when there is none.
QAction* CScenarioDriver::Action(int number) const
{
    const QList<QAction*> actions = m_frame->findChildren<QAction*>();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [number](QAction* action) { return action->data().toInt() == number; });
    return found == actions.end() ? nullptr : *found;
}

// A disabled command fails rather than being triggered. trigger() runs the command's handlers
// before it returns, and the steps read their dialog callbacks' results right after.
bool CScenarioDriver::Trigger(int number)
{
    QAction* action = Action(number);
    if (action == nullptr)
        return Fail(QStringLiteral("the main window has no command %1").arg(number));
    if (!action->isEnabled())
        return Fail(QStringLiteral("the command \"%1\" (%2) is disabled").arg(action->text()).arg(number));
    action->trigger();
    return true;
}

bool CScenarioDriver::Screenshot(const QString& name)
{
    return Screenshot(*m_frame, name);
}

bool CScenarioDriver::Screenshot(QWidget& window, const QString& name)
{
    // Pending events are processed first, so the picture shows the latest painted state.
    QApplication::processEvents();
    const QPixmap picture = window.screen()->grabWindow(window.winId());
    const QString path = ArtifactPath(QStringLiteral("%1/%2.png").arg(m_setup.artefactFolder, name));
    // A null picture, an empty artefact path or a failed save each fail the step.
    if (picture.isNull() || path.isEmpty() || !picture.save(path, "PNG"))
        return Fail(QStringLiteral("the screenshot %1 could not be saved").arg(name));
    return true;
}

// The whole log is read on every call. A trailing CR is dropped so lines compare the same with
// either line ending, and a missing file gives an empty list.
std::vector<std::string> CScenarioDriver::LogFileLines() const
{
    std::ifstream in(m_setup.programFolder / "Log" / "Kelvaro.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// True when any line contains part. It is used to poll the log during start-up.
bool CScenarioDriver::LogHas(const std::string& part) const
{
    const std::vector<std::string> lines = LogFileLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}
