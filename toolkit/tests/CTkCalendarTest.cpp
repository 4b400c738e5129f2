/*
 * Tests of the calendar control and its popup, run on a real shown window. The fixture lays out a
 * line edit and the calendar in a widget, gives the popup a fixed today, and shows and activates
 * the widget so that focus and clicks reach it. DropDown returns only when the pick ends, true
 * when a value was chosen. WhilePicking therefore queues its actions on a zero-time timer so they
 * run inside the pick, then presses Escape if the popup is still picking. The cases cover the
 * grid's first day, locales, limits, cancelling, choosing, the month arrows, refused ranges,
 * reading typed texts, leaving the edit, the popup's placement and an owner destroyed mid-pick.
 */
#include "toolkit/CTkCalendar.h"
#include "toolkit/CTkCalendarPopup.h"

#include "testing/screenshot/SaveScreenshot.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A fixed today, handed to the popup in SetUp, so that the limits cases and the Today button do
// not depend on the clock.
const QDate kToday(2026, 12, 13);

// A date-only value, with no time part.
CTkDateTime Day(int year, int month, int day)
{
    return CTkDateTime::Of(QDate(year, month, day));
}

class CalendarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog.resize(300, 120);
        auto* layout = new QVBoxLayout(&m_dialog);
        m_other = new QLineEdit(&m_dialog);
        m_calendar = new CTkCalendar(&m_dialog);
        // US English makes the expected texts read like "Fri 3/20/2026"; tests that need another
        // locale set it on the calendar themselves.
        UseLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        m_calendar->setFixedHeight(24);
        layout->addWidget(m_other);
        layout->addWidget(m_calendar);
        m_calendar->Popup()->SetTodayForTesting(kToday);
        m_dialog.move(50, 50);
        m_dialog.show();
        // A fatal failure here skips the test body, so no test runs against a window that cannot
        // take clicks or focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
        m_dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
    }

    // The calendar's own locale: the application's default stays whatever the process has.
    void UseLocale(const QLocale& locale) { m_calendar->setLocale(locale); }

    // Opens the popup and acts on it while it runs; a popup still open after that is cancelled.
    bool WhilePicking(const std::function<void(CTkCalendarPopup&)>& act)
    {
        CTkCalendarPopup* popup = m_calendar->Popup();
        // The popup is the timer's context, so the lambda runs from the pick's own event loop
        // while DropDown is still running; act is copied in because the lambda outlives this
        // call's frame only until then.
        QTimer::singleShot(0, popup, [popup, act] {
            act(*popup);
            // Without this Escape, an action that chose nothing would leave DropDown waiting.
            if (popup->IsPicking())
                QTest::keyClick(popup, Qt::Key_Escape);
        });
        return m_calendar->DropDown();
    }

    QPoint DayCentre(CTkCalendarPopup& popup, const QDate& day)
    {
        // The cell index counts days from the grid's first shown day; a day nine days after it
        // gives cell 9.
        return popup.DayCellRect(static_cast<int>(popup.FirstShownDay().daysTo(day))).center();
    }

    QWidget m_dialog;
    QLineEdit* m_other = nullptr;
    CTkCalendar* m_calendar = nullptr;
};

TEST_F(CalendarTest, TheGridStartsOnTheFirstDayOfTheWeekAndAWholeWeekEarlierForAMonthThatBeginsThere)
{
    struct Case
    {
        QLocale locale;
        QDate month;
        QDate firstShown;
        const char* letters;
    };
    // June 2025 begins on a Sunday, the US week's first day, so its grid starts a whole week
    // earlier, on May 25; April 2026 begins on a Wednesday, so the grid starts on the Sunday
    // before it, March 29. The German cases do the same with Monday as the first day.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2025, 6, 10), QDate(2025, 5, 25), "SMTWTFS"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2026, 4, 1), QDate(2026, 3, 29), "SMTWTFS"},
        {QLocale(QLocale::German, QLocale::Germany), QDate(2025, 9, 30), QDate(2025, 8, 25), "MDMDFSS"},
        {QLocale(QLocale::German, QLocale::Germany), QDate(2026, 3, 12), QDate(2026, 2, 23), "MDMDFSS"},
    };
    for (const Case& c : cases) {
        UseLocale(c.locale);
        m_calendar->SetDate(CTkDateTime::Of(c.month));
        QDate first;
        QString letters;
        WhilePicking([&](CTkCalendarPopup& popup) {
            first = popup.FirstShownDay();
            letters = popup.WeekdayLetters().join(QString());
        });
        // The month is streamed so that a failure names its case.
        EXPECT_EQ(first, c.firstShown) << c.month.toString().toStdString();
        EXPECT_EQ(letters.toStdString(), c.letters);
    }
}

