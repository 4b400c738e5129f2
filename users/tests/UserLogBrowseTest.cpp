// The user event log browser on the embedded database, as the administrator uses it.
#include "users/CDialogUserLogBrowse.h"
#include "users/RegisterUserOpeners.h"

#include "app/shell/CDialogOpeners.h"
#include "app/frame/CMainFrame.h"
#include "dbclient/FBCDatabaseFactory.h"
#include "foundation/ResourceStrings.h"
#include "grid/CDGGridInfo.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/firebird/BrokenReads.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "users/PasswordCode.h"
#include "users/tests/UserLogEvents.h"

#include <QApplication>
#include <QScreen>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

class UserLogBrowseTest : public CApplicationFixture
{
protected:
    ~UserLogBrowseTest() override
    {
        CDialogOpeners::Clear();
        if (m_started)
            StopApplication();
    }

    void Start()
    {
        StartApplication();
        m_started = true;
        ASSERT_TRUE(LogInAs(L"root"));
    }

    std::int32_t ActionId(const wchar_t* key) { return App().FindActionDescr(key).m_id; }

    void AddEvent(CTime time, std::int32_t userId, std::int32_t actionId, const std::wstring& text)
    {
        CDBEventRecord event(time, userId, App().GetCurrentHost()->m_id, actionId);
        event.SetText(text);
        ASSERT_TRUE(App().GetDatabase()->AddEvent(event));
    }

    static QStringList Column(MyDgUserLog& grid, int col)
    {
        QStringList texts;
        for (std::int32_t row = 0; row < grid.GetRowCount(); ++row) {
            QString text;
            grid.CopyCellText(col, row, &text);
            texts << text;
        }
        return texts;
    }

    static QStringList FilterTexts(QTreeWidget& tree)
    {
        QStringList texts;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            texts << tree.topLevelItem(i)->text(0);
        return texts;
    }

    static QTreeWidgetItem* FilterItem(QTreeWidget& tree, const QString& text)
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (tree.topLevelItem(i)->text(0) == text)
                return tree.topLevelItem(i);
        }
        return nullptr;
    }

    static void Click(QDialog& dialog, int number)
    {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, number), Qt::LeftButton);
    }

    // Shows the dialog as on a screen of 1280 by 800 pixels, set up and laid out.
    static void ShowOnScreen(CDialogUserLogBrowse& dialog)
    {
        dialog.setWindowState(Qt::WindowNoState);
        dialog.resize(1280, 800);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }, 30000));
        QApplication::processEvents();
    }

    bool m_started = false;
};

// 13.06.2026 10:00:00 in Kyiv (UTC+3).
constexpr CTime kStart = 1'781'334'000;

