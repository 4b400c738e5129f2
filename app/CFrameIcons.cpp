/*
 * Draws the frame's 16-pixel icons at run time with QPainter instead of loading image files.
 * FrameStatusPixmap maps each status-bar state to a database or logger drawing, and
 * FrameCommandIcon maps the CMainFrame command and pane numbers to their toolbar and menu icons.
 * Every drawing starts from the same transparent blank, and most go through Glyph, which sets up
 * an antialiased painter and runs a drawing function on it. A number without a drawing gets a null
 * icon, so its action simply shows none.
 */
#include "app/CFrameIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Every icon is kSize by kSize, and all coordinates below are in that space. Half-pixel offsets
// such as 2.5 or 4.5 place 1-pixel pens on pixel centres, which keeps antialiased outlines one
// pixel wide instead of smearing them over two.
constexpr int kSize = 16;

QPixmap Blank()
{
    // A QPixmap made from a size starts with undefined contents, so the fill is what makes the
    // untouched corners see-through.
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A database cylinder, blue when connected, grey with a red bar when not.
QPixmap Database(bool connected)
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline uses the body colour darkened to two-thirds of its brightness (darker(150)), so
    // it follows the connected and disconnected colours without its own pair.
    const QColor body = connected ? QColor(40, 110, 200) : QColor(140, 140, 140);
    painter.setPen(QPen(body.darker(150), 1));
    painter.setBrush(body);
    // The drawing order builds the cylinder: the side rectangle first, then the bottom ellipse,
    // then the lighter top ellipse. The top goes last so it covers the rectangle's upper edge like
    // a lid.
    painter.drawRect(QRectF(2.5, 4, 11, 9));
    painter.drawEllipse(QRectF(2.5, 10.5, 11, 4));
    painter.setBrush(body.lighter(140));
    painter.drawEllipse(QRectF(2.5, 2, 11, 4));
    if (!connected) {
        painter.setPen(QPen(QColor(210, 30, 30), 2.5));
        // A thick red diagonal from the bottom-left to the top-right corner crosses out the
        // disconnected database.
        painter.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return pixmap;
}

// A logger box; none, one, or two stacked.
QPixmap Loggers(int count)
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One box is a rounded outline with a pale inner window over its upper half. For the 9 by 10
    // box at (3.5, 3.5), adjusted(2, 2, -2, -5) gives a window from (5.5, 5.5) to (10.5, 8.5),
    // which is 5 by 3.
    auto box = [&painter](QRectF rect, bool active) {
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        painter.setBrush(active ? QColor(70, 160, 70) : QColor(200, 200, 200));
        painter.drawRoundedRect(rect, 2, 2);
        painter.setBrush(active ? QColor(230, 250, 230) : QColor(240, 240, 240));
        painter.drawRect(rect.adjusted(2, 2, -2, -rect.height() / 2));
    };
    // A count of 0 draws one grey box and 1 draws one green box. Any other count, including a
    // negative one, draws the two-box stack.
    if (count == 0) {
        box(QRectF(3.5, 3.5, 9, 10), false);
    } else if (count == 1) {
        box(QRectF(3.5, 3.5, 9, 10), true);
    } else {
        // The back box is drawn first, so the front box, offset 5 right and 4 down, overlaps it.
        box(QRectF(1.5, 1.5, 8, 9), true);
        box(QRectF(6.5, 5.5, 8, 9), true);
    }
    return pixmap;
}

// Shared set-up for the command glyphs: a transparent blank and an antialiased painter, then the
// given function paints on it.
QPixmap Glyph(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

// Fills only, with no pen: a 6-pixel round head above a rounded torso. Login and logout tint it
// differently.
void Person(QPainter& painter, QColor colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(5, 1.5, 6, 6));
    painter.drawRoundedRect(QRectF(3, 8.5, 10, 6.5), 3, 3);
}

// Three bars stand on the line y = 15, so each top is 15 minus its height. For example, bar 1
// starts at x = 2 + 4.5 = 6.5 and is 12 high, so its top is at y = 3.
void Bars(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(40, 110, 200), QColor(220, 120, 30), QColor(70, 160, 70)};
    const int heights[] = {8, 12, 5};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(colours[i]);
        painter.drawRect(QRectF(2 + i * 4.5, 15 - heights[i], 3.5, heights[i]));
    }
}

}

