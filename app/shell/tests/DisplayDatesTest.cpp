// Dates and times as the user interface shows them, in each shipped language, whatever the process's own locale.
#include "app/shell/DisplayDates.h"

#include "testing/language/ScopedLanguage.h"
#include "testing/locale/MissingLocale.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <memory>
#include <string>

namespace {

// Monday, 14 December 2026, 01:11:53 in Kyiv.
constexpr CTime kMoment = 1'797'203'513;

// The process as a German environment makes it: the C library's categories and Qt's default locale.
class GermanProcess
{
public:
    GermanProcess() : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanProcess()
    {
        QLocale::setDefault(QLocale::system());
        std::setlocale(LC_ALL, m_previous.c_str());
    }
    GermanProcess(const GermanProcess&) = delete;
    GermanProcess& operator=(const GermanProcess&) = delete;

    bool IsActive() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

struct LanguageCase {
    const char* file;  // null: the built-in English texts
    const char* date;
    const char* dateTime;
    const char* month;  // of the calendar's heading
};

}

TEST(DisplayDatesTest, DatesFollowTheLanguageOfTheTextsNotTheProcessLocale)
{
    GermanProcess german;
    if (!german.IsActive())
        return ReportMissingLocale("de_DE.UTF-8");
    const ScopedTimeZone kyiv("Europe/Kyiv");
    const LanguageCase cases[] = {
        {nullptr, "14 Dec 2026", "Mon 14 Dec 2026 01:11:53", "December"},
        {"KelvaroUKR.lng", "14.12.2026", "пн 14.12.2026 01:11:53", "грудень"},
        {"KelvaroRUS.lng", "14.12.2026", "пн 14.12.2026 01:11:53", "декабрь"},
    };
    QWidget window;
    auto* date = new QDateEdit(QDate(2026, 12, 14), &window);
    date->setCalendarPopup(true);
    auto* time = new QTimeEdit(QTime(1, 11, 53), &window);
    auto* calendar = new QCalendarWidget(&window);
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(LanguageName(c.file));
        const ScopedLanguage language(c.file);
        ASSERT_TRUE(language.Loaded());
        EXPECT_EQ(FormatDisplayDate(kMoment).toStdString(), c.date);
        EXPECT_EQ(FormatDisplayDateTime(kMoment).toStdString(), c.dateTime);

        // The pickers of an open window, shown again after a switch: the new form, the same value.
        ShowInDisplayForm(*date);
        ShowInDisplayForm(*time);
        ShowInDisplayForm(*calendar);
        EXPECT_EQ(date->text().toStdString(), c.date);
        EXPECT_EQ(date->date(), QDate(2026, 12, 14));
        EXPECT_EQ(time->text().toStdString(), "01:11:53");
        EXPECT_EQ(date->calendarWidget()->locale(), DisplayLocale()) << "the drop-down calendar speaks it too";
        EXPECT_EQ(calendar->locale().standaloneMonthName(12).toStdString(), c.month);
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
    }
}

TEST(DisplayDatesTest, AMomentWithoutACalendarDateShowsAQuestionMark)
{
    EXPECT_EQ(FormatDisplayDate(std::numeric_limits<CTime>::max()), QStringLiteral("?"));
    EXPECT_EQ(FormatDisplayDateTime(std::numeric_limits<CTime>::max()), QStringLiteral("?"));
}
