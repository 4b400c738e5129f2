// Painting helpers of the report items, for a painter whose unit is 0.1 mm.
#include "reports/ReportPainting.h"

#include <QPainter>
#include <QPen>

QColor ColorOf(COLORREF color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                  static_cast<int>(color >> 16 & 0xFF));
}

void FrameRect(QPainter& painter, const QRectF& rect, double width)
{
    painter.save();
    QPen pen(Qt::black, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

QFont ArialOfSize(int size)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(size);
    return font;
}
