// The busy state on its own and during an exchange with a logger that answers late.
#include "app/shell/CBusyState.h"

#include "devices/CDeviceExchangeService.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/emulator/CEmuSettingsLogger.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// Adds nothing to the application fixture; each test gets the fixture's fresh application.
class BusyStateTest : public CApplicationFixture
{
};

// Counts paint events, so a test can tell that a repaint happened while a wait was serving events.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}

// Only the guard that entered the busy state leaves it, so BusyChanged fires once each way however
// deep the guards nest.
TEST_F(BusyStateTest, NestedGuardsLeaveTheBusyStateWithTheOutermost)
{
    std::vector<bool> changes;
    // The connection is kept because the busy state outlives the test while the lambda holds a
    // local vector; it is disconnected at the end.
    const auto connection = QObject::connect(&CBusyState::Instance(), &CBusyState::BusyChanged,
                                             [&](bool busy) { changes.push_back(busy); });
    {
        CBusyState::Guard outer;
        {
            CBusyState::Guard inner;
        }
        EXPECT_TRUE(CBusyState::Instance().IsBusy());
        ASSERT_NE(nullptr, QGuiApplication::overrideCursor());
        EXPECT_EQ(Qt::WaitCursor, QGuiApplication::overrideCursor()->shape());
    }
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    // Exactly one true and one false: neither the inner guard's start nor its end signalled a
    // change.
    EXPECT_EQ((std::vector<bool>{true, false}), changes);
    QObject::disconnect(connection);
}

TEST_F(BusyStateTest, ChangingActionStaysDisabledUntilTheWaitEnds)
{
    QAction action;
    CBusyState::Instance().MarkChanging(&action);
    {
        CBusyState::Guard busy;
        EXPECT_FALSE(action.isEnabled());
        // An update handler enabling it meanwhile only says what it wants afterwards.
        action.setEnabled(true);
        // The action stays disabled while busy; the enabling is only remembered and applied when
        // the wait ends.
        EXPECT_FALSE(action.isEnabled());
        action.trigger();
        // RefuseChange answers true while busy and logs one warning; the same call after the wait
        // answers false without logging, so the log holds one line.
        EXPECT_TRUE(CBusyState::Instance().RefuseChange(QStringLiteral("Read settings")));
    }
    EXPECT_TRUE(action.isEnabled());
    EXPECT_FALSE(CBusyState::Instance().RefuseChange(QStringLiteral("Read settings")));
    EXPECT_EQ(1u, CountLog(L"WARNING: Command 'Read settings' refused: an operation is in progress"));

    // An action that was disabled before the wait keeps that state after it: the guard restores
    // what was wanted and does not force the action on.
    action.setEnabled(false);
    {
        CBusyState::Guard busy;
    }
    EXPECT_FALSE(action.isEnabled()) << "a disabled action stays disabled";
}