// Regression: the calendar took the application's locale, so a program whose texts were Ukrainian showed English
// month and day names whenever the process ran in another locale.
TEST_F(CalendarTest, TheCalendarsOwnLocaleNamesTheValueAndThePopupWhateverTheApplicationsIs)
{
    // A German default shows that the calendar ignores it: the text stays in the US English that
    // SetUp set on the calendar.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_calendar->SetDate(Day(2026, 12, 14));
    EXPECT_EQ(m_calendar->Edit()->text().toStdString(), "Mon 12/14/2026");
    UseLocale(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    // Changing only the calendar's locale redraws the value that is already set.
    EXPECT_EQ(m_calendar->Edit()->text().toStdString(), "пн 14.12.2026") << "shown again in the new locale";
    QString title;
    QString letters;
    int width = 0;
    WhilePicking([&](CTkCalendarPopup& popup) {
        title = popup.TitleText();
        letters = popup.WeekdayLetters().join(QString());
        width = popup.width();
    });
    // Restored right after the pick so that the later tests run with the process's own default
    // again.
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(title.toStdString(), "грудень 2026");
    EXPECT_EQ(letters.toStdString(), "пвсчпсн");
    // The title button holds the widest month name of the new locale.
    const QFontMetrics metrics(m_calendar->Popup()->font());
    // The measured string, padded by a space on each side, is the title text the popup must have
    // room for in this locale.
    EXPECT_GE(width, metrics.horizontalAdvance(QStringLiteral(" вересень 1997 ")));
    // The Ukrainian text parses back to the same day.
    EXPECT_EQ(m_calendar->GetDate(), Day(2026, 12, 14)) << "the shown text reads back";
}

TEST_F(CalendarTest, TodayOutsideTheLimitsIsDisabledAndTheNearestLimitsMonthOpens)
{
    struct Case
    {
        CTkDateTime lower;
        CTkDateTime upper;
        bool todayEnabled;
        QDate month;
    };
    // A range wholly after today opens on its lower limit, a range wholly before it opens on its
    // upper limit, and a range holding today, or no range at all, enables Today and opens on
    // today. The expected month is written as that day itself, as DisplayedMonth reports it.
    const Case cases[] = {
        {Day(2027, 2, 10), Day(2027, 5, 1), false, QDate(2027, 2, 10)},
        {Day(2025, 1, 1), Day(2026, 3, 4), false, QDate(2026, 3, 4)},
        {Day(2026, 1, 1), Day(2027, 1, 1), true, kToday},
        {CTkDateTime::MakeNull(), CTkDateTime::MakeNull(), true, kToday},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_calendar->SetRange(c.lower, c.upper));
        // A null value makes the opening month depend only on the limits and today.
        m_calendar->SetDate(CTkDateTime::MakeNull());
        bool enabled = false;
        QDate month;
        WhilePicking([&](CTkCalendarPopup& popup) {
            enabled = popup.TodayButton()->isEnabled();
            month = popup.DisplayedMonth();
        });
        EXPECT_EQ(enabled, c.todayEnabled);
        EXPECT_EQ(month, c.month);
    }
}

TEST_F(CalendarTest, CancellingLeavesTheValue)
{
    // Each of these ends the pick with nothing chosen; in the fourth, Return is dropped and only
    // the Escape after it ends the pick.
    const std::pair<const char*, std::function<void(CTkCalendarPopup&)>> cancels[] = {
        {"Escape", [](CTkCalendarPopup& popup) { QTest::keyClick(&popup, Qt::Key_Escape); }},
        {"right click",
         [this](CTkCalendarPopup& popup) {
             QTest::mouseClick(&popup, Qt::RightButton, {}, DayCentre(popup, QDate(2026, 3, 20)));
         }},
        {"click outside", [](CTkCalendarPopup& popup) { QTest::mouseClick(&popup, Qt::LeftButton, {}, {-5, -5}); }},
        {"another key first",
         [](CTkCalendarPopup& popup) {
             QTest::keyClick(&popup, Qt::Key_Return);
             EXPECT_TRUE(popup.IsPicking()) << "other keys are dropped";
             QTest::keyClick(&popup, Qt::Key_Escape);
         }},
        {"owner hidden", [this](CTkCalendarPopup&) { m_dialog.hide(); }},
    };
    for (const auto& [what, cancel] : cancels) {
        // Shown again in each round because the "owner hidden" case hides the dialog.
        m_dialog.show();
        m_calendar->SetDate(Day(2026, 3, 12));
        const QString shown = m_calendar->Edit()->text();
        // False means nothing was chosen, so the value and its shown text must both be as they
        // were.
        EXPECT_FALSE(WhilePicking(cancel)) << what;
        EXPECT_EQ(m_calendar->GetValue(), Day(2026, 3, 12)) << what;
        EXPECT_EQ(m_calendar->Edit()->text(), shown) << what;
        EXPECT_FALSE(m_calendar->Popup()->isVisible()) << what;
    }
}

