// The device search, the "Connected devices" menu and the logger commands of the main frame, against the
// emulated loggers on pseudo-terminals and the embedded database.
#include "app/shell/CBusyState.h"
#include "app/shell/CDialogOpeners.h"
#include "app/frame/CMainFrame.h"
#include "app/shell/CShellHooks.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/DisplayDates.h"
#include "database/CDBUserDescr.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "foundation/CIniFile.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulatedloggers/CEmulatedLoggers.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/pty/CFileAccessAsOwner.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Loads a resource string by its id and turns it into a QString, so an expected box text follows
// whichever language is loaded at the time of the call.
QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

// Converts a wide string, such as a port path or a formatted date, into a QString so it can be
// compared with the texts the frame shows.
QString Wide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// The fixture's script, plus boxes recognised by a test of their text (texts that hold the time of the moment),
// each of which may act on the emulated loggers when it shows.
class CMatchingHooks : public CShellHooks
{
public:
    // One awaited box. `matches` decides from the box text whether this is the box. `answer` is
    // the button handed back. `action`, when set, runs before the answer is returned, for example
    // to silence an emulated logger in the middle of a search.
    struct Match {
        std::function<bool(const QString&)> matches;
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        std::function<void()> action;
    };

    // Keeps a reference to the fixture's script, which must outlive this object. Any box that does
    // not match goes on to that script.
    explicit CMatchingHooks(CScriptedShellHooks& script) : m_script(script) {}

    // Appends to the queue. Matches are consumed strictly in the order they were added, and only
    // the front one is ever tried.
    void Expect(Match match) { m_matches.push_back(std::move(match)); }
    // A box whose text starts with `start`, then acts.
    void ExpectStart(const QString& start, std::function<void()> action = {})
    {
        // The most common kind of match: the text starts with `start`, the answer is Ok, and the
        // action is optional.
        Expect({[start](const QString& text) { return text.startsWith(start); }, QMessageBox::Ok, std::move(action)});
    }
    // True once every awaited box has shown. The fixture's destructor checks this, so an
    // expectation that is never met fails the test.
    bool AllUsed() const { return m_matches.empty(); }
    // The texts that were matched, in the order they showed.
    const QStringList& Matched() const { return m_matched; }

    // Only the front match is compared. With A then B awaited and box B showing first, B goes to
    // the script and A stays at the front. Expectations therefore never skip ahead, and an
    // out-of-order box is judged by the script's own expectations.
    QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) override
    {
        if (!m_matches.empty() && m_matches.front().matches(text)) {
            // The match is taken off the queue before its action runs. If the action makes another
            // box show, that box is tested against the next expectation and cannot match this one
            // a second time.
            Match match = std::move(m_matches.front());
            m_matches.pop_front();
            m_matched.push_back(text);
            if (match.action)
                match.action();
            return match.answer;
        }
        return m_script.ShowMessageBox(parent, text, icon, buttons, defaultButton);
    }
    // Dialogs, file requests and popup menus are not matched at all. Only message boxes are;
    // everything else goes straight to the script.
    int ExecDialog(QDialog& dialog) override { return m_script.ExecDialog(dialog); }
    QString AskFileName(QWidget* parent, FileRequest& request) override { return m_script.AskFileName(parent, request); }
    QAction* ExecPopupMenu(QMenu& menu, const QPoint& point) override { return m_script.ExecPopupMenu(menu, point); }

private:
    // Not owned. The object it refers to is the fixture's own script.
    CScriptedShellHooks& m_script;
    // First in, first out: expectations are added at the back and consumed from the front.
    std::deque<Match> m_matches;
    QStringList m_matched;
};

// Starts the application and the main frame only when a test calls StartFrame, so a test can
// prepare emulators and settings before the program reads them.
class DeviceSearchTest : public CApplicationFixture
{
protected:
    ~DeviceSearchTest() override
    {
        // The frame was built on App(), so it is destroyed before the application is stopped.
        m_frame.reset();
        // A test that never called StartFrame has no application to stop.
        if (m_started)
            StopApplication();
        // Checked after the frame is gone, so that boxes shown while the frame shuts down are
        // still counted.
        EXPECT_TRUE(m_matching.AllUsed()) << "a box the test waited for never showed";
        // m_matching is destroyed right after this body. The global hooks are therefore pointed
        // back at the fixture's script instead of being left at a member that is about to die.
        CShellHooks::Install(&Hooks());
    }

    // The program folder lists `ports` in "settings.ini" and holds the loggers' device maps; the application and
    // its main frame start on it.
    CMainFrame& StartFrame(const std::vector<std::wstring>& ports)
    {
        // The device maps are written into the program folder before the application starts, so
        // they are already in place when it comes up.
        CEmulatedLoggers::WriteDevMaps(ProgramFolder() / "DevMaps");
        // The ports go into settings.ini before the start as well. Tests that search again later
        // call SetPorts directly on the running application.
        SetPorts(ports);
        StartApplication();
        m_started = true;
        // Installed after the start. From here on, boxes pass through m_matching, and whatever it
        // does not match reaches the fixture's script.
        CShellHooks::Install(&m_matching);
        // The frame is owned by the fixture rather than by a test body, so the destructor controls
        // the order of teardown.
        m_frame = std::make_unique<CMainFrame>(App());
        // The machine's own serial ports stay out of the tests: only the pseudo-terminals listed are searched.
        m_frame->SetPortLister(&CEmulatedLoggers::ListEmulatedPorts);
        // A fixed size keeps the layout, the screenshots and the text-fit checks the same from run
        // to run.
        m_frame->resize(1280, 800);
        m_frame->show();
        // Waits until the window is exposed, so that painting, menus and screenshots act on a
        // window that is really shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        return *m_frame;
    }

    void SetPorts(const std::vector<std::wstring>& ports)
    {
        // Joins the ports with ';'. For example {"/dev/pts/3", "/dev/pts/4"} becomes
        // "/dev/pts/3;/dev/pts/4", and an empty list writes an empty value.
        std::string value;
        for (const std::wstring& port : ports)
            value += (value.empty() ? "" : ";") + QString::fromStdWString(port).toStdString();
        // The settings file lives in the fixture's program folder, next to the device maps.
        const std::string settings = (ProgramFolder() / "settings.ini").string();
        // A write failure is a fatal gtest failure, but it returns only from this helper. The
        // calling test goes on.
        ASSERT_TRUE(CIniFile().SetValue("extra", value, "Ports", settings));
    }