TEST_F(UserLogBrowseTest, IntervalExcludesItsStartAndTheFilterMovesRowsWithoutReadingAgain)
{
    Start();
    const std::int32_t login = ActionId(L"LOGIN");
    const std::int32_t logout = ActionId(L"LOGOUT");
    const std::int32_t root = App().GetCurrentUser()->m_id;
    AddEvent(kStart, root, login, L"at the start");
    AddEvent(kStart + 10, root, logout, L"out 1");
    AddEvent(kStart + 20, 777, login, L"deleted user");
    AddEvent(kStart + 30, root, logout, L"out 2");
    AddEvent(kStart + 3600, root, login, L"at the end");
    AddEvent(kStart + 3601, root, login, L"after the end");

    CDialogUserLogBrowse dialog(App());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }, 30000));
    EXPECT_GE(dialog.minimumWidth(), 750);
    QTreeWidget& filter = dialog.FilterTree();
    // Every offered action ticked, sorted; root sees the factory action.
    QStringList texts = FilterTexts(filter);
    QStringList sorted = texts;
    sorted.sort();
    EXPECT_EQ(sorted, texts);
    EXPECT_TRUE(texts.contains(QString::fromStdWString(App().FindActionDescr(L"FACTORY").m_text)));
    for (int i = 0; i < filter.topLevelItemCount(); ++i)
        EXPECT_EQ(Qt::Checked, filter.topLevelItem(i)->checkState(0));
    EXPECT_EQ("00:00:00", FindByNumber<QTimeEdit>(dialog, CDialogUserLogBrowse::kTime)->time().toString("HH:mm:ss"));

    FindByNumber<QCalendarWidget>(dialog, CDialogUserLogBrowse::kCalendar)->setSelectedDate(QDate(2026, 6, 13));
    FindByNumber<QTimeEdit>(dialog, CDialogUserLogBrowse::kTime)->setTime(QTime(10, 0, 0));
    Click(dialog, CDialogUserLogBrowse::kFirstPeriodButton);
    EXPECT_EQ("13.06.2026 10:00:00", FindByNumber<QLineEdit>(dialog, CDialogUserLogBrowse::kFrom)->text());
    EXPECT_EQ("13.06.2026 11:00:00", FindByNumber<QLineEdit>(dialog, CDialogUserLogBrowse::kTo)->text());
    Click(dialog, CDialogUserLogBrowse::kLoad);
    MyDgUserLog& grid = dialog.Grid();
    EXPECT_EQ((QStringList{"out 1", "deleted user", "out 2", "at the end"}), Column(grid, 4));
    EXPECT_EQ("User (id 777)", Column(grid, 1)[1]);
    EXPECT_EQ("root", Column(grid, 1)[0]);

    // Sorted by action, then the filter: the database is gone, so nothing can be read again.
    grid.OnTopHeadingClicked(3, -1, false, nullptr, nullptr, 0);
    const QStringList byAction = Column(grid, 4);
    const QString loginText = QString::fromStdWString(App().FindActionDescr(L"LOGIN").m_text);
    ASSERT_NE(nullptr, FilterItem(filter, loginText));
    App().DisconnectDatabase();
    FilterItem(filter, loginText)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ((QStringList{"out 1", "out 2"}), Column(grid, 4));
    FilterItem(filter, loginText)->setCheckState(0, Qt::Checked);
    // Back in action order; each came back before the rows of its own action already there, as one insertion
    // after another puts them.
    EXPECT_EQ((QStringList{"deleted user", "at the end", "out 1", "out 2"}), byAction);
    EXPECT_EQ((QStringList{"at the end", "deleted user", "out 1", "out 2"}), Column(grid, 4));
    Click(dialog, CDialogUserLogBrowse::kDeselectAll);
    EXPECT_EQ(0, grid.GetRowCount());
    Click(dialog, CDialogUserLogBrowse::kSelectAll);
    EXPECT_EQ(4, grid.GetRowCount());

    // "All" from a start in the future: the To text lies before the From text, the grid stays empty.
    App().ConnectDatabase();
    FindByNumber<QCalendarWidget>(dialog, CDialogUserLogBrowse::kCalendar)->setSelectedDate(
        QDate::currentDate().addYears(1));
    Click(dialog, CDialogUserLogBrowse::kAll);
    const QString from = FindByNumber<QLineEdit>(dialog, CDialogUserLogBrowse::kFrom)->text();
    const QString to = FindByNumber<QLineEdit>(dialog, CDialogUserLogBrowse::kTo)->text();
    EXPECT_LT(QDateTime::fromString(to, "dd.MM.yyyy HH:mm:ss"), QDateTime::fromString(from, "dd.MM.yyyy HH:mm:ss"));
    Click(dialog, CDialogUserLogBrowse::kLoad);
    EXPECT_EQ(0, grid.GetRowCount());
    ExpectNoMissingTexts(dialog);
}

