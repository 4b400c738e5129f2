// The main window on a real display while the window's thread waits on the database: a menu chosen or a box answered
// just before is gone from the screen during the wait. On the X11 platform of a virtual display with no window
// manager and no compositor, where what a window does not paint stays on the screen; the test reads the screen from
// the X server inside the wait, as a user sees it.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/frame/CMainFrame.h"
#include "database/CdbLoggers.h"
#include "foundation/CLogger.h"
#include "testing/screenshot/SaveScreenshot.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// The test's own connection to the X server, to read the screen.
class CScreen
{
public:
    CScreen() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection) != 0)
            throw std::runtime_error("no connection to the X display");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~CScreen() { xcb_disconnect(m_connection); }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    // What the screen shows in `area` (global coordinates); null when the server gives no picture.
    QImage Shown(const QRect& area)
    {
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                              static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                                              static_cast<std::uint16_t>(area.width()),
                                              static_cast<std::uint16_t>(area.height()), ~0u),
                                nullptr),
            &std::free);
        // The virtual display's 24-bit depth has 32 bits a pixel.
        if (!reply || reply->depth != 24
            || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
            return {};
        return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                      QImage::Format_RGB32)
            .copy();
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

// The share of the pixels that two pictures of one size have alike; 0 for pictures of different sizes.
double Alike(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 0;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 alike = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            alike += (l[x] & 0xffffff) == (r[x] & 0xffffff) ? 1 : 0;
    }
    return static_cast<double>(alike) / (static_cast<double>(left.width()) * left.height());
}

// What `window` paints in `area` (global coordinates), drawn anew.
QImage Painted(QWidget& window, const QRect& area)
{
    return window.grab(QRect(window.mapFromGlobal(area.topLeft()), area.size())).toImage();
}

// Until the screen shows in `area` what `expected` is (nearly every pixel alike), or 30 s passed; what it showed last.
// Takes no events of the program: the X server alone draws what the program sent it.
QImage WaitUntilShown(CScreen& screen, const QRect& area, const QImage& expected)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    QImage shown = screen.Shown(area);
    while (Alike(shown, expected) < 0.95 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        shown = screen.Shown(area);
    }
    return shown;
}

// Until the screen shows `window` drawn whole in `area`, taking the program's events meanwhile; true when it does.
bool WaitUntilDrawn(CScreen& screen, QWidget& window, const QRect& area)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        if (Alike(screen.Shown(area), Painted(window, area)) >= 0.95)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

void SaveShown(const QImage& image, const QString& name)
{
    const QString path = ArtifactPath(QStringLiteral("app/") + name + QStringLiteral(".png"));
    if (path.isEmpty() || !image.save(path))
        ADD_FAILURE() << "Cannot save the screenshot " << name.toStdString();
}

// A main frame that lets the test look at the screen as it shows the database connected.
class CWatchedFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;

    std::function<void()> onConnected;

    void ShowDatabaseConnected() override
    {
        if (onConnected)
            std::exchange(onConnected, {})();
        CMainFrame::ShowDatabaseConnected();
    }
};

class PaintBeforeWaitTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        m_frame = std::make_unique<CWatchedFrame>(App());
        m_frame->setGeometry(0, 0, 1000, 700);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        ASSERT_TRUE(WaitUntilDrawn(m_screen, *m_frame, m_frame->geometry())) << "the window was never drawn";
    }

    void TearDown() override
    {
        m_frame.reset();
        StopApplication();
    }

    CScreen m_screen;
    std::unique_ptr<CWatchedFrame> m_frame;
};

// Reproduces the User menu left painted over the toolbar while the logout chosen from it waited on the database: the
// window is painted before the wait, so its statement goes to the database with the menu gone from the screen.
TEST_F(PaintBeforeWaitTest, TheMenuOfACommandIsGoneFromTheScreenWhileTheCommandWaitsOnTheDatabase)
{
    ASSERT_TRUE(LogInAs(L"root"));
    QAction* logout = FindAction(*m_frame, CMainFrame::kCommandLogout);
    ASSERT_NE(nullptr, logout);
    QMenuBar& bar = *m_frame->menuBar();
    QAction* entry = nullptr;
    for (QAction* action : bar.actions()) {
        if (action->menu() != nullptr && action->menu()->actions().contains(logout))
            entry = action;
    }
    ASSERT_NE(nullptr, entry);
    QMenu& menu = *entry->menu();

    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(entry).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QRect area = menu.geometry();
    ASSERT_TRUE(WaitUntilDrawn(m_screen, menu, area)) << "the menu was never drawn";
    const QImage withMenu = m_screen.Shown(area);

    QImage windowThen;
    QImage shownThen;
    CLogger& statements = App().GetDatabase()->GetConnection().GetLogger();
    statements.SetMinLevel(0);
    statements.SetCallback([&](const std::wstring& line) {
        if (line.find(L"EVENTLOG") == std::wstring::npos || !shownThen.isNull())
            return;
        windowThen = Painted(*m_frame, area);
        shownThen = WaitUntilShown(m_screen, area, windowThen);
    });
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(logout).center());
    statements.SetCallback({});

    ASSERT_FALSE(shownThen.isNull()) << "the logout wrote no record";
    EXPECT_EQ(nullptr, App().GetCurrentUser());
    EXPECT_LT(Alike(withMenu, windowThen), 0.9) << "the window looks as the menu does there";
    EXPECT_GE(Alike(shownThen, windowThen), 0.95) << "the screen shows the menu during the wait";
    SaveShown(withMenu, QStringLiteral("menu-before-the-logout"));
    SaveShown(shownThen, QStringLiteral("menu-area-during-the-logout"));
}

// Reproduces a box left on the screen while the database-error reporter that followed it tried to reach the
// database: the box answered with its key is gone from the screen once the reporter waits.
TEST_F(PaintBeforeWaitTest, ABoxAnsweredBeforeTheReporterIsGoneFromTheScreenWhileItWaits)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kelvaro"),
                    QStringLiteral("The database operation failed.\nThe database does not answer."), QMessageBox::Ok,
                    m_frame.get());
    QRect area;
    QImage withBox;
    QTimer::singleShot(0, &box, [&] {
        area = box.geometry();
        if (QTest::qWaitForWindowExposed(&box) && WaitUntilDrawn(m_screen, box, area))
            withBox = m_screen.Shown(area);
        QTest::keyClick(&box, Qt::Key_Return);
    });
    box.exec();
    ASSERT_FALSE(withBox.isNull()) << "the box was never drawn";

    QImage windowThen;
    QImage shownThen;
    m_frame->onConnected = [&] {
        windowThen = Painted(*m_frame, area);
        shownThen = WaitUntilShown(m_screen, area, windowThen);
    };
    App().ReportDatabaseError(true);

    ASSERT_FALSE(shownThen.isNull()) << "the reporter did not attach anew";
    EXPECT_LT(Alike(withBox, windowThen), 0.9) << "the window looks as the box does there";
    EXPECT_GE(Alike(shownThen, windowThen), 0.95) << "the screen shows the box while the reporter waits";
    SaveShown(withBox, QStringLiteral("box-before-the-reporter"));
    SaveShown(shownThen, QStringLiteral("box-area-while-the-reporter-waits"));
}

}  // namespace