    // Assumes the application has a current document and dereferences it without checking.
    CKelvaroDoc& Doc() { return *App().GetCurrentDocument(); }
    // Counts from the front of the connected list, in the document's order. The index must be
    // below the list's size.
    CDetectedDevice* Connected(std::size_t index)
    {
        auto it = Doc().GetConnected().begin();
        std::advance(it, index);
        return it->get();
    }
    CdbLoggers& Db() { return *App().GetDatabase(); }
    // Stores a user with the code "code" and grants each named right by looking up its action
    // description. An id of 0 is treated as a failed insert.
    std::int32_t AddUser(const std::wstring& name, std::initializer_list<const wchar_t*> rights)
    {
        const std::int32_t id = Db().AddUser(CDBUserDescr(name), L"code");
        EXPECT_NE(id, 0);
        for (const wchar_t* key : rights)
            EXPECT_TRUE(Db().AllowAction(id, App().FindActionDescr(key).m_id));
        return id;
    }

    // The box of one logger found, as the user reads it.
    static QString OneFound(const std::wstring& port, const char* name, const char* version, const char* serial,
                            const char* label)
    {
        // The exact text of the single-logger box, including the trailing newline. The serial
        // number and the label appear in single quotes.
        return QStringLiteral("Connection with the data logger established:\n- Port: %1\n- Internal name: %2\n"
                              "- Firmware version: %3\n- Serial number: '%4'\n- Label: '%5'\n")
            .arg(Wide(port), name, version, serial, label);
    }
    // One line of the several-loggers box. For the first general logger it reads "- <port>.
    // [TL-400/4.00], S/n: '0001', Label: 'Logger 0001'" followed by a newline.
    static QString SeveralLine(const std::wstring& port, const char* name, const char* version, const std::string& serial,
                               const std::string& label)
    {
        return QStringLiteral("- %1. [%2/%3], S/n: '%4', Label: '%5'\n")
            .arg(Wide(port), name, version, QString::fromStdString(serial), QString::fromStdString(label));
    }

    // The text of the Connected devices popup's entries, separators as "-".
    static QStringList Entries(QMenu& menu)
    {
        // Lets a whole menu be compared as one list, with separators written as "-" so their
        // positions are checked too.
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // The enabled states of the menu's commands with data, in order.
    static std::vector<bool> EnabledStates(QMenu& menu)
    {
        // Separators and the search command are left out. A logger's submenu of six commands and
        // two separators therefore gives six states.
        std::vector<bool> states;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator() && action->data().toInt() != CMainFrame::kCommandSearch)
                states.push_back(action->isEnabled());
        }
        return states;
    }
    // The entry of the "Connected devices" menu (or of a logger's submenu) with that command; null when none.
    QAction* RangeAction(int command)
    {
        for (QAction* entry : m_frame->ConnectedDevicesMenu().actions()) {
            const QList<QAction*> inner = entry->menu() != nullptr ? entry->menu()->actions() : QList<QAction*>{entry};
            for (QAction* action : inner) {
                // The first entry whose data equals the command wins. For example,
                // kFirstLoggerDownload + 1 is the download entry of the second logger.
                if (!action->isSeparator() && action->data().toInt() == command)
                    return action;
            }
        }
        return nullptr;
    }

    // Built on the fixture's script, so unmatched boxes still meet the expectations that tests set
    // through Hooks().
    CMatchingHooks m_matching{Hooks()};
    std::unique_ptr<CMainFrame> m_frame;
    // Set only by StartFrame. The destructor reads it, and so do the looping tests, which start
    // the frame on their first pass and afterwards only rewrite the ports.
    bool m_started = false;
};

// A general logger with the given setup and nothing else on its own line.
CEmulatedLoggers::Options GeneralOnly(CEmuCompleteLoggerSetup general = CEmulatedLoggers::DefaultGeneral())
{
    // Only `general` is set; every other option keeps the default that CEmulatedLoggers::Options
    // gives it.
    CEmulatedLoggers::Options options;
    options.general = std::move(general);
    return options;
}

// Only the start of the box is compared, because the rest of its text differs from case to case.
const QString kSettingsReadFailed = QStringLiteral("Execution of the task 'Read settings' has failed");

}

// Three kinds of failed search are checked in turn on one running frame: no port at all, a port
// locked by another holder, and a port whose permissions this user lacks.
TEST_F(DeviceSearchTest, NoLoggerAndAPortErrorAreToldApartAndAPortTheUserMayNotOpenIsNamed)
{
    // No port at all: the plain box.
    CMainFrame& frame = StartFrame({});
    // With no port listed, the expected information box is the resource text alone, and the search
    // must find nothing.
    Hooks().ExpectBox(Text(40310), QMessageBox::Information);
    frame.OnSearchDevices();
    EXPECT_TRUE(Doc().GetConnected().empty());
    EXPECT_EQ(0, frame.StatusPane(4).property("loggers").toInt());

    // A listed port that another program holds: the error box with the search's error text naming the port.
    CEmulatedLoggers loggers(GeneralOnly());
    const std::wstring port = loggers.GeneralPort();
    SetPorts({port});
    // Opens the emulator's line and takes an exclusive, non-blocking lock on it, so the search
    // meets a port that is already held.
    const int held = ::open(QString::fromStdWString(port).toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, ::flock(held, LOCK_EX | LOCK_NB));
    // The error box has to begin with the resource text followed by a newline, and it has to name
    // the port followed by ": ".
    m_matching.Expect({[port](const QString& text) {
                           return text.startsWith(Text(40311) + QLatin1Char('\n'))
                                  && text.contains(QString::fromStdWString(port) + QStringLiteral(": "));
                       },
                       QMessageBox::Ok, {}});
    frame.OnSearchDevices();
    ::close(held);
    EXPECT_TRUE(Doc().GetConnected().empty());
    EXPECT_FALSE(frame.IsSearching());

    // A port this user may not open: named, in the box and in the Output pane, with the system's reason and what
    // the user can do about it. The search used to pass over it in silence.
    std::filesystem::permissions(QString::fromStdWString(port).toStdString(), std::filesystem::perms::none);
    // Two sentences: the system's reason ends with its stop before the advice begins.
    const QString refusal = QStringLiteral("%1: Error when trying to open COM port: open on %1 failed: "
                                           "Permission denied. The port belongs to")
                                .arg(QString::fromStdWString(port));
    // The box has to contain the whole refusal: port, system reason and the start of the advice.
    m_matching.Expect({[refusal](const QString& text) {
                           return text.startsWith(Text(40311) + QLatin1Char('\n')) && text.contains(refusal);
                       },
                       QMessageBox::Ok, {}});
    {
        // Kept only for the duration of this one search.
        const CFileAccessAsOwner asOwner;
        frame.OnSearchDevices();
    }
    // The log's lines reach the pane through the event loop.
    const COutputList& output = frame.OutputPane().List();
    // Looks through every row of the Output pane for the refusal, because the row it lands in is
    // not fixed.
    const auto named = [&output, &refusal] {
        for (int row = 0; row < output.count(); ++row) {
            if (output.item(row)->text().contains(refusal))
                return true;
        }
        return false;
    };
    // Runs the event loop for up to 10000 ms until the refusal row appears.
    EXPECT_TRUE(QTest::qWaitFor(named, 10000));
    EXPECT_TRUE(Doc().GetConnected().empty());
}

