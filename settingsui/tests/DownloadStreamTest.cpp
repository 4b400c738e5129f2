// The download dialog when a port's far end never goes quiet: the logger's line taken over by a foreign stream in the
// middle of the archive read (a GPS receiver plugged in, a noisy adapter), and the identity check on a port that
// carries nothing but such a stream.
#include "settingsui/CDialogLoggerReadArchive.h"

#include "app/shell/CShellHooks.h"
#include "devices/CDeviceProfile.h"
#include "settingsui/tests/CEmulatedLoggerFixture.h"
#include "settingsui/tests/DownloadDialogTestSupport.h"
#include "testing/linestream/CStreamingLine.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Dialog = CDialogLoggerReadArchive;
using Clock = std::chrono::steady_clock;

const QString kSucceeded = QStringLiteral("Data is downloaded successfully.");
constexpr std::uint8_t kRecordsByTime = 0x24;
// Far above the bounds the steps keep; only a hang reaches it. The line is then quieted so that the test ends.
constexpr auto kHang = std::chrono::seconds(90);

const CLineStream::Options kNmea{CLineStream::Content::Nmea, 960, false};

class DownloadStreamTest : public CEmulatedLoggerFixture
{
protected:
    static CEmulatedLoggers::Options StreamAfterCut()
    {
        CEmulatedLoggers::Options options;
        options.line.pace9600 = true;
        options.line.streamAfterCut = kNmea;
        return options;
    }

    DownloadStreamTest() : CEmulatedLoggerFixture(StreamAfterCut()) {}

    // Presses Download in a shown dialog for [from, to]. A watcher on the window's thread notes when `started` first
    // holds and then presses Abort when `abort` is set; once kHang has passed since, it calls `quiet`. Returns the
    // boxes shown and the moment `started` held.
    std::vector<TimedBoxes::Box> Download(CTime from, CTime to, const std::function<bool()>& started, bool abort,
                                          const std::function<void()>& quiet,
                                          std::optional<Clock::time_point>& startedAt)
    {
        Dialog dialog(m_device.get());
        dialog.show();
        SetDownloadPeriod(dialog, from, to);
        bool quieted = false;
        QTimer watch;
        watch.callOnTimeout([&] {
            if (!startedAt) {
                if (!started())
                    return;
                startedAt = Clock::now();
                auto* button = FindByNumber<QPushButton>(dialog, Dialog::kAbort);
                if (abort && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            if (!quieted && Clock::now() - *startedAt > kHang) {
                ADD_FAILURE() << "the download was still running " << kHang.count() << " s after the stream began";
                quieted = true;
                quiet();
            }
        });
        watch.start(5);
        TimedBoxes boxes;
        CShellHooks::Install(&boxes);
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, Dialog::kDownload), Qt::LeftButton);
        CShellHooks::Install(&Hooks());
        watch.stop();
        EXPECT_TRUE(FindByNumber<QPushButton>(dialog, Dialog::kDownload)->isEnabled());
        return boxes.boxes;
    }
};

}  // namespace

// Reproduces a download that never ended once the logger's line carried a foreign stream: the archive step ends by
// itself with a failure within its tries, never with success, and at once when Abort is pressed.
TEST_F(DownloadStreamTest, AStreamInTheMiddleOfTheArchiveEndsTheStep)
{
    const CTime start = m_device->GetProfile()->Header.LoggingStartTime;
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "Abort pressed as the stream begins" : "left to its tries");
        // The logger on a fresh paced line that streams after its cut, as the first one did.
        if (abort)
            Replug(StreamAfterCut().line);
        // Inside the first packet of the second records' reply.
        Emulator().CutLine({kRecordsByTime, 1, 1, 300});
        std::optional<Clock::time_point> streamAt;
        const std::vector<TimedBoxes::Box> boxes = Download(
            start, start + 6 * 3600, [this] { return Emulator().IsLineCut(); }, abort,
            [this, abort] { abort ? m_lines.back()->HangUp() : m_loggers.HangUpGeneral(); }, streamAt);
        ASSERT_TRUE(streamAt.has_value()) << "the line never carried the stream";
        ASSERT_FALSE(boxes.empty());
        for (const TimedBoxes::Box& box : boxes)
            EXPECT_NE(kSucceeded, box.text);
        const Clock::duration toBox = boxes.front().at - *streamAt;
        std::cout << (abort ? "with Abort" : "by its tries") << ": the step's box came "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(toBox).count()
                  << " ms after the stream began: " << boxes.front().text.toStdString() << "\n";
        // Several times the 2 s that Abort takes, so that only an Abort that goes unheard fails.
        if (abort) {
            EXPECT_LE(toBox, std::chrono::seconds(10));
        }
    }
}

// Reproduces an identity check that sent one request to a port carrying a GPS receiver's sentences and then waited as
// long as they came: it fails within its tries with the box a silent logger gets, and no download starts.
TEST_F(DownloadStreamTest, TheIdentityCheckOnAStreamingPortFailsAsOnASilentOne)
{
    CStreamingLine stream(kNmea);
    m_device->SetPortName(stream.SlavePathWide());
    std::optional<Clock::time_point> pressedAt;
    const std::vector<TimedBoxes::Box> boxes = Download(
        m_device->GetProfile()->Header.LoggingStartTime, m_device->GetProfile()->Header.LoggingStartTime + 3600,
        [] { return true; }, false, [&stream] { stream.Quiet(); }, pressedAt);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Execution of the task '"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("Error while reading the serial number: No response.")))
        << boxes[0].text.toStdString();
    EXPECT_GT(stream.ReceivedByteCount(), 0u);
}