TEST_F(CalendarTest, ChoosingADayTodayOrNone)
{
    m_calendar->SetDate(Day(2026, 3, 12));
    // The upper limit falls inside the shown month, so the same grid holds a day the user may
    // choose and a day the user may not.
    ASSERT_TRUE(m_calendar->SetRange(Day(2026, 1, 1), Day(2026, 3, 25)));
    EXPECT_TRUE(WhilePicking([this](CTkCalendarPopup& popup) {
        const QPoint outside = DayCentre(popup, QDate(2026, 3, 28));
        QTest::mouseClick(&popup, Qt::LeftButton, {}, outside);
        EXPECT_TRUE(popup.IsPicking()) << "a day past the limit is not chosen";
        QTest::mouseClick(&popup, Qt::LeftButton, {}, DayCentre(popup, QDate(2026, 3, 20)));
    }));
    EXPECT_EQ(m_calendar->GetValue(), Day(2026, 3, 20));
    EXPECT_EQ(m_calendar->Edit()->text(), "Fri 3/20/2026");

    // The limits are removed so that kToday, which lies after March 25, can be chosen through the
    // Today button.
    ASSERT_TRUE(m_calendar->SetRange(CTkDateTime::MakeNull(), CTkDateTime::MakeNull()));
    EXPECT_TRUE(WhilePicking([](CTkCalendarPopup& popup) { popup.TodayButton()->click(); }));
    EXPECT_EQ(m_calendar->GetValue(), CTkDateTime::Of(kToday));

    EXPECT_TRUE(WhilePicking([](CTkCalendarPopup& popup) {
        QTest::mouseClick(popup.NoneButton(), Qt::LeftButton);
    }));
    // None clears the value, and the edit then shows "None" in place of a date.
    EXPECT_TRUE(m_calendar->GetValue().IsNull());
    EXPECT_EQ(m_calendar->Edit()->text(), "None");
}

TEST_F(CalendarTest, ArrowsStepMonthsOnlyTowardsTheLimits)
{
    m_calendar->SetDate(Day(2026, 3, 12));
    // The pick starts in March; the limits allow January through May, so arrow steps beyond those
    // months are refused.
    ASSERT_TRUE(m_calendar->SetRange(Day(2026, 1, 20), Day(2026, 5, 10)));
    WhilePicking([](CTkCalendarPopup& popup) {
        const QPoint next = popup.NextArrowRect().center();
        const QPoint previous = popup.PreviousArrowRect().center();
        QTest::mouseClick(&popup, Qt::LeftButton, {}, next);
        EXPECT_EQ(popup.DisplayedMonth().month(), 4);
        EXPECT_EQ(popup.TitleText().toStdString(), "April 2026");
        QTest::mouseClick(&popup, Qt::LeftButton, {}, next);
        QTest::mouseClick(&popup, Qt::LeftButton, {}, next);
        EXPECT_EQ(popup.DisplayedMonth().month(), 5) << "June shows no day up to May 10";
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(&popup, Qt::LeftButton, {}, previous);
        EXPECT_EQ(popup.DisplayedMonth().month(), 1) << "January's grid still holds days after the 20th";

        // Held over the arrow, the step repeats.
        QCursor::setPos(popup.mapToGlobal(next));
        QTest::mousePress(&popup, Qt::LeftButton, {}, next);
        // Starting from January, four repeated steps reach May; the wait allows up to 30 s for the
        // repeat to get there.
        EXPECT_TRUE(QTest::qWaitFor([&popup] { return popup.DisplayedMonth().month() == 5; }, 30000));
        QTest::mouseRelease(&popup, Qt::LeftButton, {}, next);
    });
}