// The single logger found must be listed, made the current connected logger, stored in the
// database with a profile, and reflected in the status pane and the commands.
TEST_F(DeviceSearchTest, OneLoggerIsListedStoredAndMadeCurrent)
{
    CEmulatedLoggers loggers(GeneralOnly());
    CMainFrame& frame = StartFrame({loggers.GeneralPort()});
    Hooks().ExpectBox(OneFound(loggers.GeneralPort(), "TL-400", "4.00", "0001", "Logger 0001"),
                      QMessageBox::Information);
    frame.OnSearchDevices();

    // The assert stops the test here so that Connected(0) is never read on an empty list.
    ASSERT_EQ(1u, Doc().GetConnected().size());
    CDetectedDevice* logger = Connected(0);
    EXPECT_EQ(logger, Doc().GetCurrentConnected());
    ASSERT_NE(nullptr, logger->m_device) << "the logger was brought into the database";
    EXPECT_EQ(logger->m_device, Doc().GetCurrentDevice());
    EXPECT_NE(nullptr, logger->GetProfile());
    EXPECT_EQ(1, frame.StatusPane(4).property("loggers").toInt());
    // The status pane's tooltip is compared with a resource text, so the check does not depend on
    // a copy of that text.
    EXPECT_EQ(Text(40281), frame.StatusPane(4).toolTip());
    EXPECT_TRUE(FindAction(frame, CMainFrame::kCommandDownload)->isEnabled());
    EXPECT_TRUE(FindAction(frame, CMainFrame::kCommandSearch)->isEnabled());
    EXPECT_FALSE(frame.IsSearching());
}

// moreGeneral = 2 adds two general loggers to the first, which makes three general ports, 0 to 2.
// All three are listed in the settings.
TEST_F(DeviceSearchTest, ThreeLoggersAreCountedAndListedInPortOrder)
{
    CEmulatedLoggers::Options options;
    options.moreGeneral = 2;
    CEmulatedLoggers loggers(options);
    CMainFrame& frame = StartFrame({loggers.GeneralPort(0), loggers.GeneralPort(1), loggers.GeneralPort(2)});
    // Builds the exact box text: a heading with the count, then one line per logger in port order.
    QString expected = QStringLiteral("Several data loggers (3) are connected to the computer:\n");
    for (std::size_t i = 0; i < 3; ++i) {
        // Serial numbers and labels are read from each emulator rather than written out here, so
        // the check follows the emulator's setup.
        const std::string serial = loggers.GeneralSerialNumber(i);
        expected += SeveralLine(loggers.GeneralPort(i), "TL-400", "4.00", serial,
                                loggers.WithGeneral([](CEmuCompleteLogger& l) { return l.Label(); }, i));
    }
    Hooks().ExpectBox(expected, QMessageBox::Information);
    frame.OnSearchDevices();

    ASSERT_EQ(3u, Doc().GetConnected().size());
    // The first logger found becomes the current one.
    EXPECT_EQ(Connected(0), Doc().GetCurrentConnected());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(nullptr, Connected(i)->m_device) << "logger " << i;
    EXPECT_EQ(2, frame.StatusPane(4).property("loggers").toInt());
    // The menu holds three submenus, a separator and the search command, which makes 5 entries; 5
    // - 2 = 3.
    EXPECT_EQ(3, frame.ConnectedDevicesMenu().actions().size() - 2) << "three submenus, a separator and the search";
}

// With two loggers found, the first stops answering just after the search reports. Reading its
// settings then fails, and the second logger is processed all the same.
TEST_F(DeviceSearchTest, ALoggerWhoseSettingsReadFailsIsSkippedButStaysListed)
{
    CEmulatedLoggers::Options options;
    options.moreGeneral = 1;
    CEmulatedLoggers loggers(options);
    CMainFrame& frame = StartFrame({loggers.GeneralPort(0), loggers.GeneralPort(1)});
    // Once the search has reported, the first logger answers no more.
    m_matching.ExpectStart(QStringLiteral("Several data loggers (2)"),
                           [&] { CEmulatedLoggers::SilenceAfter(loggers.GeneralEmulator(0), 0); });
    m_matching.ExpectStart(kSettingsReadFailed);
    frame.OnSearchDevices();

    ASSERT_EQ(2u, Doc().GetConnected().size());
    // A logger whose settings read fails never reaches the database, but it stays in the connected
    // list.
    EXPECT_EQ(nullptr, Connected(0)->m_device) << "skipped before the database";
    EXPECT_NE(nullptr, Connected(1)->m_device) << "the next logger is still processed";
    EXPECT_EQ(Connected(1)->m_device, Doc().GetCurrentDevice());
    EXPECT_EQ(Connected(0), Doc().GetCurrentConnected());
    // Its download entry is disabled because it has no stored device, while the second logger's
    // entry stays enabled.
    EXPECT_FALSE(RangeAction(CMainFrame::kFirstLoggerDownload)->isEnabled());
    EXPECT_TRUE(RangeAction(CMainFrame::kFirstLoggerDownload + 1)->isEnabled());
}

// 2.9 V asks for a battery replacement and 3.0 V does not, so the warning holds only for voltages
// strictly below 3.0.
TEST_F(DeviceSearchTest, AKX5BelowThreeVoltsAsksForABatteryReplacement)
{
    struct Case {
        float volts;
        bool warned;
    };
    for (const Case& c : {Case{2.9f, true}, Case{3.0f, false}}) {
        SCOPED_TRACE(c.volts);
        // Each pass builds fresh emulators with new ports. The first pass starts the frame; the
        // second only rewrites the ports of the running application.
        CEmulatedLoggers loggers;
        loggers.WithKX5([&](CEmuCompleteKX5& kx5) { kx5.SetBattery(c.volts); });
        if (!m_started)
            StartFrame({loggers.KX5Port()});
        else
            SetPorts({loggers.KX5Port()});
        m_matching.ExpectStart(QStringLiteral("Connection with the data logger established:\n- Port: ")
                               + Wide(loggers.KX5Port()));
        if (c.warned)
            Hooks().ExpectBox(Text(40321), QMessageBox::Warning);
        m_frame->OnSearchDevices();
        // The script's expectations are checked after every pass, so a warning box from one case
        // cannot be used up by the other.
        Hooks().VerifyAllUsed();
        ASSERT_EQ(1u, Doc().GetConnected().size());
        EXPECT_NE(nullptr, Connected(0)->m_device);
    }
}