TEST_F(UserLogBrowseTest, OpenedFromTheMainFrameShowsTheLoginsOfTheDay)
{
    Start();
    RegisterUserOpeners();
    App().OnUserLogout();
    ASSERT_TRUE(LogInAs(L"root"));
    CMainFrame frame(App());
    frame.resize(1280, 800);
    frame.show();
    Hooks().ExpectDialog(CDialogUserLogBrowse::kDialogId, [this](QDialog& shown) {
        auto& dialog = static_cast<CDialogUserLogBrowse&>(shown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }, 30000));
        MyDgUserLog& grid = dialog.Grid();
        ASSERT_GE(grid.GetRowCount(), 3);
        const QString host = QStringLiteral("%1 [%2]").arg(QString::fromStdWString(App().GetCurrentHost()->m_text),
                                                          QString::fromStdWString(App().GetCurrentHost()->m_ip));
        EXPECT_TRUE(Column(grid, 1).contains("root"));
        EXPECT_TRUE(Column(grid, 2).contains(host));
        EXPECT_TRUE(Column(grid, 3).contains(QString::fromStdWString(App().FindActionDescr(L"LOGIN").m_text)));
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, "users/user-event-log");
    });
    FindAction(frame, CMainFrame::kCommandUserEventLog)->trigger();
    EXPECT_EQ(1, Hooks().DialogCount());
}

// Regression: the five columns shared the width 15:15:15:20:50, which cut the date, the user's full name and the
// computer's name and address.
TEST_F(UserLogBrowseTest, OpensWithWholeDatesUsersAndComputers)
{
    Start();
    CDBUserDescr user;
    user.m_lastName = L"Petrenko";
    user.m_firstName = L"Olena";
    user.m_secondName = L"Ivanivna";
    std::wstring code;
    ASSERT_TRUE(MakePasswordCode(QString(), code));
    const std::int32_t id = App().GetDatabase()->AddUser(user, code);
    ASSERT_NE(0, id);
    AddEvent(static_cast<CTime>(std::time(nullptr)), id, ActionId(L"LABEL"), L"label changed");

    CDialogUserLogBrowse dialog(App());
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(dialog));
    MyDgUserLog& grid = dialog.Grid();
    ASSERT_GE(grid.GetRowCount(), 2);
    EXPECT_TRUE(Column(grid, MyDgUserLog::ColumnUser).contains(QString::fromStdWString(user.GetFullName())));
    const QFontMetrics metrics(*grid.GetGridInfo()->m_defaultFont);
    const int margins = 2 * grid.GetGridInfo()->m_textMargin;
    int shown = 0;
    for (const int col : {MyDgUserLog::ColumnDateTime, MyDgUserLog::ColumnUser, MyDgUserLog::ColumnComputer}) {
        SCOPED_TRACE(col);
        for (const QString& text : Column(grid, col))
            EXPECT_LE(metrics.horizontalAdvance(text) + margins, grid.GetColumnWidth(col)) << text.toStdString();
        shown += grid.GetColumnWidth(col);
    }
    // The three lie in the cell area, without scrolling.
    EXPECT_LE(shown, grid.GetGridInfo()->m_gridWidth);
    Screenshot(dialog, "users/user-event-log-opened");
}

// Regression: the action and description columns were cut in every language, also with the dialog widened to 1580
// pixels, whose extra width went to the user and computer columns; the Russian filter cut long action names.
TEST_F(UserLogBrowseTest, EveryColumnAndActionNameShowsWholeInEachLanguageAndExtraWidthGoesToTheDescription)
{
    Start();
    const CTime now = static_cast<CTime>(std::time(nullptr));
    const std::int32_t root = App().GetCurrentUser()->m_id;
    AddEvent(now, root, ActionId(L"USER_CONFIG"), L"Group 'Night shift' changed");
    AddEvent(now, root, ActionId(L"ATTESTAT_INFO"), L"Data Logger #100234: N-78");
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        // The action names in the language, as a switch makes them.
        ASSERT_TRUE(App().BuildActionCatalogue());
        CDialogUserLogBrowse dialog(App());
        ASSERT_NO_FATAL_FAILURE(ShowOnScreen(dialog));
        MyDgUserLog& grid = dialog.Grid();
        ASSERT_GE(grid.GetRowCount(), 3);
        const QString name = QStringLiteral("users/user-event-log-%1")
                                 .arg(QString::fromLatin1(LanguageName(file)).left(10));
        Screenshot(dialog, name);
        EXPECT_TRUE(TextsFit(dialog));

        const auto widths = [&grid] {
            std::vector<int> all;
            for (int col = 0; col < MyDgUserLog::ColumnCount; ++col)
                all.push_back(grid.GetColumnWidth(col));
            return all;
        };
        const std::vector<int> narrow = widths();
        int shown = 0;
        for (const int width : narrow)
            shown += width;
        EXPECT_LE(shown, grid.GetGridInfo()->m_gridWidth) << "every column in the cell area, without scrolling";
        dialog.resize(1580, 800);
        QApplication::processEvents();
        const std::vector<int> wide = widths();
        for (int col = 0; col < MyDgUserLog::ColumnDescription; ++col)
            EXPECT_EQ(narrow[col], wide[col]) << "column " << col << " keeps the width its texts need";
        EXPECT_EQ(wide[MyDgUserLog::ColumnDescription] - narrow[MyDgUserLog::ColumnDescription], 300);
        Screenshot(dialog, name + QStringLiteral("-wide"));
        EXPECT_TRUE(TextsFit(dialog));
    }
    ASSERT_TRUE(App().BuildActionCatalogue());
}