TEST_F(BusyStateTest, InputDuringAnExchangeWaitIsDroppedExceptWhereAllowed)
{
    using namespace exchange_test;
    using namespace settings_test;
    // The emulated logger's address on the line, used both to add the device and to make the
    // device that talks to it.
    constexpr std::uint8_t kAddress = 7;

    // A logger whose restore command answers only once the test lets it, within the command's time-out.
    EmulatedLine line;
    SettingsImage built = BuildImage(1, 1, 3);
    auto logger = std::make_unique<CEmuSettingsLogger>(kAddress, Identity("EMULOGGER", "1.00", 1), 0, 0x0400, 0x10,
                                                       built.bytes);
    std::promise<void> answer;
    // The restore command's answer waits until the promise is set, but for 4 s at most, so a run
    // that never sets it ends instead of hanging.
    logger->SetCommandHold(CEmuSettingsLogger::kRestoreCommand,
                           [answered = answer.get_future().share()] { answered.wait_for(std::chrono::seconds(4)); });
    line.emulator.AddDevice(std::move(logger));
    auto device = MakeDevice(line.Path(), kAddress);
    device->SetSerialNumber(L"SN-5");
    CDeviceExchangeService service;
    // The device's settings are read before the window exists, so the busy-state recording below
    // sees only the restore.
    ASSERT_TRUE(service.ReadSettings(*device));

    QMainWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* ordinary = new QPushButton(QStringLiteral("Ordinary"), central);
    auto* abort = new QPushButton(QStringLiteral("Abort"), central);
    // The layout reparents this widget to central, so the window owns it.
    auto* painted = new PaintCounter;
    painted->setMinimumSize(50, 50);
    layout->addWidget(ordinary);
    layout->addWidget(abort);
    layout->addWidget(painted);
    window.setCentralWidget(central);
    auto* shortcut = new QAction(&window);
    shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    window.addAction(shortcut);
    auto* changing = new QAction(&window);
    // The marked action must follow the busy state, while the abort button is the one widget whose
    // input still passes during the wait.
    CBusyState::Instance().MarkChanging(changing);
    CBusyState::SetAllowed(abort);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int ordinaryClicks = 0;
    int abortClicks = 0;
    int shortcutHits = 0;
    QObject::connect(ordinary, &QPushButton::clicked, [&] { ++ordinaryClicks; });
    QObject::connect(abort, &QPushButton::clicked, [&] { ++abortClicks; });
    QObject::connect(shortcut, &QAction::triggered, [&] { ++shortcutHits; });
    // The shortcut works outside the wait.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    // The shortcut fired once before the wait, so a count still at 1 afterwards shows that the
    // press made during the wait was dropped.
    ASSERT_EQ(1, shortcutHits);

    // The state at each change of the busy state: the marked action and the cursor follow it exactly.
    struct Change {
        // Each Change records the action's state and the cursor at the moment BusyChanged fired.
        bool busy;
        bool actionEnabled;
        bool waitCursor;
        bool operator==(const Change&) const = default;
    };
    std::vector<Change> changes;
    const auto waitCursor = [] {
        return QGuiApplication::overrideCursor() != nullptr
               && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    // The window is the receiver context, so the connection ends when the window is destroyed and
    // cannot reach the captured locals later.
    QObject::connect(&CBusyState::Instance(), &CBusyState::BusyChanged, &window,
                     [&](bool busy) { changes.push_back({busy, changing->isEnabled(), waitCursor()}); });
    ASSERT_TRUE(changing->isEnabled());
    ASSERT_FALSE(waitCursor());

    bool enabledDuring = true;
    bool waitCursorDuring = false;
    bool closedDuring = true;
    int paintsBefore = 0;
    int boxAnswer = -1;
    // The logger answers once the window has repainted and a timer has ticked three times, all during the wait.
    int ticks = 0;
    // The ticker sets the promise only after three ticks and a repaint newer than paintsBefore; if
    // the wait served no timers or paint events, the hold would run out its 4 s instead.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks >= 3 && painted->paints > paintsBefore) {
            ticker.stop();
            answer.set_value();
        }
    });
    // The user's input comes as soon as the wait serves events.
    const auto inputDuringWait = [&] {
        // This lambda is queued with a zero single-shot from BusyChanged(true), so it runs inside
        // the wait's own event processing, while the restore is still blocked.
        enabledDuring = changing->isEnabled();
        waitCursorDuring = waitCursor();
        // close() returns whether the window accepted closing, so false means the waiting window
        // refused it.
        closedDuring = window.close();
        QTest::mouseClick(ordinary, Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(ordinary, Qt::Key_Space);
        QTest::mouseClick(abort, Qt::LeftButton);
        // The paint count is taken after the input and before update() asks for a repaint, so any
        // later paint proves repainting during the wait.
        paintsBefore = painted->paints;
        painted->update();
        // A box opened during the wait takes its click.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Kelvaro"), QStringLiteral("Go on?"),
                        QMessageBox::Yes | QMessageBox::No, &window);
        // The click is queued with the box as context, so it runs once exec() is serving events
        // and closes the box with Yes.
        QTimer::singleShot(0, &box, [&box] { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); });
        boxAnswer = box.exec();
        ticker.start(20);
    };
    QObject::connect(&CBusyState::Instance(), &CBusyState::BusyChanged, &window, [&](bool busy) {
        // Only the change into the busy state queues the input; the change back does nothing here.
        if (busy)
            QTimer::singleShot(0, &window, inputDuringWait);
    });
    Hooks().ExpectBox(QStringLiteral("Task 'Restore default settings' completed successfully."),
                      QMessageBox::Information);

    // RestoreDefaults blocks in the wait until the ticker sets the promise, and only then returns.
    EXPECT_TRUE(service.RestoreDefaults(*device));
    // The paint count is read before processEvents, so it shows only repaints that happened during
    // the wait, not after it.
    const int paintsAfterWait = painted->paints;
    // Pending events are flushed, so input that had merely been postponed would now show up in the
    // click counts below.
    QCoreApplication::processEvents();

    EXPECT_EQ(0, ordinaryClicks);
    EXPECT_EQ(1, shortcutHits) << "the shortcut pressed during the wait never fires";
    EXPECT_EQ(1, abortClicks);
    EXPECT_EQ(QMessageBox::Yes, boxAnswer);
    EXPECT_FALSE(enabledDuring);
    EXPECT_FALSE(closedDuring) << "a window waiting for work cannot be closed";
    EXPECT_TRUE(window.isVisible());
    // Exactly two changes: entering the busy state with the action disabled and the wait cursor
    // on, then leaving it with both back.
    EXPECT_EQ((std::vector<Change>{{true, false, true}, {false, true, false}}), changes);
    EXPECT_TRUE(changing->isEnabled());
    EXPECT_TRUE(waitCursorDuring);
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    EXPECT_GT(paintsAfterWait, paintsBefore) << "repaints go on during the wait";
    EXPECT_GE(ticks, 3) << "timers go on during the wait";
    EXPECT_FALSE(CBusyState::Instance().IsBusy());
}