// The time read from a logger is logged in each language's own date form. The Ukrainian and
// Russian cases use day.month.year with a two-letter weekday; the English case uses the day, a
// month abbreviation and the year.
TEST_F(DeviceSearchTest, TheClockReadIsLoggedWithTheDateAsTheLanguageWritesIt)
{
    CEmulatedLoggers loggers(GeneralOnly());
    StartFrame({loggers.GeneralPort()});
    m_matching.ExpectStart(QStringLiteral("Connection with the data logger established:"));
    m_frame->OnSearchDevices();
    ASSERT_EQ(1u, Doc().GetConnected().size());
    CDetectedDevice& logger = *Connected(0);
    // The logger's time as read, not carried on by the computer's clock past the next second.
    logger.SetClock([] { return CTime{0}; });
    // A null file means no language file is loaded, and the line is then expected in English.
    const struct {
        const char* file;
        const char* line;
    } cases[] = {
        {"KelvaroUKR.lng", "^Час успішно прочитано: (пн|вт|ср|чт|пт|сб|нд) \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"},
        {"KelvaroRUS.lng", "^Время успешно прочитано: (пн|вт|ср|чт|пт|сб|вс) \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"},
        {nullptr, "^Time read successfully: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) \\d{1,2} [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(LanguageName(c.file));
        // The language stays loaded only until the end of this pass.
        const ScopedLanguage language(c.file);
        ASSERT_TRUE(language.Loaded());
        ASSERT_TRUE(CDeviceExchangeService().ReadTime(logger));
        // The program log's last line of the read, its time stamp, level and port left out.
        const QString prefix = Wide(FormatResourceString(45435, L""));
        QString read;
        // Goes through every log line. Each later match overwrites `read`, so the last read in the
        // log is the one checked.
        for (const std::string& line : ProgramLogFileLines()) {
            const QString text = Wide(CharacterSetConvertTool::ToWide(line));
            if (const qsizetype at = text.indexOf(prefix); at >= 0)
                read = text.mid(at);
        }
        // The regular expression checks the form of the date; the equality below checks that it is
        // exactly the application's own display format of the time read.
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.line)).match(read).hasMatch()) << read.toStdString();
        EXPECT_EQ(read, prefix + FormatDisplayDateTime(logger.GetDeviceTime()));
    }
}