TEST_F(CalendarTest, EqualLimitsOpenNoPopupAndBadRangesAreRefused)
{
    ASSERT_TRUE(m_calendar->SetRange(Day(2026, 3, 1), Day(2026, 3, 31)));
    // A lower limit after the upper one, or an invalid limit, is refused, and the limits set
    // before it stay.
    EXPECT_FALSE(m_calendar->SetRange(Day(2026, 4, 1), Day(2026, 3, 31))) << "lower after upper";
    EXPECT_FALSE(m_calendar->SetRange(CTkDateTime::MakeInvalid(), Day(2026, 3, 31)));
    EXPECT_EQ(m_calendar->GetLower(), Day(2026, 3, 1)) << "the old limits stay";
    EXPECT_EQ(m_calendar->GetUpper(), Day(2026, 3, 31));

    ASSERT_TRUE(m_calendar->SetRange(Day(2026, 3, 5), Day(2026, 3, 5)));
    bool opened = false;
    // With equal limits there is nothing to pick, so DropDown returns false and the popup is never
    // shown.
    EXPECT_FALSE(WhilePicking([&opened](CTkCalendarPopup& popup) { opened = popup.isVisible(); }));
    EXPECT_FALSE(opened);
}

TEST_F(CalendarTest, TextsAreReadFromTheirFirstDigitInTheUsersLocale)
{
    struct Case
    {
        QLocale locale;
        const char* text;
        CTkDateTime expected;
    };
    // Reading starts at the first digit, so a leading word is skipped; "12.3.26" gives 2026, and a
    // time after the date is kept. In US English the dotted German form is no date, and an empty
    // text reads as null.
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "on 12.03.2026", Day(2026, 3, 12)},
        {QLocale(QLocale::German, QLocale::Germany), "12.3.26", Day(2026, 3, 12)},
        {QLocale(QLocale::German, QLocale::Germany), "Do. 12.03.2026 14:30", CTkDateTime::Of({2026, 3, 12}, {14, 30})},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Thu 3/12/2026", Day(2026, 3, 12)},
        {QLocale(QLocale::English, QLocale::UnitedStates), "12.03.2026", CTkDateTime::MakeNull()},
        {QLocale(QLocale::English, QLocale::UnitedStates), "no date", CTkDateTime::MakeNull()},
        {QLocale(QLocale::English, QLocale::UnitedStates), "", CTkDateTime::MakeNull()},
    };
    for (const Case& c : cases) {
        UseLocale(c.locale);
        m_calendar->Edit()->setText(c.text);
        EXPECT_EQ(m_calendar->GetDate(), c.expected) << c.text;
    }
    UseLocale(QLocale(QLocale::German, QLocale::Germany));
    // Year 150 checks that a shown year is written in full and is not read back as a two-digit
    // year.
    m_calendar->SetDate(Day(150, 7, 1));
    EXPECT_EQ(m_calendar->GetDate(), Day(150, 7, 1)) << "a shown date reads back, the year in full";
}

TEST_F(CalendarTest, LeavingTheEditClampsAndShowsTheValue)
{
    ASSERT_TRUE(m_calendar->SetRange(Day(2026, 1, 1), Day(2026, 6, 30)));
    std::vector<int> notifications;
    // Every EditNotify code is recorded in order, so the first and last codes can be checked
    // against focus gain and loss.
    QObject::connect(m_calendar, &CTkCalendar::EditNotify, [&notifications](int code) {
        notifications.push_back(code);
    });
    m_calendar->setFocus();
    // The drop button shows only while the calendar has the focus.
    EXPECT_TRUE(m_calendar->IsDropButtonShown());
    m_calendar->Edit()->setText("9/1/2026");
    m_other->setFocus();
    EXPECT_FALSE(m_calendar->IsDropButtonShown());
    // The typed September 1 lies past the upper limit: leaving the edit clamps it to June 30 and
    // shows it in the locale's format.
    EXPECT_EQ(m_calendar->GetValue(), Day(2026, 6, 30));
    EXPECT_EQ(m_calendar->Edit()->text(), "Tue 6/30/2026");
    EXPECT_EQ(notifications.front(), CTkCalendar::EN_SETFOCUS);
    EXPECT_EQ(notifications.back(), CTkCalendar::EN_KILLFOCUS);
    EXPECT_NE(std::find(notifications.begin(), notifications.end(), CTkCalendar::EN_CHANGE), notifications.end());

    m_calendar->setFocus();
    m_calendar->Edit()->setText("soon");
    m_other->setFocus();
    // A text that reads as no date gives a null value, but the text is not replaced.
    EXPECT_TRUE(m_calendar->GetValue().IsNull());
    EXPECT_EQ(m_calendar->Edit()->text(), "soon") << "a text that is no date stays as typed";
}

