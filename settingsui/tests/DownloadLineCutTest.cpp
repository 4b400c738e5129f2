// The download dialog over a paced line to the emulated general logger that is cut in the middle of a reply, as a
// USB adapter pulled out: at the identification, the settings read, the archive read and the event-log read.
#include "settingsui/CDialogLoggerReadArchive.h"

#include "app/shell/CShellHooks.h"
#include "database/CdbLoggers.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "settingsui/tests/CEmulatedLoggerFixture.h"
#include "settingsui/tests/DownloadDialogTestSupport.h"
#include "testing/language/ScopedLanguage.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <time.h>
#include <vector>

namespace {

using Dialog = CDialogLoggerReadArchive;
using Clock = std::chrono::steady_clock;
using Cut = CLoggerEmulator::LineCut;

const QString kNoAnswer = QStringLiteral("The data logger does not answer.");
constexpr std::uint8_t kIdentify = 0x20;
constexpr std::uint8_t kReadEeprom = 0x12;
constexpr std::uint8_t kRecordsByTime = 0x24;
// How long the process is watched for a spinning thread once the line went.
constexpr auto kWatched = std::chrono::seconds(3);
constexpr auto kIdleWatched = std::chrono::seconds(2);

// CPU time of the whole process, every thread.
double ProcessCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// What a run saw after the line went.
struct Watched {
    std::optional<Clock::time_point> cutAt;
    std::optional<Clock::time_point> abortAt;
    std::vector<QString> statuses;
    std::vector<TimedBoxes::Box> boxes;
    // The process's CPU time and the wall time over the watch after the cut, and over its part after the work ended
    // (the dialog idle again).
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double idleCpuSeconds = 0;
    double idleWallSeconds = 0;
};

class DownloadLineCutTest : public CEmulatedLoggerFixture
{
protected:
    static CEmulatedLoggers::Options PacedLine()
    {
        CEmulatedLoggers::Options options;
        options.line.pace9600 = true;
        return options;
    }

    DownloadLineCutTest() : CEmulatedLoggerFixture(PacedLine()) {}

    // The logger back at another port, as after plugging the adapter in again; the line paced or not.
    void Replug(bool paced)
    {
        CEmulatedLoggerFixture::Replug({.echo = false, .pace9600 = paced, .streamAfterCut = std::nullopt});
    }

