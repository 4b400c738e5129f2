// Painting helpers of the report items, for a painter whose unit is 0.1 mm.
#include "reports/ReportPainting.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPen>

namespace {

// Sets the pen unless the painter has it already: a printer writes every change of state into the page.
void UsePen(QPainter& painter, const QPen& pen)
{
    if (painter.pen() != pen)
        painter.setPen(pen);
}

}

QColor ColorOf(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                  static_cast<int>(color >> 16 & 0xFF));
}

void FrameRect(QPainter& painter, const QRectF& rect, double width)
{
    painter.save();
    FillAndFrame(painter, rect, QColor(), width);
    painter.restore();
}

void FillAndFrame(QPainter& painter, const QRectF& rect, const QColor& fill, double frameWidth)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (engine != nullptr && engine->type() == QPaintEngine::Raster) {
        // On an image, rectangles fill fast and a wide pen strokes slowly: the frame is four bars, which cover what
        // the mitred pen covers.
        if (fill.isValid())
            painter.fillRect(rect, fill);
        if (frameWidth > 0) {
            const double h = frameWidth / 2;
            const QRectF outer = rect.adjusted(-h, -h, h, h);
            painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), frameWidth), Qt::black);
            painter.fillRect(QRectF(outer.left(), outer.bottom() - frameWidth, outer.width(), frameWidth), Qt::black);
            painter.fillRect(QRectF(outer.left(), outer.top() + frameWidth, frameWidth, outer.height() - 2 * frameWidth),
                             Qt::black);
            painter.fillRect(QRectF(outer.right() - frameWidth, outer.top() + frameWidth, frameWidth,
                                    outer.height() - 2 * frameWidth),
                             Qt::black);
        }
        return;
    }
    // On a printer one rectangle both filled and stroked, with no change of state between items that look alike.
    QPen pen(Qt::NoPen);
    if (frameWidth > 0) {
        pen = QPen(Qt::black, frameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    UsePen(painter, pen);
    const QBrush brush = fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush);
    if (painter.brush() != brush)
        painter.setBrush(brush);
    painter.drawRect(rect);
}

QFont ArialOfSize(int size)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(size);
    return font;
}
