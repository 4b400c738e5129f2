// Every place that shows a date or time, in each shipped language: the language's own month and day names and order.
#include "app/frame/CToolbarView.h"
#include "comm/DevDateTime.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceProfile.h"
#include "devices/CKX5Info.h"
#include "grid/CDGCtrl.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportBandItemBase.h"
#include "reports/RegisterReportOpeners.h"
#include "settingsui/CDialogInputAttestatInfo.h"
#include "settingsui/CDialogLoggerReadArchive.h"
#include "settingsui/CPropertyPageKX5SettingsStart.h"
#include "settingsui/CPropertyPageLoggerSettingsCommon.h"
#include "settingsui/CPropertyPageLoggerSettingsStart.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/language/ScopedLanguage.h"
#include "users/CDialogUserLogBrowse.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Monday, 14 December 2026, 01:11:53 in Kyiv (the fixture's zone).
constexpr CTime kMoment = 1'797'203'513;
// 23 April 2027, 00:00 in Kyiv.
constexpr CTime kCertificateValidUntil = 1'808'427'600;

// The languages, in the order of the expected texts of each place.
constexpr const char* kLanguageFiles[] = {nullptr, "KelvaroUKR.lng", "KelvaroRUS.lng"};

// Every text the shown window puts before the user: captions, buttons, fields, list and calendar items, grid cells.
QStringList ShownTexts(QWidget& window)
{
    QStringList texts;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // findChildren gives only descendants, so the window is put first to read its own text too, as
    // when the window is itself a label or grid.
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        // Hidden widgets are skipped, so a text the user cannot see can neither meet an expected
        // date nor trip the English-name check.
        if (!widget->isVisible())
            continue;
        // Only the first matching cast reads a widget, so each widget gives its texts once.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            texts << box->title();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            texts << edit->displayText();
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            texts << combo->currentText();
        else if (auto* grid = qobject_cast<CDGCtrl*>(widget)) {
            // Rows and columns start at -1, one index before the first cell in each direction, so
            // a grid of 2 rows and 3 columns gives 3 × 4 = 12 texts, blank ones dropped at the
            // end.
            for (std::int32_t row = -1; row < grid->GetRowCount(); ++row) {
                for (int col = -1; col < grid->GetColumnCount(); ++col) {
                    QString text;
                    // text starts empty for each cell, so a cell that CopyCellText leaves
                    // untouched adds an empty string rather than the previous cell's text.
                    grid->CopyCellText(col, row, &text);
                    texts << text;
                }
            }
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            const QAbstractItemModel* model = view->model();
            // A view without a model gives nothing; index(row, col) has no parent, so only
            // top-level rows are read.
            for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
                for (int col = 0; col < model->columnCount(); ++col)
                    texts << model->index(row, col).data().toString();
            }
        }
    }
    // Blank cells, labels and fields are dropped so that the joined texts carry no runs of empty
    // separators.
    texts.removeAll(QString());
    return texts;
}

// Each test starts the application, logs in as root and sets up two detected devices whose clocks
// and stored times all stand at kMoment, so every place opens on the same known moment.
class DatesInTheUsersLanguageTest : public CApplicationFixture
{
protected:
    ~DatesInTheUsersLanguageTest() override
    {
        // m_started is set only after StartApplication returned, so a start that failed is not
        // stopped.
        if (m_started)
            StopApplication();
    }

    // Shows the window, saves its picture and gives its texts.
    static QStringList Show(QWidget& window, const QString& screenshot)
    {
        window.show();
        // One pass of the event loop lets the window lay out and fill its fields before the
        // picture is taken and its texts are read.
        QApplication::processEvents();
        Screenshot(window, screenshot);
        return ShownTexts(window);
    }