    // Runs `work` with the cut armed; a watcher on the window's thread notes when the line went, presses Abort then
    // when `abort` is set (and Abort can be pressed), and keeps the statuses the dialog shows. Afterwards the
    // process is watched until kWatched has passed since the cut, and for kIdleWatched at least once the work ended.
    Watched RunWithCut(const Cut& cut, Dialog* dialog, bool abort, const std::function<void()>& work)
    {
        Watched watched;
        double cpuAtCut = 0;
        QTimer watch;
        watch.callOnTimeout([&] {
            if (dialog != nullptr) {
                const QString status = FindByNumber<QLabel>(*dialog, Dialog::kStatus)->text();
                if (watched.statuses.empty() || watched.statuses.back() != status)
                    watched.statuses.push_back(status);
            }
            if (watched.cutAt || !Emulator().IsLineCut())
                return;
            watched.cutAt = Clock::now();
            cpuAtCut = ProcessCpuSeconds();
            auto* button = dialog != nullptr ? FindByNumber<QPushButton>(*dialog, Dialog::kAbort) : nullptr;
            if (abort && button != nullptr && button->isEnabled()) {
                watched.abortAt = Clock::now();
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        watch.start(5);
        TimedBoxes boxes;
        CShellHooks::Install(&boxes);
        const std::size_t noted = Emulator().Unexpected().size();
        Emulator().CutLine(cut);
        work();
        CShellHooks::Install(&Hooks());
        watch.stop();
        watched.boxes = boxes.boxes;
        if (!watched.cutAt) {
            ADD_FAILURE() << "the line was never cut";
            return watched;
        }
        const std::vector<std::string> unexpected = Emulator().Unexpected();
        for (std::size_t i = noted; i < unexpected.size(); ++i)
            ADD_FAILURE() << unexpected[i];
        const auto workEnded = Clock::now();
        const double cpuAtWorkEnd = ProcessCpuSeconds();
        const auto end = std::max(*watched.cutAt + kWatched, workEnded + kIdleWatched);
        while (Clock::now() < end)
            QTest::qWait(50);
        watched.cpuSeconds = ProcessCpuSeconds() - cpuAtCut;
        watched.wallSeconds = Seconds(Clock::now() - *watched.cutAt);
        watched.idleCpuSeconds = ProcessCpuSeconds() - cpuAtWorkEnd;
        watched.idleWallSeconds = Seconds(Clock::now() - workEnded);
        return watched;
    }

    // Presses Download in a shown dialog on the logger for [from, to] with the cut armed.
    Watched DownloadWithCut(const Cut& cut, CTime from, CTime to, bool abort)
    {
        Dialog dialog(m_device.get());
        dialog.show();
        SetDownloadPeriod(dialog, from, to);
        Watched watched = RunWithCut(cut, &dialog, abort, [&dialog] {
            QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
        });
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(FindByNumber<QPushButton>(dialog, Dialog::kDownload)->isEnabled());
        EXPECT_TRUE(FindByNumber<QLabel>(dialog, Dialog::kStatus)->text().isEmpty());
        return watched;
    }

    // No thread spun after the cut: the whole process used under one core meanwhile (the dialog's own end, its
    // boxes and the database's work, takes a good part of one on busy cores), and a small part of one once the
    // dialog was idle again.
    static void ExpectNoSpin(const Watched& watched)
    {
        EXPECT_GE(watched.wallSeconds, 2.9);
        EXPECT_LT(watched.cpuSeconds, watched.wallSeconds * 3 / 4)
            << watched.cpuSeconds << " s of CPU time in " << watched.wallSeconds << " s";
        EXPECT_GE(watched.idleWallSeconds, 1.9);
        EXPECT_LT(watched.idleCpuSeconds, watched.idleWallSeconds / 4)
            << watched.idleCpuSeconds << " s of CPU time in the " << watched.idleWallSeconds
            << " s the dialog was idle";
    }

    CdbLoggers& Database() { return *App().GetDatabase(); }

    // With the logger back on a fast line, the period downloads whole: a record a minute without a gap, each once
    // with all its channels.
    void ExpectTheNextDownloadCompletes(CTime from, CTime to)
    {
        Replug(false);
        ExpectDownloadSucceeds(Hooks(), *m_device, from, to);
        const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
        ASSERT_FALSE(times.empty());
        EXPECT_GE(times.front(), from);
        EXPECT_GT(times.back(), to - 120);
        EXPECT_EQ(static_cast<std::size_t>((times.back() - times.front()) / 60 + 1), times.size());
        for (std::size_t t = 1; t < times.size(); ++t)
            ASSERT_EQ(times[t] - times[t - 1], 60) << "gap after " << times[t - 1];
        EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
    }
};

}

// Reproduces a download that stood at "Reading archive ... 53%" for good, with Abort doing nothing and the process
// spinning, after the logger's line went in the middle of a reply, and one that ended with "Error without details."
// when the line went before the first record came. Wherever the archive's reply is cut, the dialog tells the tries
// and ends by itself with a box that names the logger that stopped answering, or within 2 s of Abort; no thread spins
// meanwhile; what was stored is whole records, counted in the box (or said to be none), with the advice to download
// the period again; and the next download completes the period without doubling anything.
TEST_F(DownloadLineCutTest, AnArchiveReplyCutAnywhereEndsTheStep)
{
    const struct {
        const char* name;
        Cut cut;
        bool abort;
    } cases[] = {
        {"the structure's reply", {kRecordsByTime, 2, 0, 4}, false},
        {"inside the first records' header", {kRecordsByTime, 1, 0, 10}, false},
        {"inside the first records' header, Abort", {kRecordsByTime, 1, 0, 10}, true},
        {"inside the second packet of the third records' reply", {kRecordsByTime, 1, 2, 1200}, false},
        {"inside the second packet of the third records' reply, Abort", {kRecordsByTime, 1, 2, 1200}, true},
        {"inside the first packet of the second records' reply, Abort", {kRecordsByTime, 1, 1, 300}, true},
    };
    const CTime start = FirstRecordTime(*m_device);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Six hours (three requests of records) of its own for every case, an hour apart, so that no record of one
        // case's period is stored by the case before.
        const CTime from = start + static_cast<CTime>(i) * 7 * 3600;
        const CTime to = from + 6 * 3600;
        if (i > 0)
            Replug(true);
        const std::size_t events = EventRows(Database(), *m_device);

        const Watched watched = DownloadWithCut(c.cut, from, to, c.abort);
        ASSERT_TRUE(watched.cutAt.has_value());
        ExpectNoSpin(watched);
        ASSERT_EQ(1u, watched.boxes.size());
        const TimedBoxes::Box& box = watched.boxes[0];
        const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
        EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
        if (c.abort) {
            ASSERT_TRUE(watched.abortAt.has_value());
            EXPECT_LE(box.at - *watched.abortAt, std::chrono::seconds(2));
            // Abort is pressed as the line goes: the logger is named when the read saw its request unanswered first.
            const QString interrupted = QStringLiteral("Downloading archive interrupted.");
            EXPECT_TRUE(box.text == interrupted + StoredSummary(times)
                        || box.text == interrupted + QStringLiteral("\nThe data logger #0001 does not answer.")
                                           + StoredSummary(times))
                << box.text.toStdString();
        } else {
            const QString reason = times.empty()
                                       ? QStringLiteral("The data logger #0001 does not answer.")
                                       : QStringLiteral("The data logger #0001 stopped answering; the archive was "
                                                        "read only in part.");
            EXPECT_EQ(QStringLiteral("Error while downloading archive: ") + reason + StoredSummary(times), box.text);
            // The tries were told, each in its turn.
            EXPECT_NE(std::find(watched.statuses.begin(), watched.statuses.end(),
                                kNoAnswer + QStringLiteral(" Trying again: attempt 2 of 3...")),
                      watched.statuses.end());
            EXPECT_NE(std::find(watched.statuses.begin(), watched.statuses.end(),
                                kNoAnswer + QStringLiteral(" Trying again: attempt 3 of 3...")),
                      watched.statuses.end());
        }
        EXPECT_EQ(events, EventRows(Database(), *m_device));
        for (const std::wstring& line : LogLines())
            EXPECT_EQ(std::wstring::npos, line.find(L"was restored")) << line;

        ExpectTheNextDownloadCompletes(from, to);
    }
}

// The identification of the dialog's identity check and the settings read that comes before the dialog: a line cut
// inside their replies ends them by themselves with their failure box, and nothing spins.
TEST_F(DownloadLineCutTest, AnIdentificationOrSettingsReplyCutEndsTheExchange)
{
    const CTime to = m_device->GetProfile()->Header.LoggingStartTime + 3600;
    {
        SCOPED_TRACE("the identification's reply");
        const Watched watched = DownloadWithCut({kIdentify, std::nullopt, 0, 12}, to - 3600, to, false);
        ExpectNoSpin(watched);
        ASSERT_EQ(1u, watched.boxes.size());
        EXPECT_TRUE(watched.boxes[0].text.startsWith(QStringLiteral("Execution of the task '")));
        EXPECT_TRUE(watched.boxes[0].text.endsWith(QStringLiteral("Error while reading the serial number: No response.")))
            << watched.boxes[0].text.toStdString();
        EXPECT_EQ(0u, ArchiveTotal(Database(), *m_device, 0, to));
    }
    Replug(true);
    {
        SCOPED_TRACE("the identity block's reply");
        // Inside the block's data: the reply has 27 bytes.
        const Watched watched = DownloadWithCut({kReadEeprom, std::nullopt, 0, 12}, to - 3600, to, false);
        ExpectNoSpin(watched);
        ASSERT_EQ(1u, watched.boxes.size());
        EXPECT_TRUE(watched.boxes[0].text.endsWith(QStringLiteral("Error while reading the serial number: No response.")))
            << watched.boxes[0].text.toStdString();
    }
    Replug(true);
    {
        SCOPED_TRACE("the settings image's reply");
        bool read = true;
        // The third reply of the read: the identification and the marker came whole.
        const Watched watched = RunWithCut({std::nullopt, std::nullopt, 2, 40}, nullptr, false, [&] {
            read = CDeviceExchangeService().ReadSettings(*m_device);
        });
        EXPECT_FALSE(read);
        ExpectNoSpin(watched);
        ASSERT_EQ(1u, watched.boxes.size());
        EXPECT_TRUE(watched.boxes[0].text.startsWith(QStringLiteral("Execution of the task '")));
        EXPECT_TRUE(watched.boxes[0].text.contains(QStringLiteral("No response")))
            << watched.boxes[0].text.toStdString();
    }
    ExpectTheNextDownloadCompletes(to - 3600, to);
}

// The event log's marker and one of its chunks: the read ends by itself at the cut with its failure box, also when
// Abort is pressed then; the archive read before stays stored, no event is.
TEST_F(DownloadLineCutTest, AnEventLogReplyCutEndsTheStep)
{
    const struct {
        const char* name;
        // The identity block's read comes first.
        Cut cut;
        bool abort;
        const char* reason;
    } cases[] = {
        {"the marker's reply", {kReadEeprom, std::nullopt, 1, 6}, false,
         "Error while downloading the marker of the event log: The data logger #0001 does not answer"},
        {"a chunk's reply, Abort", {kReadEeprom, std::nullopt, 2, 100}, true,
         "Error while downloading the event log: The data logger #0001 does not answer"},
    };
    const CTime start = m_device->GetProfile()->Header.LoggingStartTime;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // An hour apart: no record of one case's period is stored by the case before.
        const CTime from = start + static_cast<CTime>(i) * 2 * 3600;
        const CTime to = from + 3600;
        if (i > 0)
            Replug(true);
        const std::size_t events = EventRows(Database(), *m_device);

        const Watched watched = DownloadWithCut(c.cut, from, to, c.abort);
        ExpectNoSpin(watched);
        ASSERT_EQ(1u, watched.boxes.size());
        const TimedBoxes::Box& box = watched.boxes[0];
        // Abort was pressed as the line went, in the case that asks for it only.
        ASSERT_EQ(c.abort, watched.abortAt.has_value());
        if (c.abort) {
            EXPECT_LE(box.at - *watched.abortAt, std::chrono::seconds(2));
        }
        // The read fails at the cut itself, before or as Abort comes; the archive step before stored the period.
        EXPECT_TRUE(box.text == QStringLiteral("Error while downloading device event log: %1.\nThe archive of the "
                                               "period is stored in the database, its event log is not; downloading "
                                               "the same period again completes the download.")
                                    .arg(c.reason)
                    || (c.abort && box.text == QStringLiteral("Downloading device event log interrupted.")))
            << box.text.toStdString();
        const std::vector<CTime> times = StoredRecordTimes(Database(), *m_device, from - 1, to);
        EXPECT_GT(times.size(), 50u);
        EXPECT_EQ(4 * times.size(), ArchiveTotal(Database(), *m_device, from - 1, to));
        EXPECT_EQ(events, EventRows(Database(), *m_device));

        ExpectTheNextDownloadCompletes(from, to);
    }
}

// Reproduces the Ukrainian box "Помилка під час зчитування архіву: Архів прочитано лише частково." that named neither
// the logger, nor what was stored, nor what to do, after a logger was lost past records an earlier download had
// stored. In every language the box names the logger, says that nothing new was stored and that downloading the
// period again completes it; nothing is stored twice.
TEST_F(DownloadLineCutTest, ALoggerLostAfterRecordsStoredBeforeIsNamedInEveryLanguage)
{
    const struct {
        const char* file;
        const char* box;
    } languages[] = {
        {nullptr,
         "Error while downloading archive: The data logger #0001 stopped answering; the archive was read only in "
         "part.\nNo new records were stored in the database; downloading the same period again completes the "
         "download."},
        {"KelvaroUKR.lng",
         "Помилка під час зчитування архіву: Реєстратор даних №0001 перестав відповідати; архів прочитано лише "
         "частково.\nНових записів у базі даних не збережено; повторне зчитування того самого періоду завершить "
         "зчитування."},
        {"KelvaroRUS.lng",
         "Ошибка при считывании архива: Регистратор №0001 перестал отвечать; архив считан только частично.\nНовых "
         "записей в базе данных не сохранено; повторное считывание того же периода завершит считывание."},
    };
    const CTime from = m_device->GetProfile()->Header.LoggingStartTime;
    const CTime to = from + 6 * 3600;
    // An earlier download stored the whole period.
    ExpectTheNextDownloadCompletes(from, to);
    const std::size_t total = ArchiveTotal(Database(), *m_device, from - 1, to);
    const std::size_t events = EventRows(Database(), *m_device);
    for (const auto& language : languages) {
        SCOPED_TRACE(LanguageName(language.file));
        const ScopedLanguage texts(language.file);
        ASSERT_TRUE(texts.Loaded());
        Replug(true);
        // Inside the third request of records: the two before came whole.
        const Watched watched = DownloadWithCut({kRecordsByTime, 1, 2, 1200}, from, to, false);
        ExpectNoSpin(watched);
        ASSERT_EQ(1u, watched.boxes.size());
        EXPECT_EQ(language.box, watched.boxes[0].text.toStdString());
        EXPECT_EQ(total, ArchiveTotal(Database(), *m_device, from - 1, to));
        EXPECT_EQ(events, EventRows(Database(), *m_device));
    }
}