// A clock 298 s off raises no question, one 301 s off asks about synchronising, and Yes sets the
// emulated clock to the computer's time.
TEST_F(DeviceSearchTest, AClockFarOffRaisesTheQuestionAndYesSynchronisesIt)
{
    struct Case {
        const char* name;
        std::int64_t offset;
        // The texts the deviation may show: the logger's clock has whole seconds and is read a moment before the
        // computer's, so the deviation seen is the offset or up to two seconds less. Null: no question.
        std::vector<const char*> deviations;
        QMessageBox::StandardButton answer;
    };
    const Case cases[] = {
        {"298 s behind", -298, {}, QMessageBox::No},
        {"301 s behind, No", -301, {"- 5 m 1 s", "- 5 m 2 s", "- 5 m 3 s"}, QMessageBox::No},
        {"2 d 3 h ahead, Yes", 2 * 86400 + 3 * 3600, {"+ 2 d 3 h", "+ 2 d 2 h 59 m 59 s", "+ 2 d 2 h 59 m 58 s"},
         QMessageBox::Yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEmuCompleteLoggerSetup setup = CEmulatedLoggers::DefaultGeneral();
        setup.clockOffset = c.offset;
        CEmulatedLoggers loggers(GeneralOnly(setup));
        if (!m_started)
            StartFrame({loggers.GeneralPort()});
        else
            SetPorts({loggers.GeneralPort()});
        m_matching.ExpectStart(QStringLiteral("Connection with the data logger established:"));
        // An empty list means no question box is awaited. If the question showed anyway, it would
        // go to the script.
        if (!c.deviations.empty()) {
            QStringList endings;
            for (const char* deviation : c.deviations)
                endings << QStringLiteral(".\nThe deviation from the computer: ") + QString::fromLatin1(deviation)
                               + QStringLiteral("\nPerform time synchronization?");
            m_matching.Expect({[endings](const QString& text) {
                                   // The logger's time line holds the moment; the rest is fixed.
                                   return text.startsWith(QStringLiteral(
                                              "Data Logger #0001 requires time synchronization.\nData Logger time: "))
                                          && std::any_of(endings.begin(), endings.end(),
                                                         [&](const QString& end) { return text.endsWith(end); });
                               },
                               c.answer,
                               {}});
        }
        // Only a Yes runs the synchronisation task, whose completion box the script then expects.
        if (c.answer == QMessageBox::Yes)
            Hooks().ExpectBox(QStringLiteral("Task 'Time synchronization' completed successfully."), QMessageBox::Information);
        m_frame->OnSearchDevices();
        EXPECT_TRUE(m_matching.AllUsed());
        Hooks().VerifyAllUsed();

        ASSERT_EQ(1u, Doc().GetConnected().size());
        CDetectedDevice& logger = *Connected(0);
        // Reads the clock again after the search. This shows whether the emulated clock was
        // changed.
        ASSERT_TRUE(CDeviceExchangeService().ReadTime(logger));
        const std::int64_t now = std::time(nullptr);
        // The logger's time minus the computer's. For example, an offset of -301 that reads back
        // as -300 gives |(-300) - (-301)| = 1, within the 5 s allowed.
        const std::int64_t off = static_cast<std::int64_t>(logger.GetDeviceTime()) - now;
        if (c.answer == QMessageBox::Yes)
            EXPECT_LE(std::llabs(off), 5) << "the emulated clock was set";
        else
            EXPECT_LE(std::llabs(off - c.offset), 5) << "the emulated clock was left alone";
    }
}

// A logger without a serial number is never stored. The factory dialog opens for root, and not for
// a user who holds only LOGIN.
TEST_F(DeviceSearchTest, AnEmptySerialNumberOpensTheFactoryDialogOnlyForAUserHoldingFactory)
{
    CEmuCompleteLoggerSetup setup = CEmulatedLoggers::DefaultGeneral();
    setup.serialNumber.clear();
    CEmulatedLoggers loggers(GeneralOnly(setup));
    CMainFrame& frame = StartFrame({loggers.GeneralPort()});
    // Holds only the LOGIN right, which is enough to log in but not the right the factory dialog
    // needs.
    AddUser(L"Koval", {L"LOGIN"});
    std::vector<CDetectedDevice*> opened;
    // Records which connected logger the dialog would open for, and rejects it so that nothing is
    // written.
    CDialogOpeners::Install(ShellDialog::Factory, [&](const DialogRequest& request) {
        opened.push_back(request.connected);
        return int(QDialog::Rejected);
    });
    struct Case {
        const wchar_t* user;
        bool opens;
    };
    for (const Case& c : {Case{L"root", true}, Case{L"Koval", false}}) {
        SCOPED_TRACE(QString::fromWCharArray(c.user).toStdString());
        // Logs out before each login, so the second pass does not run as root.
        App().OnUserLogout();
        ASSERT_TRUE(LogInAs(c.user));
        opened.clear();
        m_matching.ExpectStart(QStringLiteral("Connection with the data logger established:"));
        // A logger without a serial number is not stored, whoever searches.
        m_matching.ExpectStart(QStringLiteral("Serial number is not specified for the connected device [TL-400/4.00]."));
        frame.OnSearchDevices();
        EXPECT_EQ(nullptr, Connected(0)->m_device);
        ASSERT_EQ(1u, Doc().GetConnected().size());
        // root must open the dialog exactly once, and for the logger that was found.
        if (c.opens) {
            ASSERT_EQ(1u, opened.size());
            EXPECT_EQ(Connected(0), opened.front());
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
}

// The menu is driven by adding loggers straight to the document, without a search: first one
// logger, then twenty-five.
TEST_F(DeviceSearchTest, TheMenuListsTwentyLoggersAndOneLoggersCommandsDirectly)
{
    CMainFrame& frame = StartFrame({});
    QMenu& menu = frame.ConnectedDevicesMenu();
    // Before any logger exists, the popup holds the search command alone.
    EXPECT_EQ(1, menu.actions().size()) << "only the search at the start";

    // One logger: the popup is its submenu under its own caption.
    auto one = std::make_unique<CDetectedDevice>();
    one->SetSerialNumber(L"0001");
    // The menu changes as loggers are added to the document, with no call to the frame in between.
    Doc().AddConnected(std::move(one), true);
    EXPECT_EQ(QStringLiteral("Data Logger #0001"), menu.title());
    EXPECT_EQ((QStringList{"Download Data...", "Settings...", "Time Synchronization", "-", "Battery Replacement...",
                           "Clock Calibration...", "Calibration of Measurement Channels...", "-",
                           FindAction(frame, CMainFrame::kCommandSearch)->text()}),
              Entries(menu));
    // The first logger's download entry carries kFirstLoggerDownload + 0; an index is added to a
    // base command to pick a logger.
    EXPECT_EQ(CMainFrame::kFirstLoggerDownload, menu.actions().front()->data().toInt());
    EXPECT_FALSE(menu.actions().front()->icon().isNull()) << "the download entry carries the toolbar's image";
    EXPECT_TRUE(RangeAction(CMainFrame::kFirstLoggerBattery)->isEnabled());

    // A range command whose index has no logger does nothing: no box, no change of the current logger.
    ASSERT_TRUE(Doc().SetCurrentConnected(Connected(0)));
    // kFirstLoggerDownload + 1 names logger index 1, which does not exist while only one logger is
    // connected.
    frame.OnLoggerRangeCommand(CMainFrame::kFirstLoggerDownload + 1);
    EXPECT_EQ(Connected(0), Doc().GetCurrentConnected());

    // Twenty-five: the first twenty, each a submenu.
    for (int i = 2; i <= 25; ++i) {
        auto logger = std::make_unique<CDetectedDevice>();
        // Pads each number to four digits, so 7 gives "0007" and 25 gives "0025".
        logger->SetSerialNumber(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')).toStdWString());
        Doc().AddConnected(std::move(logger), true);
    }
    EXPECT_EQ(Text(41120), menu.title());
    // Twenty submenus, a separator and the search make 22 entries; loggers 21 to 25 get no entry.
    ASSERT_EQ(22, menu.actions().size());
    EXPECT_EQ(QStringLiteral("Data Logger #0020"), menu.actions().at(19)->text());
    ASSERT_NE(nullptr, menu.actions().at(19)->menu());
    // In the twentieth submenu (index 19) the last entry is the channel calibration command plus
    // 19, the base command offset by that logger's index.
    EXPECT_EQ(CMainFrame::kFirstLoggerChannelCalibration + 19,
              menu.actions().at(19)->menu()->actions().back()->data().toInt());
    // Indices count from 0, so 20 is the twenty-first logger, which is beyond the menu.
    EXPECT_FALSE(frame.SelectConnectedLogger(20)) << "only the first twenty";
    EXPECT_FALSE(frame.SelectConnectedLogger(21));
    EXPECT_EQ(Connected(0), Doc().GetCurrentConnected());

    // 3040 + 4 makes logger 4 current, and it stays current.
    // The settings of a logger never synchronised open nothing.
    frame.OnLoggerRangeCommand(CMainFrame::kFirstLoggerSettings + 4);
    EXPECT_EQ(Connected(4), Doc().GetCurrentConnected());
}

namespace {

// Both emulated loggers found by a search, stored and listed: the general logger first, the KX5 second.
class LoggerCommandsTest : public DeviceSearchTest
{
protected:
    void SearchBoth()
    {
        // The general port comes first, so Connected(0) is the general logger and Connected(1) the
        // KX5.
        StartFrame({m_loggers.GeneralPort(), m_loggers.KX5Port()});
        m_matching.ExpectStart(QStringLiteral("Several data loggers (2) are connected to the computer:"));
        m_frame->OnSearchDevices();
        ASSERT_EQ(2u, Doc().GetConnected().size());
        ASSERT_NE(nullptr, Connected(0)->m_device);
        ASSERT_NE(nullptr, Connected(1)->m_device);
        ASSERT_EQ(Connected(0), Doc().GetCurrentConnected());
        // Installed after the search, so only downloads asked for by the tests are recorded. Each
        // request must carry the stored device of its connected logger, and the dialog reports
        // Accepted.
        CDialogOpeners::Install(ShellDialog::Download, [this](const DialogRequest& request) {
            m_downloads.push_back(request.connected);
            EXPECT_EQ(request.connected != nullptr ? request.connected->m_device : nullptr, request.device);
            return int(QDialog::Accepted);
        });
    }

    CEmulatedLoggers m_loggers;
    std::vector<CDetectedDevice*> m_downloads;
};

}

// A command sent from a pane downloads its own logger and then makes the previous logger current
// again, while a menu range command leaves its logger current. The KX5 lacks the battery and
// calibration commands.
TEST_F(LoggerCommandsTest, APaneCommandRunsOnItsLoggerAndARangeCommandMakesItsLoggerCurrent)
{
    SearchBoth();
    CDetectedDevice* general = Connected(0);
    CDetectedDevice* kx5 = Connected(1);

    // 0 is returned when the command was handled.
    EXPECT_EQ(0, m_frame->OnLoggerCommandMessage(CMainFrame::kMessageDownload, kx5));
    ASSERT_EQ(1u, m_downloads.size());
    EXPECT_EQ(kx5, m_downloads.back());
    EXPECT_EQ(general, Doc().GetCurrentConnected()) << "the previous logger is current again";
    EXPECT_EQ(kx5->m_device, Doc().GetCurrentDevice()) << "the downloaded logger's data are shown";

    // A null logger is refused with kResultPointerError, and no download is recorded.
    EXPECT_EQ(CMainFrame::kResultPointerError, m_frame->OnLoggerCommandMessage(CMainFrame::kMessageDownload, nullptr));
    EXPECT_EQ(1u, m_downloads.size());

    // The range entry with offset 1 belongs to the KX5, the second logger listed.
    RangeAction(CMainFrame::kFirstLoggerDownload + 1)->trigger();
    ASSERT_EQ(2u, m_downloads.size());
    EXPECT_EQ(kx5, m_downloads.back());
    EXPECT_EQ(kx5, Doc().GetCurrentConnected()) << "a range command leaves its logger current";

    // A KX5 has no battery replacement and no calibrations, in the commands and in its submenu.
    for (int command : {CMainFrame::kCommandBatteryReplacement, CMainFrame::kCommandClockCalibration,
                        CMainFrame::kCommandChannelCalibration}) {
        EXPECT_FALSE(FindAction(*m_frame, command)->isEnabled()) << command;
        EXPECT_TRUE(FindAction(*m_frame, CMainFrame::kCommandDownload)->isEnabled());
    }
    // Offset 0 (the general logger) keeps these entries enabled; offset 1 (the KX5) has them
    // disabled.
    for (int first : {CMainFrame::kFirstLoggerBattery, CMainFrame::kFirstLoggerClockCalibration,
                      CMainFrame::kFirstLoggerChannelCalibration}) {
        EXPECT_TRUE(RangeAction(first)->isEnabled()) << first;
        EXPECT_FALSE(RangeAction(first + 1)->isEnabled()) << first + 1;
    }
}

// A logger without a stored device, or whose stored device has no logical parameters, is refused
// with a box naming it, and nothing is downloaded.
TEST_F(LoggerCommandsTest, ALoggerNeverStoredOrWithoutLogicalParametersIsNotDownloaded)
{
    SearchBoth();
    // A third logger that was found but never synchronised.
    auto copy = std::make_unique<CDetectedDevice>(*Connected(0));
    copy->m_device = nullptr;
    copy->SetSerialNumber(L"0077");
    CDetectedDevice* unsynchronised = Doc().AddConnected(std::move(copy), true);
    ASSERT_NE(nullptr, unsynchronised);
    // Download and settings need a stored device, but time synchronisation stays available.
    EXPECT_FALSE(RangeAction(CMainFrame::kFirstLoggerDownload + 2)->isEnabled());
    EXPECT_FALSE(RangeAction(CMainFrame::kFirstLoggerSettings + 2)->isEnabled());
    EXPECT_TRUE(RangeAction(CMainFrame::kFirstLoggerTimeSynchronization + 2)->isEnabled());

    Hooks().ExpectBox(QStringLiteral("Data Logger #0077 [TL-400/4.00] is not synchronized with the database."),
                      QMessageBox::Information);
    m_frame->OnLoggerCommandMessage(CMainFrame::kMessageDownload, unsynchronised);

    // Marks the KX5's stored device as having no logical parameters.
    Connected(1)->m_device->m_hasLogic = 0;
    Hooks().ExpectBox(QStringLiteral("There are no logical parameters in the database for the data logger #K0001 "
                                     "[KX5-03/%1]. Need to synchronize.")
                          .arg(Wide(Connected(1)->GetFirmwareVersion())),
                      QMessageBox::Information);
    m_frame->OnLoggerCommandMessage(CMainFrame::kMessageDownload, Connected(1));
    EXPECT_TRUE(m_downloads.empty());

    // Without a current logger the download says so.
    ASSERT_TRUE(Doc().SetCurrentConnected(nullptr));
    Hooks().ExpectBox(Text(40280), QMessageBox::Information);
    m_frame->OnDownloadData();
}

// The battery command checks the user's right before it needs a logger, and the calibrations need
// a logger before they check rights.
TEST_F(LoggerCommandsTest, RightsOfTheBatteryAreCheckedBeforeTheLoggerAndThoseOfTheCalibrationsAfter)
{
    SearchBoth();
    AddUser(L"Koval", {L"LOGIN"});
    ASSERT_TRUE(LogInAs(L"Koval"));
    std::vector<ShellDialog> opened;
    for (ShellDialog dialog : {ShellDialog::Battery, ShellDialog::Clock, ShellDialog::Calibration}) {
        // Each opener records its dialog and rejects, so the order in which they open can be
        // compared.
        CDialogOpeners::Install(dialog, [&opened, dialog](const DialogRequest&) {
            opened.push_back(dialog);
            return int(QDialog::Rejected);
        });
    }
    // With no current logger, exactly one box is awaited: the battery command's refusal. The two
    // calibration commands return without a box.
    ASSERT_TRUE(Doc().SetCurrentConnected(nullptr));
    // Without a logger only the battery command speaks: its right comes first.
    m_matching.ExpectStart(QStringLiteral("You are not authorized to perform the action: "));
    m_frame->OnBatteryReplacement();
    m_frame->OnClockCalibration();
    m_frame->OnChannelCalibration();
    EXPECT_TRUE(opened.empty());

    App().OnUserLogout();
    ASSERT_TRUE(LogInAs(L"root"));
    // Index 0 is the general logger, which offers all three commands.
    ASSERT_TRUE(m_frame->SelectConnectedLogger(0));
    m_frame->OnBatteryReplacement();
    m_frame->OnClockCalibration();
    m_frame->OnChannelCalibration();
    EXPECT_EQ((std::vector<ShellDialog>{ShellDialog::Battery, ShellDialog::Clock, ShellDialog::Calibration}), opened);
}

// When the identity check from a download opened from a pane fails, the whole connected list is
// cleared, the current logger is cleared too, and the menu keeps only the search.
TEST_F(LoggerCommandsTest, AFailedIdentityCheckFromAPaneLeavesNoLoggerAndAnEmptyMenu)
{
    SearchBoth();
    CDetectedDevice* general = Connected(0);
    // The download dialog finds another logger on the port.
    CDialogOpeners::Install(ShellDialog::Download, [this](const DialogRequest& request) {
        // Changes the serial number the emulator answers with, so the identity check meets another
        // logger.
        m_loggers.SwapSerialNumber("0999");
        std::int32_t authenticated = 0;
        // The check itself succeeds, but authenticated stays 0, and that is what sets
        // identityCheckFailed.
        EXPECT_TRUE(CDeviceExchangeService().CheckIdentity(*request.connected, authenticated));
        EXPECT_EQ(0, authenticated);
        *request.identityCheckFailed = authenticated == 0;
        return int(QDialog::Rejected);
    });
    // The KX5 is made current first, so that after the pane command the frame would otherwise
    // bring it back as current.
    ASSERT_TRUE(Doc().SetCurrentConnected(Connected(1)));
    m_frame->OnLoggerCommandMessage(CMainFrame::kMessageDownload, general);

    EXPECT_FALSE(FindAction(*m_frame, CMainFrame::kCommandDownload)->isEnabled());
    EXPECT_TRUE(Doc().GetConnected().empty());
    EXPECT_EQ(nullptr, Doc().GetCurrentConnected()) << "the saved logger was deleted with the list";
    QMenu& menu = m_frame->ConnectedDevicesMenu();
    EXPECT_EQ(Text(41120), menu.title());
    EXPECT_EQ((QStringList{"-", FindAction(*m_frame, CMainFrame::kCommandSearch)->text()}), Entries(menu));
    EXPECT_EQ(0, m_frame->StatusPane(4).property("loggers").toInt());
    EXPECT_EQ(Text(40280), m_frame->StatusPane(4).toolTip());
    // The next menu update and the deferred deletions find nothing deleted (AddressSanitizer watches).
    emit menu.aboutToShow();
    m_frame->UpdateLoggerCommands();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FindAction(*m_frame, CMainFrame::kCommandDownload)->isEnabled());
}

namespace {

// Lists the ports only once released, so that a search is held at its start for as long as a test needs it;
// gives up waiting after a minute.
class CHeldPortLister
{
public:
    explicit CHeldPortLister(std::vector<std::wstring> ports) : m_ports(std::move(ports)) {}

    std::function<void(std::vector<std::wstring>&)> Lister() const
    {
        // Captures copies of the ports and of the shared future, so the returned function does not
        // refer to this object's members.
        return [ports = m_ports, released = m_released](std::vector<std::wstring>& listed) {
            released.wait_for(60s);
            listed = ports;
        };
    }
    // set_value may be called only once on a promise, so m_done makes any later call a no-op.
    // Tests release both from a timer and after the search.
    void Release()
    {
        if (!m_done) {
            m_release.set_value();
            m_done = true;
        }
    }

private:
    std::vector<std::wstring> m_ports;
    std::promise<void> m_release;
    // Declared after m_release, so it is initialised from a promise that already exists.
    std::shared_future<void> m_released = m_release.get_future().share();
    bool m_done = false;
};

// Counts the paint events a widget receives.
class CPaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Counts paint events and returns false, so every event still reaches the widget.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}

// Four silent ports and a 2 s limit keep a search waiting. Meanwhile the window must still paint,
// and no action started during the wait may send a document hint.
TEST_F(DeviceSearchTest, DuringASearchOverStalledPortsNothingChangesTheDocumentAndTheWindowStillPaints)
{
    CEmulatedLoggers::Options options;
    options.moreGeneral = 2;
    CEmulatedLoggers loggers(options);
    std::vector<std::wstring> ports = loggers.Ports();
    ASSERT_EQ(4u, ports.size());
    // Each emulator stops answering from the first request on, so every port waits until the
    // search limit.
    for (std::size_t i = 0; i < loggers.GeneralCount(); ++i)
        CEmulatedLoggers::SilenceAfter(loggers.GeneralEmulator(i), 0);
    CEmulatedLoggers::SilenceAfter(loggers.KX5Emulator(), 0);
    CMainFrame& frame = StartFrame(ports);
    frame.SetSearchLimit(2s);
    ASSERT_TRUE(LogInAs(L"root"));
    std::vector<std::uint32_t> hints;
    // Records every update hint the document sends. A hint during the wait would mean something
    // changed the document.
    QObject::connect(&Doc(), &CKelvaroDoc::UpdateHint, &frame, [&](const CUpdateHint& hint) { hints.push_back(hint.Number()); });

    QAction* language = FindAction(frame, CMainFrame::kCommandFirstLanguage);
    ASSERT_NE(nullptr, language);
    CPaintCounter counter;
    frame.StatusPane(0).installEventFilter(&counter);
    // The search stays at its start until the window has repainted under it.
    CHeldPortLister held(ports);
    frame.SetPortLister(held.Lister());
    struct During {
        bool probed = false;
        bool searching = false;
        bool searchEnabled = true;
        bool languageEnabled = true;
        int paintsBefore = 0;
        std::size_t hintsBefore = 0;
    } during;
    QTimer repainted;
    // Polls every 10 ms once started. As soon as the status pane has painted since the probe,
    // polling stops and the port listing is released.
    QObject::connect(&repainted, &QTimer::timeout, &frame, [&] {
        if (counter.paints > during.paintsBefore) {
            repainted.stop();
            held.Release();
        }
    });
    // The first event the search's wait serves.
    QTimer::singleShot(0, &frame, [&] {
        during.probed = true;
        during.searching = frame.IsSearching();
        during.searchEnabled = FindAction(frame, CMainFrame::kCommandSearch)->isEnabled();
        during.languageEnabled = language->isEnabled();
        during.hintsBefore = hints.size();
        during.paintsBefore = counter.paints;
        QTest::mouseDClick(&frame.StatusPane(3), Qt::LeftButton);
        language->trigger();
        frame.OnLanguage(CMainFrame::kCommandFirstLanguage);
        frame.OnSearchDevices();
        frame.OnLoggerRangeCommand(CMainFrame::kFirstLoggerDownload);
        frame.StatusPane(0).setText(QStringLiteral("Still painting"));
        repainted.start(10);
    });
    // The match checks paints and hints at the moment the error box shows, which is after the wait
    // and before the frame goes back to normal.
    m_matching.Expect({[&](const QString& text) {
                           // The wait is over when its box shows: the window painted meanwhile, no hint went out.
                           EXPECT_GT(counter.paints, during.paintsBefore) << "the window repainted during the wait";
                           EXPECT_EQ(during.hintsBefore, hints.size()) << "nothing reloaded or changed the document";
                           return text.startsWith(Text(40311) + QLatin1Char('\n'));
                       },
                       QMessageBox::Ok,
                       {}});

    // Blocks until the search ends. The probe and the timer run inside it.
    frame.OnSearchDevices();
    // Does nothing if the timer already released the lister; otherwise it lets a stalled listing
    // go.
    held.Release();

    EXPECT_TRUE(during.probed);
    EXPECT_TRUE(during.searching);
    EXPECT_FALSE(during.searchEnabled);
    EXPECT_FALSE(during.languageEnabled);
    // At least three of the actions tried during the wait leave a log line containing "refused".
    EXPECT_GE(CountLogFile("refused"), 3u);
    EXPECT_TRUE(FindAction(frame, CMainFrame::kCommandSearch)->isEnabled());
    EXPECT_TRUE(language->isEnabled());
    EXPECT_FALSE(frame.IsSearching());
}

// The search is started from the menu's own command, and the two submenus, their states, tooltips,
// texts and screenshots are checked as a new user would see them.
TEST_F(DeviceSearchTest, AsANewUserSeesItBothEmulatedLoggersAreFoundAndOfferedInTheMenu)
{
    CEmulatedLoggers loggers;
    CMainFrame& frame = StartFrame({loggers.GeneralPort(), loggers.KX5Port()});
    ASSERT_TRUE(LogInAs(L"root"));
    // The box text ends with a newline, so splitting gives four parts, the last one empty. The
    // KX5's firmware and label are matched only in part.
    m_matching.Expect({[&](const QString& text) {
                           const QStringList lines = text.split(QLatin1Char('\n'));
                           return lines.size() == 4 && lines[0] == "Several data loggers (2) are connected to the computer:"
                                  && lines[1]
                                         == QStringLiteral("- %1. [TL-400/4.00], S/n: '0001', Label: 'Logger 0001'")
                                                .arg(Wide(loggers.GeneralPort()))
                                  && lines[2].startsWith(QStringLiteral("- %1. [KX5-03/").arg(Wide(loggers.KX5Port())))
                                  && lines[2].contains(QStringLiteral("], S/n: 'K0001', Label: '")) && lines[3].isEmpty();
                       },
                       QMessageBox::Ok,
                       {}});
    // The search as the user starts it: the menu's command.
    QMenu& menu = frame.ConnectedDevicesMenu();
    QAction* search = FindAction(frame, CMainFrame::kCommandSearch);
    ASSERT_TRUE(search->isEnabled());
    search->trigger();

    EXPECT_EQ(Text(41120), menu.title());
    const QStringList loggerEntries{"Download Data...", "Settings...", "Time Synchronization", "-",
                                    "Battery Replacement...", "Clock Calibration...",
                                    "Calibration of Measurement Channels..."};
    EXPECT_EQ((QStringList{"Data Logger #0001", "Data Logger #K0001", "-", search->text()}), Entries(menu));
    ASSERT_NE(nullptr, menu.actions().at(0)->menu());
    ASSERT_NE(nullptr, menu.actions().at(1)->menu());
    EXPECT_EQ(loggerEntries, Entries(*menu.actions().at(0)->menu()));
    EXPECT_EQ(loggerEntries, Entries(*menu.actions().at(1)->menu()));
    // The general logger has all six commands enabled; the KX5 has only download, settings and
    // time synchronisation.
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true, true}), EnabledStates(*menu.actions().at(0)->menu()));
    EXPECT_EQ((std::vector<bool>{true, true, true, false, false, false}), EnabledStates(*menu.actions().at(1)->menu()));
    EXPECT_EQ(Text(40282), frame.StatusPane(4).toolTip());
    EXPECT_TRUE(FindAction(frame, CMainFrame::kCommandDownload)->isEnabled());
    ExpectNoMissingTexts(frame);
    Screenshot(frame, QStringLiteral("app/main-frame-after-search"));
    EXPECT_TRUE(TextsFit(frame));

    // The menu as the user opens it: the KX5's submenu shows its entries.
    frame.menuBar()->setActiveAction(menu.menuAction());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu, 30000));
    menu.setActiveAction(menu.actions().at(1));
    QMenu* kx5Menu = menu.actions().at(1)->menu();
    kx5Menu->popup(menu.mapToGlobal(menu.actionGeometry(menu.actions().at(1)).topRight()));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(kx5Menu, 30000));
    Screenshot(*kx5Menu, QStringLiteral("app/connected-devices-menu-kx5"));
    kx5Menu->close();
    menu.close();
}