// Reproduces the browser where the window system had not maximized it: at its opening width of 750 pixels the grid
// cut the action column and hid the description behind its horizontal scroll bar. Once the opening day is loaded it
// grows to its size hint, as far as the screen's free room allows, and at that size every column shows whole beside
// the side panel, with nothing to scroll, in each language.
TEST_F(UserLogBrowseTest, OpensWideEnoughForEveryColumnInEachLanguage)
{
    Start();
    const CTime now = static_cast<CTime>(std::time(nullptr));
    const std::int32_t root = App().GetCurrentUser()->m_id;
    AddEvent(now, root, ActionId(L"USER_CONFIG"), L"Group 'Night shift' changed");
    AddEvent(now, root, ActionId(L"ATTESTAT_INFO"), L"Data Logger #100234: N-78");
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        ASSERT_TRUE(App().BuildActionCatalogue());
        CDialogUserLogBrowse dialog(App());
        dialog.setWindowState(Qt::WindowNoState);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }, 30000));
        QApplication::processEvents();
        MyDgUserLog& grid = dialog.Grid();
        ASSERT_GE(grid.GetRowCount(), 3);
        const QSize room =
            dialog.screen()->availableGeometry().size() - (dialog.frameGeometry().size() - dialog.size());
        EXPECT_EQ(std::min(dialog.sizeHint().width(), room.width()), dialog.width());

        // As it opens on a screen with the room.
        dialog.resize(dialog.sizeHint());
        QApplication::processEvents();
        int shown = 0;
        for (int col = 0; col < MyDgUserLog::ColumnCount; ++col)
            shown += grid.GetColumnWidth(col);
        EXPECT_LE(shown, grid.GetGridInfo()->m_gridWidth) << "every column in the cell area, without scrolling";
        EXPECT_TRUE(TextsFit(dialog));
        Screenshot(dialog, QStringLiteral("users/user-event-log-opening-%1")
                               .arg(QString::fromLatin1(LanguageName(file)).left(10)));
    }
    ASSERT_TRUE(App().BuildActionCatalogue());
}

// A description longer than the room beside the other columns takes the width it needs; the grid scrolls to it.
TEST_F(UserLogBrowseTest, ALongDescriptionIsShownWholeBeyondTheRoomAndTheOtherColumnsKeepTheirWidths)
{
    Start();
    const std::wstring description(160, L'W');
    AddEvent(static_cast<CTime>(std::time(nullptr)), App().GetCurrentUser()->m_id, ActionId(L"LABEL"), description);
    CDialogUserLogBrowse dialog(App());
    ASSERT_NO_FATAL_FAILURE(ShowOnScreen(dialog));
    MyDgUserLog& grid = dialog.Grid();
    const QFontMetrics metrics(*grid.GetGridInfo()->m_defaultFont);
    EXPECT_GE(grid.GetColumnWidth(MyDgUserLog::ColumnDescription),
              metrics.horizontalAdvance(QString::fromStdWString(description)));
    const int user = grid.GetColumnWidth(MyDgUserLog::ColumnUser);
    FilterItem(dialog.FilterTree(), QString::fromStdWString(App().FindActionDescr(L"LABEL").m_text))
        ->setCheckState(0, Qt::Unchecked);
    EXPECT_LT(grid.GetColumnWidth(MyDgUserLog::ColumnDescription),
              metrics.horizontalAdvance(QString::fromStdWString(description)))
        << "the rows left need less";
    EXPECT_EQ(user, grid.GetColumnWidth(MyDgUserLog::ColumnUser));
}