QPixmap FrameStatusPixmap(FrameStatusIcon icon)
{
    switch (icon) {
    case FrameStatusIcon::Disconnected:
        return Database(false);
    case FrameStatusIcon::Connected:
        return Database(true);
    case FrameStatusIcon::NoLogger:
        return Loggers(0);
    case FrameStatusIcon::OneLogger:
        return Loggers(1);
    case FrameStatusIcon::SeveralLoggers:
        return Loggers(2);
    }
    // Reached only by a value outside the enumerators, for example one cast from an int. It gives
    // a transparent icon rather than none.
    return Blank();
}

// The numbers match CMainFrame's kCommand constants and its pane numbers. Commands without a glyph
// here, such as print preview or exit, fall to the default branch.
QIcon FrameCommandIcon(int number)
{
    switch (number) {
    case 57607: // print
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(150, 150, 150));
            p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(QRectF(4.5, 10.5, 7, 4));
        }));
    case 32773: // login
        return QIcon(Glyph([](QPainter& p) { Person(p, QColor(40, 140, 60)); }));
    case 32774: // logout
        return QIcon(Glyph([](QPainter& p) {
            Person(p, QColor(130, 130, 130));
            p.setPen(QPen(QColor(210, 30, 30), 2));
            p.drawLine(QPointF(9, 9), QPointF(15, 15));
            p.drawLine(QPointF(15, 9), QPointF(9, 15));
        }));
    case 32779: // search
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(50, 50, 50), 2));
            p.setBrush(QColor(200, 225, 255, 180));
            p.drawEllipse(QRectF(2, 2, 8, 8));
            p.drawLine(QPointF(9, 9), QPointF(14.5, 14.5));
        }));
    case 32788: // download
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 110, 200));
            p.drawRect(QRectF(6, 1, 4, 7));
            p.drawPolygon(QPolygonF({QPointF(2, 7), QPointF(14, 7), QPointF(8, 13)}));
            p.setBrush(QColor(90, 90, 90));
            p.drawRect(QRectF(2, 13.5, 12, 2));
        }));
    case 32789: // graph
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(90, 90, 90), 1));
            p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
            p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
            p.setPen(QPen(QColor(210, 50, 40), 1.5));
            p.drawPolyline(QPolygonF({QPointF(2, 12), QPointF(6, 6), QPointF(9, 9), QPointF(14, 3)}));
        }));
    case 32790: // table
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(70, 70, 70), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            for (double y : {5.5, 8.5, 11.0})
                p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
            p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
        }));
    case 32791: // device log
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(70, 70, 70), 1));
            p.setBrush(QColor(255, 250, 220));
            p.drawRect(QRectF(2.5, 1.5, 11, 13));
            p.setPen(QPen(QColor(40, 110, 200), 1));
            for (double y : {4.5, 7.5, 10.5})
                p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        }));
    case 32794: // report
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(70, 70, 70), 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2.5, 1.5, 11, 13));
            Bars(p);
        }));
    case 57664: // about
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 110, 200));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(7, 3, 2.2, 2.2));
            p.drawRect(QRectF(7, 6.5, 2.2, 6.5));
        }));
    // The serial-number pane and a connected logger share the single green box of
    // FrameStatusIcon::OneLogger.
    case 133: // serial-number pane
        return QIcon(Loggers(1));
    case 348: // logger not connected
        return QIcon(Loggers(0));
    case 351: // connected logger
        return QIcon(Loggers(1));
    // "No label" is the same tag outline as the label icon below, dashed and grey, with no hole.
    case 347: // no label
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
            p.setBrush(QColor(235, 235, 235));
            p.drawPolygon(QPolygonF({QPointF(1.5, 5), QPointF(6, 1.5), QPointF(14.5, 1.5), QPointF(14.5, 14.5),
                                     QPointF(6, 14.5), QPointF(1.5, 11)}));
        }));
    // Both numbers share one glyph: a yellow tag with a white hole.
    case 346: // label
    case 134: // label pane
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(140, 100, 20), 1));
            p.setBrush(QColor(250, 210, 90));
            p.drawPolygon(QPolygonF({QPointF(1.5, 5), QPointF(6, 1.5), QPointF(14.5, 1.5), QPointF(14.5, 14.5),
                                     QPointF(6, 14.5), QPointF(1.5, 11)}));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(4, 6.5, 3, 3));
        }));
    case 149: // output pane
        return QIcon(Glyph([](QPainter& p) {
            p.setPen(QPen(QColor(70, 70, 70), 1));
            p.setBrush(QColor(30, 30, 30));
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setPen(QPen(QColor(120, 230, 120), 1));
            p.drawLine(QPointF(3.5, 6), QPointF(10, 6));
            p.drawLine(QPointF(3.5, 9), QPointF(8, 9));
        }));
    default:
        // An empty QIcon is null, so the action or pane shows no icon.
        return {};
    }
}
