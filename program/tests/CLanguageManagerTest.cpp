// The program's interface languages: selection at start-up, the Settings menu's list and a switch at run time.
#include "app/shell/CBusyState.h"
#include "app/shell/CLanguageManager.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CToolbarView.h"
#include "app/views/CShellGraphWnd.h"
#include "app/frame/COutputWnd.h"
#include "app/shell/CShellHooks.h"
#include "database/CDBActionDescrList.h"
#include "foundation/CStringTable.h"
#include "foundation/ModulePath.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/locale/MissingLocale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

namespace {

// The one string id left out of the test Ukrainian file, so its lookup must fall back to the
// built-in text while every other id carries the "UK:" prefix.
constexpr std::uint32_t kIdMissingFromUkrainian = 46501;

// The four variables the user's language comes from, cleared for the test and put back afterwards.
class ScopedLanguageEnvironment
{
public:
    // Records each of the four variables that is set and then unsets all four, so only what a test
    // sets afterwards decides the language; a variable that was unset is not recorded, so the
    // destructor unsets it again.
    ScopedLanguageEnvironment()
    {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name))
                m_saved[name] = value;
            unsetenv(name);
        }
    }
    // Puts each variable back to its recorded value, or unsets it when it had none, which also
    // undoes whatever Set wrote in the meantime.
    ~ScopedLanguageEnvironment()
    {
        for (const char* name : kNames) {
            const auto saved = m_saved.find(name);
            if (saved != m_saved.end())
                setenv(name, saved->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // Overwrites any current value; the destructor undoes the change only when the name is one of
    // kNames.
    void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Name to value as found at construction; variables that were unset have no entry.
    std::map<std::string, std::string> m_saved;
};

// A file that the test may replace: what it held before (the build's copy, if any) comes back when the test ends.
class ScopedFile
{
public:
    // Reads the whole file as bytes before the test can touch it; a missing or unreadable file
    // leaves m_saved empty.
    explicit ScopedFile(std::filesystem::path path) : m_path(std::move(path))
    {
        std::ifstream in(m_path, std::ios::binary);
        if (in)
            m_saved = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Writes the saved bytes back over whatever the test left, or, when there was no file at
    // first, removes the test's file; the error_code overload keeps a file that is already gone
    // from throwing out of the destructor.
    ~ScopedFile()
    {
        if (m_saved) {
            std::ofstream(m_path, std::ios::binary | std::ios::trunc) << *m_saved;
            return;
        }
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    // Copying is deleted so that one destructor alone restores the file.
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    // Empty when no file existed at construction, which differs from an empty string, meaning the
    // file existed with no content.
    std::optional<std::string> m_saved;
};

// Converts to UTF-8 and writes line break, tab and backslash as a backslash followed by n, t or a
// second backslash, so a text such as "a<newline>b" stays on one tab-separated line of a language
// file.
std::string Escaped(const std::wstring& text)
{
    std::string out;
    for (const char ch : WideToUtf8(text)) {
        if (ch == '\n')
            out += "\\n";
        else if (ch == '\t')
            out += "\\t";
        else if (ch == '\\')
            out += "\\\\";
        else
            out += ch;
    }
    return out;
}

// Every text of `own` with `prefix` before it, except the ids in `leaveOut`.
std::string TranslatedTable(const CStringTable& own, const std::string& prefix,
                            const std::vector<std::uint32_t>& leaveOut = {})
{
    std::string out;
    // Writes one line per id in the order Ids() gives, "id<TAB>prefix+text", e.g. id 40001 with
    // prefix "UK:" becomes "40001<TAB>UK:" followed by its escaped built-in text; Find is
    // dereferenced unchecked, so each id from Ids() is expected to have a text.
    for (const std::uint32_t id : own.Ids()) {
        if (std::find(leaveOut.begin(), leaveOut.end(), id) != leaveOut.end())
            continue;
        out += std::to_string(id) + '\t' + prefix + Escaped(*own.Find(id)) + '\n';
    }
    return out;
}

// The text as the currently loaded table gives it, translated when a language file is active.
QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

// The text from the built-in table whatever language is loaded; comparing it with Text shows
// whether a prefix was added.
QString BuiltIn(std::uint32_t id)
{
    return QString::fromStdWString(*BuiltInStringTable()->Find(id));
}

// Calls `open`, which shows a modal window through the shell's default hooks; once the window shows, `answer` gets
// it. A window `answer` leaves open is rejected, so the test never blocks on it.
void WhileModal(const std::function<void()>& open, const std::function<void(QWidget&)>& answer)
{
    // Set only by the timer's handler, so it tells afterwards whether any modal window was seen.
    bool answered = false;
    QTimer shown;
    // open() blocks in the modal window's own event loop, so this 10 ms timer fires from inside
    // that loop; polling stops at the first modal window so answer runs just once.
    QObject::connect(&shown, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr)
            return;
        shown.stop();
        answered = true;
        answer(*window);
        // A dialog that answer left visible is rejected here, which ends its event loop and lets
        // open() return.
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    });
    shown.start(10);
    open();
    // Fails when open() came back without a modal window ever becoming active.
    EXPECT_TRUE(answered) << "no modal window showed";
}

class LanguageTest : public CApplicationFixture
{
protected:
    // The frame is destroyed first because it was built on App(); the application is stopped only
    // when StartFrame started it.
    ~LanguageTest() override
    {
        m_frame.reset();
        if (m_started)
            StopApplication();
    }

    void WriteFile(const std::string& name, const std::string& content)
    {
        // Relative to ProgramFolder(); truncation replaces any earlier file of that name, and
        // binary mode writes the lines exactly as built.
        std::ofstream file(ProgramFolder() / name, std::ios::binary | std::ios::trunc);
        file << content;
    }
    // "KelvaroUKR.lng" (0x0422, texts "UK:", one id left out) and "KelvaroRUS.lng" (0x0419, texts "RU:").
    void WriteTestLanguages()
    {
        // Each file starts with a line holding its language id, then the prefixed table; the
        // Ukrainian file omits one id, the Russian file has every id.
        WriteFile("KelvaroUKR.lng", "0x0422\n" + TranslatedTable(*BuiltInStringTable(), "UK:", {kIdMissingFromUkrainian}));
        WriteFile("KelvaroRUS.lng", "0x0419\n" + TranslatedTable(*BuiltInStringTable(), "RU:"));
    }
    // Writes the stored value unchecked, so text, negative or too-large values can be stored as a
    // user's settings might hold them; an invalid QVariant removes the key, leaving no stored
    // choice.
    static void StoreRaw(const QVariant& value)
    {
        QSettings settings(QStringLiteral("QUOR"), QStringLiteral("Kelvaro"));
        if (value.isValid())
            settings.setValue(QStringLiteral("LanguageId"), value);
        else
            settings.remove(QStringLiteral("LanguageId"));
    }

    // Starts the application, builds, sizes and shows the frame and waits until it is exposed,
    // then records the number of every update hint the current document sends into m_hints.
    CMainFrame& StartFrame()
    {
        StartApplication();
        m_started = true;
        m_frame = std::make_unique<CMainFrame>(App());
        m_frame->resize(1280, 800);
        m_frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        QObject::connect(App().GetCurrentDocument(), &CKelvaroDoc::UpdateHint, m_frame.get(),
                         [this](const CUpdateHint& hint) { m_hints.push_back(hint.Number()); });
        return *m_frame;
    }

    // The texts of the language menu after the Settings menu has opened.
    QStringList LanguageMenuTexts(CMainFrame& frame)
    {
        // An empty list when the frame has no language submenu.
        auto* menu = FindByNumber<QMenu>(frame, CMainFrame::kCommandLanguageMenu);
        QStringList texts;
        if (menu == nullptr)
            return texts;
        // Emitting aboutToShow on the parent menu runs the frame's handling of the Settings menu
        // opening, as a click on it would, before the entries are read.
        auto* settings = qobject_cast<QMenu*>(menu->parent());
        if (settings != nullptr)
            emit settings->aboutToShow();
        // The checked entry gets " *" appended, so one list shows both the order and which
        // language is current.
        for (QAction* action : menu->actions())
            texts << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
        return texts;
    }

    // Built before any frame, so every test starts with the four language variables cleared.
    ScopedLanguageEnvironment m_environment;
    std::vector<std::uint32_t> m_hints;
    bool m_started = false;
    std::unique_ptr<CMainFrame> m_frame;
};

}

TEST_F(LanguageTest, StoredChoiceThenTheUsersLanguagesThenEnglish)
{
    struct Case
    {
        const char* name;
        QVariant stored;
        const char* variable;
        const char* value;
        bool files;
        QString loaded;
    };
    // Each case sets the stored value, one variable, whether the two test files exist and the
    // prefix the loaded texts must carry; e.g. "choice before LANG" stores 0x0422 while LANG asks
    // for Russian, and the stored choice wins with "UK:", whereas text, -5 and 70000 are not taken
    // as a choice, so LANG decides and "RU:" is expected.
    const Case cases[] = {
        {"no choice, LANGUAGE", QVariant(), "LANGUAGE", "uk_UA:en", true, "UK:"},
        {"choice before LANG", QVariant(0x0422), "LANG", "ru_RU.UTF-8", true, "UK:"},
        {"regional Russian falls back", QVariant(0x0819), nullptr, nullptr, true, "RU:"},
        {"British English is the built-in", QVariant(0x0809), nullptr, nullptr, true, ""},
        {"text is no choice", QVariant(QStringLiteral("abc")), "LANG", "ru_RU.UTF-8", true, "RU:"},
        {"negative is no choice", QVariant(-5), "LANG", "ru_RU.UTF-8", true, "RU:"},
        {"too large is no choice", QVariant(70000), "LANG", "ru_RU.UTF-8", true, "RU:"},
        {"no files", QVariant(0x0422), "LANG", "uk_UA.UTF-8", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed on each pass so files from an earlier case cannot reach the "no
        // files" case.
        std::filesystem::remove(ProgramFolder() / "KelvaroUKR.lng");
        std::filesystem::remove(ProgramFolder() / "KelvaroRUS.lng");
        if (c.files)
            WriteTestLanguages();
        StoreRaw(c.stored);
        // A second environment inside the fixture's one, so the variable set for this case is
        // cleared again before the next case.
        ScopedLanguageEnvironment environment;
        if (c.variable != nullptr)
            environment.Set(c.variable, c.value);
        {
            // The manager lives in its own block so the check after the block sees what its
            // destruction leaves.
            CLanguageManager manager;
            manager.SelectLanguage();
            // An empty expected prefix means the built-in table is active, e.g. for British
            // English or when no file exists.
            EXPECT_EQ(Text(40001), c.loaded + BuiltIn(40001));
        }
        EXPECT_EQ(Text(40001), BuiltIn(40001)) << "the manager gives the built-in table back";
    }
}

TEST_F(LanguageTest, MenuListsEnglishThenTheReadableFilesInNameOrder)
{
    // Before any file is written the menu holds only the built-in language, checked, with 28416 as
    // its command.
    CLanguageManager manager;
    QMenu menu;
    QList<QAction*> entries = manager.BuildLanguageMenu(menu);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->data().toInt(), 28416);
    EXPECT_TRUE(entries[0]->isChecked());

    WriteTestLanguages();
    // Extra files: a second Ukrainian file that sorts after KelvaroUKR, one whose first line is
    // not a language id and one whose id has no known name.
    WriteFile("KelvaroUKX.lng", "0x0422\n40001\tUKX:second Ukrainian\n");
    WriteFile("KelvaroXYZ.lng", "hello\n40001\tnever\n");
    WriteFile("KelvaroABC.lng", "0x1234\n40001\tunknown language\n");
    StoreRaw(0x0422);
    // With two Ukrainian files, the one that sorts first by name, KelvaroUKR, is loaded.
    manager.SelectLanguage();
    EXPECT_EQ(Text(40001), QStringLiteral("UK:") + BuiltIn(40001)) << "the first file of a language by name";
    EXPECT_EQ(Text(kIdMissingFromUkrainian), BuiltIn(kIdMissingFromUkrainian));
    entries = manager.BuildLanguageMenu(menu);
    QStringList texts;
    QList<int> commands;
    for (QAction* action : entries) {
        texts << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
        commands << action->data().toInt();
    }
    EXPECT_EQ(texts, (QStringList{CLanguageManager::GetLanguageName(0x0409), QStringLiteral("4660 - ???"),
                                  QStringLiteral("русский"), CLanguageManager::GetLanguageName(0x0422) + " *",
                                  CLanguageManager::GetLanguageName(0x0422)}));
    EXPECT_EQ(commands, (QList<int>{28416, 28417, 28418, 28419, 28420}));
    // Five actions and not six show the rebuild removed the earlier entry instead of adding to it.
    EXPECT_EQ(menu.actions().size(), 5) << "a rebuild replaces the entries";
    EXPECT_EQ(manager.Files()[0], L"EXE File");

    // Back to English: the built-in table again.
    StoreRaw(0x0409);
    // Storing English selects the built-in table: no language file is named and texts carry no
    // prefix.
    manager.SelectLanguage();
    EXPECT_TRUE(manager.LanguageFile().empty());
    EXPECT_EQ(Text(40001), BuiltIn(40001));
}

TEST_F(LanguageTest, SwitchThroughTheSettingsMenuAsANewUserWould)
{
    WriteTestLanguages();
    // The graph library's own table with every text marked. The library keeps its own program folder, the
    // executable's: its file goes there for this test only.
    const ScopedFile graphFile(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
                               "QuorGraphUUKR.lng");
    {
        // The graph library's string table is read from the source tree, parsed, and written with
        // every text prefixed "UKG:" into the program folder and beside the executable, where
        // ScopedFile restores the earlier file afterwards.
        std::ifstream own(KELVARO_SOURCE_DIR "/graphlib/strings/QuorGraphU.txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
        CStringTable graphTable;
        std::wstring error;
        ASSERT_TRUE(graphTable.Parse(text, error));
        WriteFile("QuorGraphUUKR.lng", "0x0422\n" + TranslatedTable(graphTable, "UKG:"));
        std::filesystem::copy_file(ProgramFolder() / "QuorGraphUUKR.lng", graphFile.Path(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // State the switch must keep: a logged-in user, the table view, one connected device and a
    // filled status bar; hints are cleared so only those sent by the switch are counted.
    CMainFrame& frame = StartFrame();
    ASSERT_TRUE(LogInAs(L"root"));
    frame.OnViewMode(CMainFrame::ModeTable);
    App().GetCurrentDocument()->AddConnected(std::make_unique<CDetectedDevice>(), true);
    frame.RefreshStatusBar();
    m_hints.clear();

    const QStringList before = LanguageMenuTexts(frame);
    // English plus the two test files, with English current.
    ASSERT_EQ(before.size(), 3);
    EXPECT_TRUE(before[0].endsWith(QStringLiteral(" *")));
    // The third entry is Ukrainian because the entries run English, KelvaroRUS, KelvaroUKR.
    QAction* ukrainian = FindAction(frame, CMainFrame::kCommandFirstLanguage + 2);
    ASSERT_NE(ukrainian, nullptr);
    ukrainian->trigger();

    // Triggering the entry also stores the choice for the next start.
    EXPECT_EQ(CLanguageManager::StoredChoice(), 0x0422);
    const QString uk = QStringLiteral("UK:");
    // Every menu bar title starting with "UK:" shows the bar was rebuilt from the new table.
    for (QAction* menu : frame.menuBar()->actions())
        EXPECT_TRUE(menu->text().startsWith(uk)) << menu->text().toStdString();
    EXPECT_TRUE(frame.LabelPane().windowTitle().startsWith(uk));
    EXPECT_TRUE(frame.OutputPane().Tabs().tabText(0).startsWith(uk));
    EXPECT_TRUE(frame.StatusPane(0).text().startsWith(uk));
    EXPECT_TRUE(frame.StatusPane(2).text().startsWith(uk));
    // Exactly one update hint, number 10002, is sent by the switch, and view mode, user and
    // connected devices survive it.
    EXPECT_EQ(std::vector<std::uint32_t>{10002}, m_hints);
    EXPECT_EQ(frame.GetViewMode(), CMainFrame::ModeTable);
    ASSERT_NE(App().GetCurrentUser(), nullptr);
    EXPECT_EQ(App().GetCurrentDocument()->GetConnected().size(), 1u);
    const QStringList after = LanguageMenuTexts(frame);
    ASSERT_EQ(after.size(), 3);
    EXPECT_TRUE(after[2].endsWith(QStringLiteral(" *")));
    ExpectNoMissingTexts(frame);
    Screenshot(frame, QStringLiteral("app/language-switched-main-window"));
    EXPECT_TRUE(TextsFit(frame));

    // The graph library switched too: its axis menu speaks the test language.
    {
        // A graph window built after the switch, so its menu texts come from the library's table
        // as now loaded.
        CShellGraphWnd graph;
        graph.resize(800, 400);
        graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
        // One point every 10 seconds over the span, with values t % 7 running from 0 to 6.
        const int channel = graph.addChannel(QStringLiteral("temperature"), true);
        for (CTime t = 1'700'000'000; t <= 1'700'001'200; t += 10)
            graph.addNextPoint(channel, static_cast<float>(t % 7), t);
        graph.setEndShowTime(1'700'001'200);
        // The graph lays out its axes when it paints.
        graph.repaint();
        // The scripted hooks are told to expect a menu; each one shown is recorded in Menus().
        Hooks().ExpectMenu(-1);
        // Right-clicks at the horizontal centre, starting 2 px above the bottom and moving up 4 px
        // at a time for less than 80 px, until a menu is recorded; with a height of 400 the tries
        // fall at y = 398, 394 and so on down to 322.
        for (int y = graph.height() - 2; y > graph.height() - 80 && Hooks().Menus().empty(); y -= 4) {
            const QPoint at(graph.width() / 2, y);
            // A press with the right button held, then a release with no button held, as a real
            // right-click sends.
            for (const auto& [type, buttons] :
                 {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::RightButton)},
                  std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
                QMouseEvent event(type, QPointF(at), QPointF(graph.mapToGlobal(at)), Qt::RightButton, buttons,
                                  Qt::NoModifier);
                QApplication::sendEvent(&graph, &event);
            }
        }
        // Exactly one menu, and each of its texts comes from the "UKG:" table.
        ASSERT_EQ(Hooks().Menus().size(), 1u);
        ASSERT_FALSE(Hooks().Menus()[0].texts.isEmpty());
        for (const QString& text : Hooks().Menus()[0].texts)
            EXPECT_TRUE(text.startsWith(QStringLiteral("UKG:"))) << text.toStdString();
    }

    // A refusal speaks the new language; the ACTIONS rows keep their keys.
    const std::int32_t user = App().GetDatabase()->AddUser(CDBUserDescr(L"Shevchenko"), L"code");
    ASSERT_NE(user, 0);
    ASSERT_TRUE(App().GetDatabase()->AllowAction(user, App().FindActionDescr(L"LOGIN").m_id));
    App().OnUserLogout();
    ASSERT_TRUE(LogInAs(L"Shevchenko"));
    // The refusal box expects message 40002 with its %1 replaced by text 41017, both carrying the
    // "UK:" prefix.
    Hooks().ExpectBox(uk + BuiltIn(40002).replace(QStringLiteral("%1"), uk + BuiltIn(41017)),
                      QMessageBox::Information);
    EXPECT_FALSE(App().IsActionAllowed(L"LABEL", false));
    CDBActionDescrList actions;
    ASSERT_TRUE(App().GetDatabase()->GetActions(actions));
    bool labelKept = false;
    // The actions table is searched for the untranslated key LABEL, showing the switch changed
    // shown texts only.
    for (const CDBActionDescr& action : actions)
        labelKept = labelKept || action.m_name == L"LABEL";
    EXPECT_TRUE(labelKept);
}

TEST_F(LanguageTest, WhileBusyTheLanguageEntriesAreDisabledAndChangeNothing)
{
    WriteTestLanguages();
    CMainFrame& frame = StartFrame();
    // Opening the Settings menu once builds the entries before the Russian one, the second, is
    // looked up.
    LanguageMenuTexts(frame);
    QAction* russian = FindAction(frame, CMainFrame::kCommandFirstLanguage + 1);
    ASSERT_NE(russian, nullptr);
    m_hints.clear();
    {
        // The guard keeps the program busy for this block: existing entries and entries rebuilt
        // meanwhile are disabled, and calling OnLanguage directly, past the disabled action, must
        // change nothing either.
        CBusyState::Guard busy;
        EXPECT_FALSE(russian->isEnabled());
        LanguageMenuTexts(frame);
        for (QAction* action : FindByNumber<QMenu>(frame, CMainFrame::kCommandLanguageMenu)->actions())
            EXPECT_FALSE(action->isEnabled()) << "entries rebuilt while busy";
        frame.OnLanguage(CMainFrame::kCommandFirstLanguage + 1);
    }
    EXPECT_TRUE(m_hints.empty());
    // No hint, no stored choice and the built-in texts show the busy call was ignored.
    EXPECT_EQ(CLanguageManager::StoredChoice(), 0);
    EXPECT_EQ(Text(40001), BuiltIn(40001));
}

TEST_F(LanguageTest, ShippedLanguagesAreBesideTheProgramAndSwitchTheFrame)
{
    // The build puts every language file of the source tree beside the program; the test's program folder gets the
    // program's own.
    const std::filesystem::path built = std::filesystem::path(KELVARO_EXECUTABLE).parent_path();
    // Starts at one for the built-in English entry; each program language file found in the source
    // tree adds one.
    int languages = 1;
    for (const char* source : {"resources/lang/KelvaroUKR.lng", "resources/lang/KelvaroRUS.lng",
                               "graphlib/lang/QuorGraphUUKR.lng", "graphlib/lang/QuorGraphURUS.lng"}) {
        const std::filesystem::path path = std::filesystem::path(KELVARO_SOURCE_DIR) / source;
        // A file missing from the source tree is skipped and not counted.
        if (!std::filesystem::exists(path))
            continue;
        const std::filesystem::path copy = built / path.filename();
        // Each language file of the source tree must have a copy beside the built executable.
        ASSERT_TRUE(std::filesystem::exists(copy)) << copy << " is missing beside the program";
        // Only the program's own files are copied into the test's program folder and counted; the
        // graph library files are only checked for beside the executable, where the library looks.
        if (path.filename().string().starts_with("Kelvaro")) {
            std::filesystem::copy_file(copy, ProgramFolder() / path.filename());
            ++languages;
        }
    }
    CMainFrame& frame = StartFrame();
    // Looked up again at each use, so each check reads whichever date editor the frame holds at
    // that moment.
    const auto fromDate = [&frame] { return FindByNumber<QDateEdit>(frame, CToolbarView::kFromDateId); };
    ASSERT_NE(fromDate(), nullptr);
    fromDate()->setDate(QDate(2026, 12, 14));
    EXPECT_EQ(fromDate()->text(), QStringLiteral("14 Dec 2026"));
    const QStringList before = LanguageMenuTexts(frame);
    ASSERT_EQ(before.size(), languages);
    EXPECT_EQ(before[0], CLanguageManager::GetLanguageName(0x0409) + " *");
    // The Ukrainian entry must come after English; its index plus kCommandFirstLanguage gives its
    // command.
    const qsizetype ukrainianIndex = before.indexOf(CLanguageManager::GetLanguageName(0x0422));
    ASSERT_GT(ukrainianIndex, 0) << before.join(QStringLiteral(", ")).toStdString();

    FindAction(frame, CMainFrame::kCommandFirstLanguage + static_cast<int>(ukrainianIndex))->trigger();
    QStringList titles;
    for (QAction* menu : frame.menuBar()->actions())
        titles << menu->text();
    // The exact titles from the shipped Ukrainian file, mnemonics included.
    EXPECT_EQ(titles, (QStringList{"&Файл", "&Користувач", "&Вигляд", "Підключені пристрої", "&Сервіс",
                                   "&Налаштування", "&Довідка"}));
    EXPECT_EQ(frame.LabelPane().windowTitle(), QStringLiteral("Мітки"));
    EXPECT_EQ(frame.OutputPane().Tabs().tabText(0), QStringLiteral("Журнал програми"));
    EXPECT_TRUE(LanguageMenuTexts(frame)[ukrainianIndex].endsWith(QStringLiteral(" *")));
    // The period keeps its date, written as Ukrainian writes it.
    EXPECT_EQ(fromDate()->text(), QStringLiteral("14.12.2026"));
    ExpectNoMissingTexts(frame);
    Screenshot(frame, QStringLiteral("app/ukrainian-main-window"));

    // The first command is English, which brings back the built-in titles and the English date
    // format.
    FindAction(frame, CMainFrame::kCommandFirstLanguage)->trigger();
    EXPECT_EQ(frame.menuBar()->actions().front()->text(), QStringLiteral("&File"));
    EXPECT_EQ(fromDate()->text(), QStringLiteral("14 Dec 2026"));
    EXPECT_EQ(frame.LabelPane().windowTitle(), BuiltIn(156));
}

TEST_F(LanguageTest, QtOwnTextsOfBoxesAndPrintDialogsFollowTheLanguage)
{
    // The test ends early, with a report, when Qt's own Ukrainian or Russian translation file is
    // missing from Qt's translation folder.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* file : {"qtbase_uk.qm", "qtbase_ru.qm"}) {
        if (!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(file)))
            return ReportMissingQtTranslation(file, folder.toUtf8().constData());
    }
    // The shipped program files go into the program folder; the test's own prefixed files are not
    // used here.
    for (const char* file : {"KelvaroUKR.lng", "KelvaroRUS.lng"})
        std::filesystem::copy_file(std::filesystem::path(KELVARO_SOURCE_DIR) / "resources/lang" / file,
                                   ProgramFolder() / file);
    struct Case {
        const char* name;
        std::uint16_t language;
        QString yes;
        QString no;
        QString previewTitle;
        QStringList previewTips;
        QString cancel;
        QString printTitle;
    };
    // English last: Qt's own texts come back with the built-in language.
    const Case cases[] = {
        {"Ukrainian", 0x0422, "Т&ак", "&Ні", "Попередній перегляд друку",
         {"По ширині", "Наступна сторінка", "Друк", "Параметри сторінки"}, "Скасувати", "Друк"},
        {"Russian", 0x0419, "&Да", "&Нет", "Просмотр печати",
         {"По ширине", "Следующая страница", "Печать", "Параметры страницы"}, "Отмена", "Печать"},
        {"English", 0x0409, "&Yes", "&No", "Print Preview", {"Fit width", "Next page", "Print", "Page setup"},
         "Cancel", "Print"},
    };
    // The real windows, not the script's answers, until the test ends.
    CShellHooks defaults;
    // The default hooks show real windows; the unique_ptr's deleter puts the scripted hooks back
    // when the test leaves, even through a failed ASSERT, and deletes nothing.
    CShellHooks::Install(&defaults);
    const std::unique_ptr<CScriptedShellHooks, void (*)(CScriptedShellHooks*)> script(
        &Hooks(), [](CScriptedShellHooks* hooks) { CShellHooks::Install(hooks); });
    CLanguageManager manager;
    // Printing goes to a PDF file in the program folder instead of a printer.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((ProgramFolder() / "preview.pdf").string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stores the choice and selects as at start-up, with no frame built.
        CLanguageManager::StoreChoice(c.language);
        manager.SelectLanguage();

        // A question, answered Yes by its own button.
        QString yes;
        QString no;
        // The answer clicks Yes, so ShellAskYesNo must return true; both button texts are read
        // before the click.
        WhileModal([] { EXPECT_TRUE(ShellAskYesNo(nullptr, Text(46650).arg(QStringLiteral("/data/Kelvaro.fdb")))); },
                   [&](QWidget& window) {
                       auto* box = qobject_cast<QMessageBox*>(&window);
                       ASSERT_NE(box, nullptr);
                       ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
                       ASSERT_NE(box->button(QMessageBox::No), nullptr);
                       yes = box->button(QMessageBox::Yes)->text();
                       no = box->button(QMessageBox::No)->text();
                       Screenshot(*box, QStringLiteral("app/question-%1").arg(QLatin1String(c.name)));
                       box->button(QMessageBox::Yes)->click();
                   });
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(no, c.no);

        // The print preview: its title and the tips of its tool buttons.
        QString title;
        QStringList tips;
        WhileModal(
            [&] {
                // The preview draws one page with a single text; the answer reads the window title
                // and the tips of all its actions, and WhileModal then rejects the window.
                CShellHooks::Current().ExecPrintPreview(nullptr, printer, [](QPrinter& target) {
                    QPainter painter(&target);
                    painter.drawText(100, 100, QStringLiteral("Kelvaro"));
                });
            },
            [&](QWidget& window) {
                title = window.windowTitle();
                for (const QAction* action : window.findChildren<QAction*>())
                    tips << action->toolTip();
                Screenshot(window, QStringLiteral("app/print-preview-%1").arg(QLatin1String(c.name)));
            });
        EXPECT_EQ(title, c.previewTitle);
        // Checked with contains because the preview has more actions than the listed ones.
        for (const QString& tip : c.previewTips)
            EXPECT_TRUE(tips.contains(tip)) << tip.toStdString() << " not in: " << tips.join(", ").toStdString();

        // Page set-up's Cancel, and the print dialog's title.
        QString cancel;
        // The answer leaves page set-up open, so WhileModal rejects it and ExecPageSetup must
        // return false; the print dialog is closed the same way.
        WhileModal([&] { EXPECT_FALSE(CShellHooks::Current().ExecPageSetup(nullptr, printer)); },
                   [&](QWidget& window) {
                       auto* buttons = window.findChild<QDialogButtonBox*>();
                       ASSERT_NE(buttons, nullptr);
                       ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
                       cancel = buttons->button(QDialogButtonBox::Cancel)->text();
                   });
        EXPECT_EQ(cancel, c.cancel);
        QString printTitle;
        WhileModal([&] { EXPECT_FALSE(CShellHooks::Current().ExecPrintDialog(nullptr, printer)); },
                   [&](QWidget& window) { printTitle = window.windowTitle(); });
        EXPECT_EQ(printTitle, c.printTitle);
    }
}
