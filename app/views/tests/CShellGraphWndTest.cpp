// The program's graph window: its menus and boxes go through the shell's hooks.
#include "app/views/CShellGraphWnd.h"

#include "testing/appfixture/CApplicationFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ShellGraphWndTest : public CApplicationFixture
{
protected:
    void RightClick(QWidget& widget, QPoint at)
    {
        for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::RightButton)},
                                            std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
            QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::RightButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(&widget, &event);
        }
    }
};

}

TEST_F(ShellGraphWndTest, RightClickOnTheTimeAxisReachesTheMenuHook)
{
    CShellGraphWnd graph;
    graph.resize(800, 400);
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    const int channel = graph.addChannel(QStringLiteral("temperature"), true);
    for (CTime t = 1'700'000'000; t <= 1'700'001'200; t += 10)
        graph.addNextPoint(channel, static_cast<float>(t % 7), t);
    graph.setEndShowTime(1'700'001'200);
    // The graph lays out its axes when it paints.
    graph.repaint();

    // The time axis lies along the bottom; walk up from the edge until a click lands on it.
    Hooks().ExpectMenu(CQuorGraphWnd::kViewDateCommand);
    for (int y = graph.height() - 2; y > graph.height() - 80 && Hooks().Menus().empty(); y -= 4)
        RightClick(graph, QPoint(graph.width() / 2, y));

    ASSERT_EQ(1u, Hooks().Menus().size());
    EXPECT_EQ(QString::number(CQuorGraphWnd::kAxisXMenuId), Hooks().Menus()[0].number);
    EXPECT_EQ((QStringList{QStringLiteral("Only Time"), QStringLiteral("Only Date"), QStringLiteral("Date and Time"),
                           QStringLiteral("Date and Time (short)")}),
              Hooks().Menus()[0].texts);
}