TEST_F(UserLogBrowseTest, OpensOnTheLocalDateJustAfterMidnightEastOfUtc)
{
    Start();
    ScopedTimeZone tokyo("Asia/Tokyo");
    // 13.06.2026 00:30 in Tokyo, still 12.06.2026 in UTC.
    CDialogUserLogBrowse::SetClock([] { return CTime{1'781'278'200}; });
    CDialogUserLogBrowse dialog(App());
    CDialogUserLogBrowse::SetClock({});
    EXPECT_EQ("13.06.2026 00:00:00", FindByNumber<QLineEdit>(dialog, CDialogUserLogBrowse::kFrom)->text());
    EXPECT_EQ("14.06.2026 00:00:00", FindByNumber<QLineEdit>(dialog, CDialogUserLogBrowse::kTo)->text());
    EXPECT_EQ(CTime{1'781'276'400}, dialog.GetStartTime());
}

TEST_F(UserLogBrowseTest, UserWithoutFactorySeesItsEventsOnlyAfterSelectAllAsAnUnknownAction)
{
    Start();
    const std::int32_t factory = ActionId(L"FACTORY");
    AddEvent(kStart + 5, App().GetCurrentUser()->m_id, factory, L"factory change");
    AddEvent(kStart + 6, App().GetCurrentUser()->m_id, ActionId(L"LOGOUT"), L"left");

    CDBUserDescr user;
    user.m_lastName = L"Operator";
    std::wstring code;
    ASSERT_TRUE(MakePasswordCode(QString(), code));
    const std::int32_t id = App().GetDatabase()->AddUser(user, code);
    ASSERT_NE(0, id);
    ASSERT_TRUE(App().GetDatabase()->AllowAction(id, ActionId(L"LOGIN")));
    App().OnUserLogout();
    ASSERT_TRUE(LogInAs(L"Operator"));

    CDialogUserLogBrowse dialog(App());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }, 30000));
    const QString factoryText = QString::fromStdWString(App().FindActionDescr(L"FACTORY").m_text);
    EXPECT_FALSE(FilterTexts(dialog.FilterTree()).contains(factoryText));
    FindByNumber<QCalendarWidget>(dialog, CDialogUserLogBrowse::kCalendar)->setSelectedDate(QDate(2026, 6, 13));
    FindByNumber<QTimeEdit>(dialog, CDialogUserLogBrowse::kTime)->setTime(QTime(10, 0, 0));
    Click(dialog, CDialogUserLogBrowse::kLoad);
    EXPECT_EQ((QStringList{"left"}), Column(dialog.Grid(), 4));
    Click(dialog, CDialogUserLogBrowse::kSelectAll);
    EXPECT_EQ((QStringList{"factory change", "left"}), Column(dialog.Grid(), 4));
    EXPECT_EQ(QStringLiteral("Action (id %1)").arg(factory), Column(dialog.Grid(), 3)[0]);
}

TEST_F(UserLogBrowseTest, FailedUserReadShowsItsBoxAndTheDialogGoesOn)
{
    Start();
    const CDBHostDescr host = *App().GetCurrentHost();
    App().DisconnectDatabase();
    Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(40391)), QMessageBox::Critical);
    CDialogUserLogBrowse dialog(App());
    // The reporter connected again: the hosts were read and the day loads.
    EXPECT_EQ(QStringLiteral("%1 [%2]").arg(QString::fromStdWString(host.m_text), QString::fromStdWString(host.m_ip)),
              dialog.GetHostText(host.m_id));
    EXPECT_EQ("User (id 1)", dialog.GetUserText(1));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }, 30000));
    // The catalogue went with the connection, so no box is offered; "Select All" shows the day's login.
    Click(dialog, CDialogUserLogBrowse::kSelectAll);
    EXPECT_GE(dialog.Grid().GetRowCount(), 1);
}