TEST_F(CalendarTest, TheDropButtonOpensThePopupUnderTheEdit)
{
    UseLocale(QLocale(QLocale::German, QLocale::Germany));
    m_calendar->SetDate(Day(2026, 3, 12));
    m_calendar->setFocus();
    ASSERT_TRUE(m_calendar->IsDropButtonShown());
    CTkCalendarPopup* popup = m_calendar->Popup();
    popup->SetTodayForTesting(QDate(2026, 3, 20));
    QRect placed;
    QString title;
    QColor todayFrame;
    // Runs inside the pick that the click on the drop button starts: it records the popup's place,
    // title and today's frame pixel, saves a picture, then ends the pick by choosing March 2.
    QTimer::singleShot(0, popup, [&] {
        placed = popup->geometry();
        title = popup->TitleText();
        const QImage grid = popup->grab().toImage();
        // The top-left pixel of today's cell is read to check that today carries its frame.
        todayFrame = grid.pixelColor(popup->DayCellRect(static_cast<int>(popup->FirstShownDay().daysTo({2026, 3, 20})))
                                         .topLeft());

        // The picture spans the dialog's width and reaches from the dialog's top to 10 pixels
        // below the popup, so that the dialog and the popup are drawn into one image.
        QImage picture(m_dialog.width(), placed.bottom() - m_dialog.y() + 10, QImage::Format_RGB32);
        picture.fill(Qt::lightGray);
        {
            QPainter painter(&picture);
            m_dialog.render(&painter);
            painter.drawPixmap(placed.topLeft() - m_dialog.pos(), popup->grab());
        }
        QLabel shot;
        shot.setPixmap(QPixmap::fromImage(picture));
        shot.resize(picture.size());
        EXPECT_FALSE(SaveScreenshot(shot, "toolkit/calendar-popup").isEmpty());
        QTest::mouseClick(popup, Qt::LeftButton, {}, DayCentre(*popup, QDate(2026, 3, 2)));
    });
    // A click 4 pixels inside the right edge, halfway down, lands on the drop button.
    QTest::mouseClick(m_calendar, Qt::LeftButton, {}, QPoint(m_calendar->width() - 4, m_calendar->height() / 2));
    const QRect owner(m_calendar->mapToGlobal(QPoint(0, 0)), m_calendar->size());
    EXPECT_EQ(placed.right(), owner.right()) << "right-aligned";
    // QRect::bottom is the last row inside the rect, so bottom() + 1 is the first row below the
    // edit.
    EXPECT_EQ(placed.top(), owner.bottom() + 1) << "under the edit";
    EXPECT_EQ(title.toStdString(), "März 2026");
    EXPECT_EQ(todayFrame, QColor(192, 0, 0)) << "today is framed";
    EXPECT_EQ(m_calendar->GetValue(), Day(2026, 3, 2));
    // The button texts stay English even though the calendar's locale is German.
    EXPECT_EQ(popup->TodayButton()->text().toStdString(), "Today");
    EXPECT_EQ(popup->NoneButton()->text().toStdString(), "None");
    // After a pick, the focus goes back to the edit.
    EXPECT_TRUE(m_calendar->Edit()->hasFocus());
}

TEST_F(CalendarTest, APopupWhoseOwnerIsDestroyedEndsItsPick)
{
    CTkCalendarPopup* popup = m_calendar->Popup();
    // The calendar is deleted from inside its own pick; the fixture's pointer is cleared so that
    // nothing uses it afterwards.
    QTimer::singleShot(0, popup, [this] {
        delete m_calendar;
        m_calendar = nullptr;
    });
    // DropDown is entered while the calendar still exists, and returns false once its owner is
    // gone.
    EXPECT_FALSE(m_calendar->DropDown());
    EXPECT_EQ(m_calendar, nullptr);
}

} // namespace
