// Drawing of the graph window, on the screen and into a caller's painter.
#include "graphlib/CQuorGraphWnd.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>
#include <cmath>

namespace {

const QString kNotEnoughSpaceText = QStringLiteral("Размер окна не позволяет отобразить график");

QFont ArialFont(double pointSize, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(std::max(pointSize, 0.1));
    font.setBold(bold);
    return font;
}

// Text whose right end is at `origin`, turned to read upwards when `upright`.
void DrawFarText(QPainter& painter, QPointF origin, const QString& text, bool upright)
{
    painter.save();
    painter.translate(origin);
    if (upright)
        painter.rotate(-90);
    constexpr qreal kRoom = 10000;
    painter.drawText(QRectF(-kRoom, 0, kRoom, kRoom), Qt::AlignRight | Qt::AlignTop, text);
    painter.restore();
}

// A run of neighbouring points, one value scale.
struct CurveScale
{
    double width;
    double height;
    double pixelsPerSecond;
    CTime end;
    double bottom;
    double min;
    double valuePerPixel;

    double X(CTime time) const { return width - static_cast<double>(end - time) * pixelsPerSecond; }
    double Y(float value) const { return bottom - (static_cast<double>(value) - min) / valuePerPixel; }
};

}

void CQuorGraphWnd::paintEvent(QPaintEvent* event)
{
    // Straight onto the window's backing store, which is off-screen already and has the screen's device pixel
    // ratio: lines and text come out sharp on a scaled screen.
    m_resolutionX = static_cast<float>(logicalDpiX());
    m_resolutionY = static_cast<float>(logicalDpiY());
    QPainter window(this);
    m_currentGraphics = &window;
    if (m_relayoutPending) {
        recalcAxes();
        recalcGraph();
    }
    paintComposed(window, event->region(), false);
    m_currentGraphics = nullptr;

    // Focus frames and the zoom rectangle over the picture.
    QPen frame(Qt::black, 1, Qt::DotLine);
    window.setPen(frame);
    window.setBrush(Qt::NoBrush);
    if (const TG_Axis* axis = findAxis(m_pressedAxis); axis != nullptr && event->region().intersects(m_axesYRect))
        window.drawRect(axis->rect.adjusted(0, 0, -1, -1));
    if (m_axisXPressed == 0 && event->region().intersects(m_axisXRect))
        window.drawRect(m_axisXRect.adjusted(0, 0, -1, -1));
    if ((m_mode & kDragCursor) != 0)
        window.drawRect(m_cursorRect.adjusted(0, 0, -1, -1));
    if (m_zoomRectShown) {
        window.setPen(QPen(Qt::black, 1));
        window.drawRect(m_zoomRect.normalized());
    }
}

void CQuorGraphWnd::paintComposed(QPainter& painter, const QRegion& region, bool forPrint)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!(m_headFits && m_legendFits && m_axesYFits && m_axisXFits && m_graphFits)) {
        drawNotEnoughSpace(painter);
        return;
    }
    painter.fillRect(m_clientRectF, QColor::fromRgba(m_bgColor));
    if (forPrint) {
        if (m_titleShow)
            drawHead(painter);
        drawAxesY(painter);
        drawAxisX(painter);
        drawLegend(painter);
        drawGraph(painter);
        return;
    }
    if (region.intersects(m_headRect))
        drawHead(painter);
    if (region.intersects(m_axesYRect.adjusted(0, 0, 1, 1)))
        drawAxesY(painter);
    if (region.intersects(m_axisXRect.adjusted(0, 0, 1, 1)))
        drawAxisX(painter);
    if (region.intersects(m_legendRect))
        drawLegend(painter);
    if (region.intersects(m_graphRect))
        drawGraph(painter);
    if (m_cursorShown && (region.intersects(m_graphRect) || region.intersects(m_axisXRect)))
        drawCursor(painter);
}