TEST_F(UserLogBrowseTest, LoadShowsItsProgressAndCancelLeavesTheGridEmpty)
{
    Start();
    // Many events of the day, so the load is still reading when the Cancel click comes.
    constexpr int kEvents = 20000;
    ASSERT_NO_FATAL_FAILURE(AddLoginEvents(App(), kEvents));
    CDialogUserLogBrowse dialog(App());
    ASSERT_NO_FATAL_FAILURE(ShowOnTheEventsDay(dialog));
    auto* progress = FindByNumber<QWidget>(dialog, CDialogUserLogBrowse::kLoadProgress);
    auto* cancel = FindByNumber<QPushButton>(dialog, CDialogUserLogBrowse::kCancelLoad);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(cancel->isVisible());

    bool shownWhileLoading = false;
    QTimer::singleShot(0, &dialog, [&] {
        shownWhileLoading = progress->isVisible() && cancel->isVisible();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    Click(dialog, CDialogUserLogBrowse::kLoad);
    EXPECT_TRUE(shownWhileLoading);
    EXPECT_EQ(0, dialog.Grid().GetRowCount());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(cancel->isVisible());

    Click(dialog, CDialogUserLogBrowse::kLoad);
    EXPECT_EQ(kEvents, dialog.Grid().GetRowCount());
}

TEST_F(UserLogBrowseTest, LoadWithoutTheDatabaseShowsItsBoxAndTheGridStaysEmpty)
{
    Start();
    CDialogUserLogBrowse dialog(App());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }));
    ASSERT_GE(dialog.Grid().GetRowCount(), 1);
    App().DisconnectDatabase();
    Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(40396)), QMessageBox::Critical);
    Click(dialog, CDialogUserLogBrowse::kLoad);
    EXPECT_EQ(0, dialog.Grid().GetRowCount());
    // The reporter connected again.
    EXPECT_TRUE(App().IsConnected());
}

// A load whose rows the database breaks off, at the first row or midway, shows nothing of what it read: the grid
// stays empty and the box says the events could not be loaded; once the rows come whole, the load shows them all.
TEST_F(UserLogBrowseTest, LoadWhoseRowsBreakOffShowsNothingAndSaysTheEventsCouldNotBeLoaded)
{
    Start();
    constexpr int kEvents = 2000;
    ASSERT_NO_FATAL_FAILURE(AddLoginEvents(App(), kEvents));
    CDialogUserLogBrowse dialog(App());
    ASSERT_NO_FATAL_FAILURE(ShowOnTheEventsDay(dialog));
    FBC::Database admin = FBC::DatabaseFactory("", DatabasePath().string(), "SYSDBA", "pondlarix", "", "WIN1251", "");
    admin->Connect();
    {
        BrokenReads broken(admin, "EVENTLOG", "HOST_ID", "integer");
        for (const char* at : {"08:00:00", "08:16:40", "08:33:19"}) {
            SCOPED_TRACE(at);
            broken.BreakAt(std::string("DATETIME = timestamp '2026-06-13 ") + at + "'");
            Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(40396)), QMessageBox::Critical);
            Click(dialog, CDialogUserLogBrowse::kLoad);
            EXPECT_EQ(0, dialog.Grid().GetRowCount());
        }
        broken.Mend();
        Click(dialog, CDialogUserLogBrowse::kLoad);
        EXPECT_EQ(kEvents, dialog.Grid().GetRowCount());
    }
    admin->Disconnect();
}