    void SetUp() override
    {
        StartApplication();
        m_started = true;
        // A fatal failure here keeps the test body from running, since every place needs the
        // logged-in session.
        ASSERT_TRUE(LogInAs(L"root"));
        // The logger clock stands at the moment.
        m_logger.SetClock([] { return kMoment; });
        // The device time is set beside the clock function, both to kMoment, so any of them a page
        // reads gives the same date.
        m_logger.SetDeviceTime(kMoment);
        m_logger.SetSerialNumber(L"100234");
        CDeviceProfile& profile = *m_logger.GetProfile();
        // Both start times below are kMoment too, so whichever one a page shows gives 14 Dec 2026.
        profile.Header.LoggingStartTime = kMoment;
        profile.Header.ArchiveCapacity = 1000;
        profile.Body.Period = 120;
        profile.Body.ArchiveMode = 1;
        profile.Body.StartMode = 2;
        profile.Body.StartTime = kMoment;
        profile.SetCertificateNumber(L"N-7");
        // Gives the certificates[] texts that the Logging page must show.
        profile.Header.CertificateValidUntil = kCertificateValidUntil;
        m_kx5.SetInternalName(kKX5ModelName);
        m_kx5.SetClock([] { return kMoment; });
        m_kx5.SetDeviceTime(kMoment);
        // The KX5 keeps its delayed start in its own date form, made from local time; its page
        // expects dates[] for it.
        m_kx5.GetKX5Info()->DelayedStart = LocalTimeToDevDateTime(kMoment);
    }

    CDetectedDevice m_logger;
    CDetectedDevice m_kx5;
    bool m_started = false;
};

// One place: what it shows, opened with the moment (or the certificate's date), and the texts it must show in
// English, Ukrainian and Russian.
struct Place {
    const char* name;
    // Takes the screenshot name and returns the texts shown; the report header ignores the name
    // and takes no picture.
    std::function<QStringList(const QString& screenshot)> open;
    // One list per entry of kLanguageFiles, in that order; each string must occur somewhere in the
    // joined texts.
    std::vector<QStringList> expected;
};

}