void CQuorGraphWnd::drawNotEnoughSpace(QPainter& painter)
{
    painter.fillRect(m_clientRectF, QColor(0xFF, 0xFF, 0xFF));
    painter.setFont(ArialFont(3048.0 / m_resolutionY, true));
    painter.setPen(QColor(0xFF, 0x00, 0x00));
    painter.drawText(m_clientRectF, Qt::AlignCenter, kNotEnoughSpaceText);
}

void CQuorGraphWnd::drawHead(QPainter& painter)
{
    painter.setFont(m_titleFont);
    painter.setPen(QColor::fromRgba(m_titleColor));
    const QRectF area(m_headRectF.x(), m_headRectF.y() + m_titleIndentUp, m_headRectF.width(),
                      m_headRectF.height() - m_titleIndentUp - m_titleIndentDown);
    painter.drawText(area, Qt::AlignCenter, m_title);
}

void CQuorGraphWnd::drawLegend(QPainter& painter)
{
    QRectF frame(m_legendRectF.x() + m_legendIndentLeft, m_legendRectF.y() + m_legendIndentUp,
                 m_legendRectF.width() - m_legendIndentLeft - m_legendIndentRight,
                 m_legendRectF.height() - m_legendIndentUp - m_legendIndentDown);
    if (!m_legendTransparent)
        painter.fillRect(frame, QColor::fromRgba(m_legendBgColor));
    frame.setWidth(frame.width() - 1);
    frame.setHeight(frame.height() - 1);
    if (m_legendBorderShow) {
        painter.setPen(m_legendBorderPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
    }
    float y = static_cast<float>(frame.y()) + m_legendYSpaces;
    for (TG_Channel& channel : m_channels) {
        if (channel.axisId < 0)
            continue;
        float x = static_cast<float>(frame.x()) + m_legendXSpaces + 5;
        painter.fillRect(QRectF(x, y, m_legendSampleWidth, m_maxNameHeight), channel.brush);
        x += m_legendXSpaces + m_legendSampleWidth + 5;
        drawMarker(&painter, x + m_legendMarkerWidth / 2, y + m_maxNameHeight / 2, &channel);
        painter.setFont(m_legendFont);
        painter.setPen(QColor::fromRgba(m_legendColor));
        painter.drawText(QRectF(x + m_legendMarkerWidth + m_legendXSpaces, y, 10000, m_maxNameHeight),
                         Qt::AlignLeft | Qt::AlignTop, channel.name);
        y += m_maxNameHeight + m_legendYSpaces;
    }
}

void CQuorGraphWnd::drawArrowLine(QPainter& painter, QPointF from, QPointF to, const QPen& pen, float capHeight,
                                  float capWidth)
{
    painter.setPen(pen);
    painter.drawLine(from, to);
    const QPointF direction = to - from;
    const double length = std::hypot(direction.x(), direction.y());
    if (length <= 0)
        return;
    const QPointF unit = direction / length;
    const QPointF normal(-unit.y(), unit.x());
    const double scale = std::max(pen.widthF(), 1.0);
    const QPointF base = to - unit * (capHeight * scale);
    const QPointF half = normal * (capWidth * scale / 2);
    const QPolygonF arrow({to, base + half, base - half});
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawPolygon(arrow);
    painter.restore();
}

void CQuorGraphWnd::drawAxesY(QPainter& painter)
{
    for (const TG_Axis& axis : m_axes) {
        if (axis.activeChannels <= 0)
            continue;
        painter.setFont(axis.font);
        painter.setPen(axis.color);
        if (axis.nameShow) {
            const QPointF origin(axis.lineX - axis.nameHeight - axis.labelWidth - m_majorTickLength,
                                 (m_axesYTop + m_axesYBottom - axis.nameWidth) / 2);
            DrawFarText(painter, origin, axis.name, true);
        }
        for (const Tick& tick : valueTicks(axis)) {
            painter.setPen(axis.pen);
            const float length = tick.labelled ? m_majorTickLength : m_minorTickLength;
            painter.drawLine(QPointF(axis.lineX, tick.position), QPointF(axis.lineX - length, tick.position));
            if (tick.labelled) {
                painter.setPen(QColor::fromRgba(axis.color));
                DrawFarText(painter, QPointF(axis.lineX - m_majorTickLength, tick.position - axis.labelHeight / 2),
                            formatAxisValue(axis, tick.value), false);
            }
        }
        drawArrowLine(painter, QPointF(axis.lineX, m_axesYBottom), QPointF(axis.lineX, m_axesYTop), axis.arrowPen,
                      axis.arrowCapHeight, axis.arrowCapWidth);
    }
}

void CQuorGraphWnd::drawAxisX(QPainter& painter)
{
    updateTimeLabelPhase();
    painter.setFont(m_axisFont);
    const float tickTop = m_axisXTop + m_axesIndent + 1;
    for (const Tick& tick : timeTicks()) {
        const float length = tick.labelled ? m_majorTickLength : m_minorTickLength;
        painter.setPen(m_axisXPen);
        painter.drawLine(QPointF(tick.position, tickTop), QPointF(tick.position, tickTop + length));
        if (tick.labelled) {
            painter.setPen(QColor::fromRgba(m_axisXColor));
            const QPointF origin(std::round(tick.position) - m_timeLabelHeight / 2 + 1,
                                 m_axisXTop + m_axesIndent + m_majorTickLength + 1);
            DrawFarText(painter, origin, formatTime(tick.time), true);
        }
    }
    drawArrowLine(painter, QPointF(m_axisXLeft, m_axisXTop + m_axesIndent),
                  QPointF(m_axisXRight, m_axisXTop + m_axesIndent), m_axisXArrowPen, m_axisXArrowCapHeight,
                  m_axisXArrowCapWidth);
}

void CQuorGraphWnd::drawPoint(QPainter* painter, float x, float y, TG_Channel* channel)
{
    const double radius = channel->pen.widthF() / 2;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(channel->brush);
    painter->drawEllipse(QPointF(x, y), radius, radius);
    painter->restore();
}

void CQuorGraphWnd::drawMarker(QPainter* painter, float x, float y, TG_Channel* channel)
{
    const QRectF square(x - 3, y - 3, 6, 6);
    painter->save();
    painter->setPen(channel->markerPen);
    painter->setBrush(channel->markerBrush);
    switch (channel->markerType) {
    case 1:
        painter->drawEllipse(square);
        break;
    case 2:
        painter->drawRect(square);
        break;
    case 3:
        painter->drawPolygon(QPolygonF({QPointF(x, y - 5), QPointF(x + 5, y), QPointF(x, y + 5), QPointF(x - 5, y)}));
        break;
    case 4:
        painter->drawLine(QPointF(x - 3, y - 3), QPointF(x + 3, y + 3));
        painter->drawLine(QPointF(x - 3, y + 3), QPointF(x + 3, y - 3));
        break;
    default:
        break;
    }
    painter->restore();
}

void CQuorGraphWnd::drawChannelCurve(QPainter& painter, const TG_Channel& channel, const TG_Axis& axis, float width,
                                     float height)
{
    const CGraphPointList& points = channel.points;
    if (points.Empty() || !(axis.valuePerPixel > 0) || m_pixelsPerSecond <= 0)
        return;
    TG_Channel& drawn = const_cast<TG_Channel&>(channel);
    const CurveScale scale{width, height, m_pixelsPerSecond, m_endShowTime, height - m_graphIndent, axis.min,
                           axis.valuePerPixel};
    const std::size_t last = getRangeLastPoint(channel);
    const auto inWindow = [this](const TG_Point& point) {
        return !point.IsGap() && m_endShowTime - point.time <= m_showTimeInterval && point.time >= m_startShowTime;
    };
    const auto dot = [&](const TG_Point& point) {
        drawPoint(&painter, static_cast<float>(scale.X(point.time)), static_cast<float>(scale.Y(point.value)), &drawn);
    };

    if (inWindow(points.Front()))
        dot(points.Front());
    if (inWindow(points[last]))
        dot(points[last]);

    // The oldest entry drawn: the newest one before the window start (the line enters from the left).
    const std::size_t lowerBound = points.LowerBound(m_startShowTime);
    const std::size_t first = lowerBound > 0 ? lowerBound - 1 : 0;
    const std::size_t count = last - first + 1;
    const bool columns = m_curveDrawing == CurveDrawing::Columns
        || (m_curveDrawing == CurveDrawing::Automatic && static_cast<double>(count) > 2.0 * width);

    painter.setPen(channel.pen);
    painter.setBrush(Qt::NoBrush);
    QPolygonF run;
    // Long polylines are slow to stroke: they go out in short pieces that share their end points.
    const auto flush = [&] {
        constexpr qsizetype kPiece = 64;
        for (qsizetype from = 0; from + 1 < run.size(); from += kPiece - 1)
            painter.drawPolyline(run.constData() + from, static_cast<int>(std::min(kPiece, run.size() - from)));
        run.clear();
    };
    // Per pixel column: its first points, and its first, lowest, highest and last point. A column of many points
    // is drawn as the band those points sweep, widened by the pen: what its many steep segments cover. The band
    // reaches to the previous point, so the line into the column is part of it.
    constexpr int kKeptPerColumn = 4;
    const double halfPen = channel.pen.widthF() / 2;
    const QColor color = channel.pen.color();
    struct Column
    {
        long index = 0;
        int count = 0;
        std::array<TG_Point, kKeptPerColumn> kept;
        TG_Point first, lastPoint;
        float high = 0, low = 0;
    } column;
    bool havePrevious = false;
    QPointF previous;
    const auto toPixel = [&scale](const TG_Point& point) { return QPointF(scale.X(point.time), scale.Y(point.value)); };
    const auto closeColumn = [&] {
        if (column.count == 0)
            return;
        if (column.count <= kKeptPerColumn) {
            if (run.isEmpty() && havePrevious)
                run << previous;
            for (int k = 0; k < column.count; ++k)
                run << toPixel(column.kept[static_cast<std::size_t>(k)]);
        } else {
            flush();
            double high = scale.Y(column.high);
            double low = scale.Y(column.low);
            const double left = scale.X(column.first.time);
            if (havePrevious) {
                high = std::min(high, previous.y());
                low = std::max(low, previous.y());
            }
            // Pixels more than half covered, as anti-aliasing would draw them solid.
            const QRect band(QPoint(static_cast<int>(std::lround(left - halfPen)), static_cast<int>(std::lround(high - halfPen))),
                             QPoint(static_cast<int>(std::lround(scale.X(column.lastPoint.time) + halfPen)) - 1,
                                    static_cast<int>(std::lround(low + halfPen)) - 1));
            painter.fillRect(band, color);
        }
        previous = toPixel(column.lastPoint);
        havePrevious = true;
        column.count = 0;
    };

    CTime nextColumnTime = 0;
    auto it = points.Begin() + static_cast<std::ptrdiff_t>(first);
    for (std::size_t i = first; i <= last; ++i, ++it) {
        // A whole run of points inside the open column counts by its summary.
        float runMin = 0;
        float runMax = 0;
        constexpr std::size_t kRun = CGraphPointList::kRunLength;
        while (columns && column.count >= kKeptPerColumn && i + kRun <= last && points[i + kRun - 1].time < nextColumnTime
               && points.RunAt(i, runMin, runMax)) {
            column.high = std::max(column.high, runMax);
            column.low = std::min(column.low, runMin);
            column.lastPoint = points[i + kRun - 1];
            column.count += static_cast<int>(kRun);
            i += kRun;
            it += static_cast<std::ptrdiff_t>(kRun);
        }
        const TG_Point& entry = *it;
        if (entry.IsGap()) {
            closeColumn();
            flush();
            havePrevious = false;
            // A point with gap markers on both sides is a dot.
            if (i >= 2 && points[i - 2].IsGap() && inWindow(points[i - 1]))
                dot(points[i - 1]);
            continue;
        }
        if (!columns) {
            run << toPixel(entry);
            continue;
        }
        // Points before the next column's first second need no pixel arithmetic.
        bool newColumn = column.count == 0;
        long index = column.index;
        if (newColumn || entry.time >= nextColumnTime) {
            index = static_cast<long>(std::floor(scale.X(entry.time)));
            newColumn = newColumn || index != column.index;
        }
        if (newColumn) {
            closeColumn();
            column.index = index;
            nextColumnTime = static_cast<CTime>(std::ceil(static_cast<double>(m_endShowTime)
                                                          - (scale.width - static_cast<double>(index) - 1)
                                                              / scale.pixelsPerSecond));
            column.first = entry;
            column.high = column.low = entry.value;
        } else {
            // Larger values stand higher.
            column.high = std::max(column.high, entry.value);
            column.low = std::min(column.low, entry.value);
        }
        if (column.count < kKeptPerColumn)
            column.kept[static_cast<std::size_t>(column.count)] = entry;
        column.lastPoint = entry;
        ++column.count;
    }
    closeColumn();
    flush();

    if (channel.markerType != 0) {
        for (std::size_t i = last + 1; i-- > 0;) {
            const TG_Point& entry = points[i];
            if (entry.IsGap())
                continue;
            if (entry.time < m_startShowTime)
                break;
            if (entry.time <= m_endShowTime)
                drawMarker(&painter, static_cast<float>(scale.X(entry.time)), static_cast<float>(scale.Y(entry.value)),
                           &drawn);
        }
    }
}

void CQuorGraphWnd::drawGraph(QPainter& painter)
{
    // The curves in the plot's own coordinates, clipped to it: a line to a point outside leaves at the edge.
    painter.save();
    painter.setClipRect(QRectF(m_graphLeft, m_graphTop, m_graphWidth, m_graphHeight), Qt::IntersectClip);
    painter.translate(m_graphLeft, m_graphTop);
    painter.setRenderHint(QPainter::Antialiasing, true);
    {
        std::lock_guard lock(m_lock);
        for (const TG_Channel& channel : m_channels) {
            if (!channel.show || channel.axisId < 0 || channel.points.Empty())
                continue;
            const TG_Axis* axis = findAxis(channel.axisId);
            if (axis != nullptr)
                drawChannelCurve(painter, channel, *axis, m_graphWidth, m_graphHeight);
        }
    }
    painter.restore();
    if (m_borderShow) {
        painter.setPen(m_borderPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(m_graphLeft, m_graphTop, m_graphWidth - 1, m_graphHeight - 1));
    }
    drawGrid(painter);
}

void CQuorGraphWnd::drawGrid(QPainter& painter)
{
    // Dashes of four pixels with gaps of two, as one-pixel rectangles: far cheaper than a dashed pen.
    constexpr int kDash = 4;
    constexpr int kPeriod = 6;
    const QColor color = m_gridPen.color();
    const int left = static_cast<int>(std::lround(m_graphLeft));
    const int right = static_cast<int>(std::lround(m_graphRight - 1));
    const int top = static_cast<int>(std::lround(m_graphTop));
    const int bottom = static_cast<int>(std::lround(m_graphBottom - 1));
    if (m_gridYShow) {
        for (float y = m_graphBottom - m_graphIndent; y >= m_graphTop + m_graphIndent; y -= m_gridStepYPixel) {
            const int row = static_cast<int>(std::lround(y));
            for (int x = left; x <= right; x += kPeriod)
                painter.fillRect(QRect(x, row, std::min(kDash, right - x + 1), 1), color);
        }
    }
    if (m_gridXShow) {
        for (const Tick& tick : timeTicks()) {
            if (!tick.labelled)
                continue;
            const int column = static_cast<int>(std::lround(tick.position));
            for (int y = top; y <= bottom; y += kPeriod)
                painter.fillRect(QRect(column, y, 1, std::min(kDash, bottom - y + 1)), color);
        }
    }
}

CTime CQuorGraphWnd::cursorTime() const
{
    return m_pixelsPerSecond > 0
        ? m_endShowTime - std::lround((m_graphRight - 1 - static_cast<float>(m_cursorX)) / m_pixelsPerSecond)
        : m_endShowTime;
}

QFont CQuorGraphWnd::cursorTimeFont() const
{
    QFont bold = m_axisFont;
    bold.setBold(true);
    return bold;
}

QRectF CQuorGraphWnd::cursorTimeBox(const QString& text) const
{
    // As large as the time labels, and as large as this text in bold: it stands turned, so its width is the
    // box's height.
    const QSizeF bold = measureText(text, cursorTimeFont());
    const double across = std::max<double>(m_timeLabelHeight, std::ceil(bold.height()));
    const double along = std::max<double>(m_timeLabelWidth, std::ceil(bold.width()));
    return QRectF(m_cursorX - across / 2 - 2, m_axisXTop + m_axesIndent + 1, across + 4, along + 3);
}

void CQuorGraphWnd::drawCursor(QPainter& painter)
{
    painter.setPen(m_axisXPen);
    painter.drawLine(QPointF(m_cursorX, m_graphTop), QPointF(m_cursorX, m_graphBottom - 1));
    const CTime time = cursorTime();
    const QString timeText = formatTime(time);
    const QRectF box = cursorTimeBox(timeText);
    painter.setPen(m_axisXArrowPen);
    painter.setBrush(QColor::fromRgba(m_bgColor));
    painter.drawRect(box);
    painter.setFont(cursorTimeFont());
    painter.setPen(QColor::fromRgba(m_axisXColor));
    DrawFarText(painter, QPointF(box.x() + 3, box.y() + 1), timeText, true);

    std::lock_guard lock(m_lock);
    for (TG_Channel& channel : m_channels) {
        if (!channel.show || channel.axisId < 0 || channel.points.Empty() || !channel.cursorWnd)
            continue;
        channel.cursorWnd->ClearValue();
        const CGraphPointList& points = channel.points;
        const std::size_t last = getRangeLastPoint(channel);
        // The newest point at or before the cursor time, within the range, and the entry after it. Where that
        // entry is a gap marker the line is broken: there is no value to show.
        const std::size_t at = points.LastPointAtOrBefore(std::min(time, points[last].time));
        if (at == points.Size())
            continue;
        const TG_Point& point = points[at];
        if (point.time == time) {
            channel.cursorWnd->SetValue(point.value);
            continue;
        }
        const std::size_t next = at + 1;
        if (next > last || next >= points.Size() || points[next].IsGap() || points[next].time < time)
            continue;
        const TG_Point& after = points[next];
        const double value = after.value
            - (static_cast<double>(after.value) - point.value) * static_cast<double>(after.time - time)
                / static_cast<double>(after.time - point.time);
        channel.cursorWnd->SetValue(static_cast<float>(value));
    }
}

void CQuorGraphWnd::drawBorder(QPainter& painter)
{
    const QColor background = QColor::fromRgba(m_bgColor);
    const QRectF& client = m_clientRectF;
    painter.fillRect(QRectF(client.x(), client.y(), client.width(), m_indentUp), background);
    painter.fillRect(QRectF(client.x(), client.bottom() - m_indentDown, client.width(), m_indentDown), background);
    painter.fillRect(QRectF(client.x(), client.y(), m_indentLeft, client.height()), background);
    painter.fillRect(QRectF(client.right() - m_indentRight, client.y(), m_indentRight, client.height()), background);
}

bool CQuorGraphWnd::isBorderVisible(QPainter& painter)
{
    if (!painter.hasClipping())
        return true;
    const QRectF& client = m_clientRectF;
    const QRegion clip = painter.clipRegion();
    return clip.intersects(QRectF(client.x(), client.y(), client.width(), m_indentUp).toAlignedRect())
        || clip.intersects(QRectF(client.x(), client.bottom() - m_indentDown, client.width(), m_indentDown).toAlignedRect())
        || clip.intersects(QRectF(client.x(), client.y(), m_indentLeft, client.height()).toAlignedRect())
        || clip.intersects(QRectF(client.right() - m_indentRight, client.y(), m_indentRight, client.height()).toAlignedRect());
}

void CQuorGraphWnd::drawForPrint(QWidget* hwnd, QPainter& painter, const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0 || painter.device() == nullptr)
        return;
    CGraphSettings saved;
    saveSettings(saved);
    const QPen savedArrowPen = m_axisXArrowPen;
    const float savedCapHeight = m_axisXArrowCapHeight;
    const float savedCapWidth = m_axisXArrowCapWidth;
    const QFont savedTitleFont = m_titleFont;
    const QFont savedAxisFont = m_axisFont;
    const QFont savedLegendFont = m_legendFont;
    struct AxisLook
    {
        QFont font;
        QPen arrowPen;
        float capHeight;
        float capWidth;
    };
    std::vector<AxisLook> savedAxes;
    for (const TG_Axis& axis : m_axes)
        savedAxes.push_back({axis.font, axis.arrowPen, axis.arrowCapHeight, axis.arrowCapWidth});
    const float savedResolutionX = m_resolutionX;
    const float savedResolutionY = m_resolutionY;

    m_resolutionX = static_cast<float>(painter.device()->logicalDpiX());
    m_resolutionY = static_cast<float>(painter.device()->logicalDpiY());
    const QPen printArrowPen(QColor::fromRgba(m_axisXColor), 1.0);
    m_axisXArrowPen = printArrowPen;
    m_axisXArrowCapHeight = 12.7f;
    m_axisXArrowCapWidth = 7.62f;
    m_titleFont = ArialFont(3048.0 / m_resolutionY, true);
    m_axisFont = ArialFont(2032.0 / m_resolutionY, false);
    m_legendFont = ArialFont(2540.0 / m_resolutionY, false);
    for (TG_Axis& axis : m_axes) {
        axis.font = m_axisFont;
        axis.arrowPen = printArrowPen;
        axis.arrowCapHeight = m_axisXArrowCapHeight;
        axis.arrowCapWidth = m_axisXArrowCapWidth;
    }
    m_printing = true;
    m_clientRect = QRect(0, 0, rect.width(), rect.height());
    recalcRectF();
    scaleSettings(2.54f);

    // Vector lines and text straight into the caller's painter, inside the rectangle.
    painter.save();
    painter.translate(rect.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), rect.size()), Qt::IntersectClip);
    m_currentGraphics = &painter;
    recalcHead();
    recalcLegend();
    recalcAxes();
    recalcGraph();
    paintComposed(painter, QRegion(m_clientRect), true);
    m_currentGraphics = nullptr;
    painter.restore();

    m_printing = false;
    restoreSettings(saved);
    recalcRectF();
    m_axisXArrowPen = savedArrowPen;
    m_axisXArrowCapHeight = savedCapHeight;
    m_axisXArrowCapWidth = savedCapWidth;
    m_titleFont = savedTitleFont;
    m_axisFont = savedAxisFont;
    m_legendFont = savedLegendFont;
    std::size_t index = 0;
    for (TG_Axis& axis : m_axes) {
        axis.font = savedAxes[index].font;
        axis.arrowPen = savedAxes[index].arrowPen;
        axis.arrowCapHeight = savedAxes[index].capHeight;
        axis.arrowCapWidth = savedAxes[index].capWidth;
        ++index;
    }
    m_resolutionX = savedResolutionX;
    m_resolutionY = savedResolutionY;
    adjustLayout();
    if (hwnd != nullptr)
        hwnd->update();
}