// The rows the loader's worker makes, with their texts and in the grid's order, are those the records read through
// the data-access object give when the grid sorts them itself: sorted by every column, either way, equal keys in
// load order; texts of every length and of code page 1251's edge bytes, names that are missing.
TEST_F(UserLogBrowseTest, WorkerBuiltRowsEqualThoseTheGridSortsItselfByEveryColumn)
{
    Start();
    const std::int32_t root = App().GetCurrentUser()->m_id;
    const std::int32_t host = App().GetCurrentHost()->m_id;
    const std::int32_t actions[] = {ActionId(L"LOGIN"), ActionId(L"LOGOUT"), ActionId(L"FACTORY"), 4242};
    const std::wstring texts[] = {L"", L"м'ясо", L"Zoe", L"anna", std::wstring(1500, L'ї') + L"end",
                                  L"\u0402\u045F\u0098\u20AC\u00A0\u0451", L"anna", L"same"};
    for (int i = 0; i < 40; ++i) {
        CDBEventRecord event(kStart + 1 + i / 3, i % 5 == 0 ? 777 : root, i % 7 == 0 ? 999 : host,
                             actions[(i * 5) % 4]);
        event.SetText(texts[i % 8]);
        ASSERT_TRUE(App().GetDatabase()->AddEvent(event));
    }

    CDialogUserLogBrowse dialog(App());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsSetUp(); }, 30000));
    FindByNumber<QCalendarWidget>(dialog, CDialogUserLogBrowse::kCalendar)->setSelectedDate(QDate(2026, 6, 13));
    FindByNumber<QTimeEdit>(dialog, CDialogUserLogBrowse::kTime)->setTime(QTime(10, 0, 0));
    Click(dialog, CDialogUserLogBrowse::kFirstPeriodButton);

    // Today's road: the events read whole, made into records with the browser's texts, sorted by the grid; the
    // action that is not offered has no box, so its events are not shown.
    CDBRowList<CDBEventRecord> events;
    ASSERT_TRUE(App().GetDatabase()->GetEvents(dialog.GetStartTime(), dialog.GetEndTime(), events));
    ASSERT_EQ(40, events.GetCount());
    std::vector<std::unique_ptr<MyDgUserLogRecord>> direct;
    for (const CDBEventRecord& event : events) {
        if (event.m_actionId == 4242)
            continue;
        auto record = std::make_unique<MyDgUserLogRecord>(event);
        record->m_userText = dialog.GetUserText(event.m_userId);
        record->m_hostText = dialog.GetHostText(event.m_hostId);
        record->m_actionText = dialog.GetActionText(event.m_actionId);
        record->m_descriptionText = QString::fromStdWString(event.m_text);
        direct.push_back(std::move(record));
    }
    QWidget place;
    place.resize(900, 300);
    MyDgUserLog sortedByGrid;
    sortedByGrid.CreateGrid({0, 0, 900, 300}, &place, 1036);

    const auto sortBy = [](MyDgUserLog& grid, int column, bool ascending) {
        while (grid.GetSortColumn() != column || grid.IsAscending() != ascending)
            grid.OnTopHeadingClicked(column, -1, false, nullptr, nullptr, 0);
    };
    const auto rows = [](MyDgUserLog& grid) {
        std::vector<QStringList> shown;
        for (const MyDgUserLogRecord* record : grid.Rows())
            shown.push_back({QString::number(record->m_dateTime), QString::number(record->m_userId),
                             QString::number(record->m_hostId), QString::number(record->m_actionId),
                             record->m_userText, record->m_hostText, record->m_actionText,
                             record->m_descriptionText});
        return shown;
    };
    for (int column = 0; column < MyDgUserLog::ColumnCount; ++column) {
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE("column " + std::to_string(column) + (ascending ? " ascending" : " descending"));
            sortBy(dialog.Grid(), column, ascending);
            Click(dialog, CDialogUserLogBrowse::kLoad);
            sortBy(sortedByGrid, column, ascending);
            sortedByGrid.RemoveAllRecords();
            std::vector<MyDgUserLogRecord*> records;
            for (const auto& record : direct)
                records.push_back(record.get());
            sortedByGrid.SetRecords(records);
            ASSERT_EQ(30, dialog.Grid().GetRowCount());
            EXPECT_TRUE(rows(sortedByGrid) == rows(dialog.Grid()));
            EXPECT_TRUE(Column(sortedByGrid, 0) == Column(dialog.Grid(), 0));
        }
    }
    EXPECT_TRUE(Column(dialog.Grid(), 4).contains(QString::fromStdWString(texts[4])));
    EXPECT_TRUE(Column(dialog.Grid(), 4).contains(QString::fromStdWString(texts[5])));
    sortedByGrid.RemoveAllRecords();
}
}