TEST_F(DatesInTheUsersLanguageTest, EveryPlaceShowsDatesAsTheLanguageWritesThem)
{
    // Index 0 is English, 1 Ukrainian and 2 Russian, following kLanguageFiles.
    const QStringList dates[] = {{"14 Dec 2026"}, {"14.12.2026"}, {"14.12.2026"}};
    const QStringList clocks[] = {{"Mon 14 Dec 2026 01:11:53"}, {"пн 14.12.2026 01:11:53"}, {"пн 14.12.2026 01:11:53"}};
    const QStringList certificates[] = {{"23 Apr 2027"}, {"23.04.2027"}, {"23.04.2027"}};
    // Named references let each lambda capture just what it opens, rather than this.
    CDetectedDevice& logger = m_logger;
    CDetectedDevice& kx5 = m_kx5;
    CKelvaroApp& app = App();
    const Place places[] = {
        {"period toolbar",
         [](const QString& shot) {
             CToolbarView toolbar(nullptr);
             // A one-hour period from kMoment; only its start's date and time are expected.
             toolbar.SetPeriod(kMoment, kMoment + 3600);
             return Show(toolbar, shot);
         },
         {dates[0] + QStringList{"01:11:53"}, dates[1] + QStringList{"01:11:53"}, dates[2] + QStringList{"01:11:53"}}},
        {"download dialog",
         [&logger](const QString& shot) {
             CDialogLoggerReadArchive dialog(&logger);
             return Show(dialog, shot);
         },
         {dates[0], dates[1], dates[2]}},
        {"Start page",
         [&logger](const QString& shot) {
             CPropertyPageLoggerSettingsStart page(&logger, logger.GetProfile());
             return Show(page, shot);
         },
         {dates[0] + QStringList{"01:11:53"}, dates[1] + QStringList{"01:11:53"}, dates[2] + QStringList{"01:11:53"}}},
        {"Logging page: clock and certificate",
         [&logger](const QString& shot) {
             CPropertyPageLoggerSettingsCommon page(&logger, logger.GetProfile());
             return Show(page, shot);
         },
         {clocks[0] + certificates[0], clocks[1] + certificates[1], clocks[2] + certificates[2]}},
        {"KX5 delayed start page: clock and start",
         [&kx5](const QString& shot) {
             CPropertyPageKX5SettingsStart page(&kx5);
             return Show(page, shot);
         },
         {clocks[0] + dates[0], clocks[1] + dates[1], clocks[2] + dates[2]}},
        {"certificate dialog",
         [](const QString& shot) {
             CDialogInputAttestatInfo dialog(QStringLiteral("N-7"), 12, kCertificateValidUntil);
             return Show(dialog, shot);
         },
         {certificates[0], certificates[1], certificates[2]}},
        {"user event log browser",
         [&app](const QString& shot) {
             CDialogUserLogBrowse dialog(app);
             dialog.setWindowState(Qt::WindowNoState);
             // A normal state at a fixed size gives every run the same layout, and so the same
             // picture and the same visible texts.
             dialog.resize(1280, 800);
             // Selecting 14 December 2026 puts the month name on the calendar, "грудень" in
             // Ukrainian and "декабрь" in Russian.
             FindByNumber<QCalendarWidget>(dialog, CDialogUserLogBrowse::kCalendar)->setSelectedDate({2026, 12, 14});
             return Show(dialog, shot);
         },
         {{"14.12.2026 00:00:00", "December"}, {"14.12.2026 00:00:00", "грудень"}, {"14.12.2026 00:00:00", "декабрь"}}},
        {"report header",
         [](const QString&) {
             // The report header is read from its band's item captions rather than from a window.
             const std::unique_ptr<CReport> report = MakeDefaultReport();
             // Starting the period writes its start into the header: "14.12.2026" and "01:11:53"
             // in every language.
             report->BeginPeriod(kMoment, kMoment + 3600);
             QStringList texts;
             for (const auto& item : report->GetBand(CReport::kReportHeader).GetItems())
                 texts << QString::fromStdWString(item->m_caption);
             return texts;
         },
         {{"14.12.2026", "01:11:53"}, {"14.12.2026", "01:11:53"}, {"14.12.2026", "01:11:53"}}},
    };
    // The word boundaries keep "Mon" from matching inside a longer word such as "Monitor".
    const QRegularExpression englishNames(QStringLiteral(
        "\\b(January|February|March|April|May|June|July|August|September|October|November|December|Jan|Feb|Mar|Apr|"
        "Jun|Jul|Aug|Sep|Oct|Nov|Dec|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday|Mon|Tue|Wed|Thu|Fri|"
        "Sat|Sun)\\b"));
    for (std::size_t language = 0; language < std::size(kLanguageFiles); ++language) {
        // nullptr stands for English: the screenshot name then uses "English".
        const char* file = kLanguageFiles[language];
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage texts(file);
        // A language that does not load ends the whole test, since every later check would run
        // against the wrong texts.
        ASSERT_TRUE(texts.Loaded());
        for (const Place& place : places) {
            SCOPED_TRACE(place.name);
            // "KelvaroUKR.lng" cut to 10 characters gives "KelvaroUKR", and "Logging page: clock
            // and certificate" gives "Logging-page-clock-and-certificate", so the shot is
            // "app/dates-KelvaroUKR-Logging-page-clock-and-certificate".
            const QString shot = QStringLiteral("app/dates-%1-%2")
                                     .arg(QString::fromLatin1(file != nullptr ? file : "English").left(10),
                                          QString::fromLatin1(place.name).replace(QRegularExpression("[^A-Za-z0-9]+"),
                                                                                  QStringLiteral("-")));
            const QStringList shown = place.open(shot);
            // Joined, an expected string may be just part of one text, as "14 Dec 2026" inside a
            // longer caption.
            const QString all = shown.join(QStringLiteral(" | "));
            for (const QString& expected : place.expected[language])
                EXPECT_TRUE(all.contains(expected)) << expected.toStdString() << " not in: " << all.toStdString();
            // Only the translated languages are checked: English month and day names are expected
            // in English.
            if (language > 0) {
                const QRegularExpressionMatch english = englishNames.match(all);
                // The first English name found is reported with all the place's texts.
                EXPECT_FALSE(english.hasMatch()) << english.captured().toStdString() << " in: " << all.toStdString();
            }
        }
    }
}