// A quit that arrives while the search is held still leaves no worker running and no line held
// once the search returns.
TEST_F(DeviceSearchTest, AProgramQuittingDuringASearchStillWaitsForItsWorkers)
{
    CEmulatedLoggers loggers;
    CEmulatedLoggers::SilenceAfter(loggers.GeneralEmulator(), 0);
    CEmulatedLoggers::SilenceAfter(loggers.KX5Emulator(), 0);
    CMainFrame& frame = StartFrame(loggers.Ports());
    frame.SetSearchLimit(1500ms);
    // The program quits while the search is held at its start; its workers start on the lines only then.
    CHeldPortLister held(loggers.Ports());
    frame.SetPortLister(held.Lister());
    // Quits and then releases the listing from inside the held search, so the workers start only
    // after the quit.
    QTimer::singleShot(0, &frame, [&] {
        QCoreApplication::quit();
        held.Release();
    });
    m_matching.ExpectStart(Text(40311) + QLatin1Char('\n'));

    frame.OnSearchDevices();
    held.Release();

    EXPECT_FALSE(frame.IsSearching());
    EXPECT_TRUE(Doc().GetConnected().empty());
    // Every port worker has ended and let its line go.
    for (const std::wstring& port : loggers.Ports()) {
        const int fd = ::open(QString::fromStdWString(port).toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB)) << QString::fromStdWString(port).toStdString();
        ::close(fd);
    }
}
