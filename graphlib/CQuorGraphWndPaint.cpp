// Drawing of the graph window, on the screen and into a caller's painter.
#include "graphlib/CQuorGraphWnd.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>
#include <QPolygonF>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <atomic>
#include <functional>
#include <latch>
#include <limits>
#include <memory>
#include <vector>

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

// Where a curve's continuous paths go: MoveTo starts one, LineTo extends it, Finish ends it.
class CurveSink
{
public:
    virtual ~CurveSink() = default;
    virtual void MoveTo(QPointF point) = 0;
    virtual void LineTo(QPointF point) = 0;
    virtual void Finish() = 0;
};

// Rasterises paths by pixel column, as a wide line with round ends and joins covers pixel centres: per column, the
// heights at which the middle of the column lies within half the pen of the path. Each column holds one vertical
// span per path, whatever the number of points in it, and the spans go out as one rectangle a column.
// Coordinates are device pixels; columns outside 0 .. width - 1 are left out. Points must come in order of x.
class ColumnSpans : public CurveSink
{
public:
    ColumnSpans(double halfPen, int width) : m_halfPen(halfPen), m_width(width)
    {
        m_rects.reserve(static_cast<std::size_t>(std::max(width, 0)) * 2);
    }

    void MoveTo(QPointF point) override
    {
        Finish();
        m_last = point;
        Cover(point, point);
    }

    void LineTo(QPointF point) override
    {
        // Columns left of the pen's reach from here on are done.
        FlushBefore(static_cast<int>(std::ceil(m_last.x() - 0.5 - m_halfPen)));
        Cover(m_last, point);
        m_last = point;
    }

    void Finish() override { FlushBefore(std::numeric_limits<int>::max()); }

    std::vector<QRect> TakeRects() { return std::move(m_rects); }

private:
    struct Span
    {
        double top;
        double bottom;
    };

    // Widens the spans of the columns whose middles the pen reaches while it runs from `from` to `to`: the
    // segment widened by the pen is a rectangle with a half disc at each end.
    void Cover(QPointF from, QPointF to)
    {
        const double h = m_halfPen;
        const double firstColumn = std::max(std::ceil(std::min(from.x(), to.x()) - 0.5 - h), 0.0);
        const double lastColumn = std::min(std::floor(std::max(from.x(), to.x()) - 0.5 + h), m_width - 1.0);
        const QPointF along = to - from;
        const double length = std::sqrt(along.x() * along.x() + along.y() * along.y());
        const QPointF normal = length > 0 ? QPointF(-along.y(), along.x()) * (h / length) : QPointF();
        const std::array<QPointF, 4> corners{from + normal, to + normal, to - normal, from - normal};
        for (double column = firstColumn; column <= lastColumn; ++column) {
            const double x = column + 0.5;
            double top = std::numeric_limits<double>::infinity();
            double bottom = -top;
            const auto take = [&top, &bottom](double y0, double y1) {
                top = std::min(top, y0);
                bottom = std::max(bottom, y1);
            };
            for (const QPointF& end : {from, to}) {
                const double dx = x - end.x();
                if (std::abs(dx) <= h) {
                    const double dy = std::sqrt(h * h - dx * dx);
                    take(end.y() - dy, end.y() + dy);
                }
            }
            if (length > 0) {
                for (std::size_t k = 0; k < corners.size(); ++k) {
                    const QPointF& p = corners[k];
                    const QPointF& q = corners[(k + 1) % corners.size()];
                    if ((p.x() - x) * (q.x() - x) > 0 || p.x() == q.x())
                        continue;
                    const double y = p.y() + (x - p.x()) * (q.y() - p.y()) / (q.x() - p.x());
                    take(y, y);
                }
            }
            if (top <= bottom)
                Widen(static_cast<int>(column), top, bottom);
        }
    }

    void Widen(int column, double top, double bottom)
    {
        if (m_pending.empty())
            m_firstColumn = column;
        if (column < m_firstColumn) {
            // Already given out: a rectangle of its own.
            Emit(column, Span{top, bottom});
            return;
        }
        while (m_firstColumn + static_cast<int>(m_pending.size()) <= column)
            m_pending.push_back(Span{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
        Span& span = m_pending[static_cast<std::size_t>(column - m_firstColumn)];
        span.top = std::min(span.top, top);
        span.bottom = std::max(span.bottom, bottom);
    }

    void FlushBefore(int column)
    {
        while (!m_pending.empty() && m_firstColumn < column) {
            if (m_pending.front().top <= m_pending.front().bottom)
                Emit(m_firstColumn, m_pending.front());
            m_pending.pop_front();
            ++m_firstColumn;
        }
    }

    void Emit(int column, const Span& span)
    {
        // The rows whose centres the span holds; values far off the axis stay far off the plot, in int's range.
        constexpr double kFar = 1 << 24;
        const int top = static_cast<int>(std::ceil(std::clamp(span.top, -kFar, kFar) - 0.5));
        const int bottom = static_cast<int>(std::floor(std::clamp(span.bottom, -kFar, kFar) - 0.5));
        if (top > bottom)
            return;
        // A path after a gap marker mostly begins in the column where the one before ended: rows that meet or
        // touch the rectangle given out last join it, which fills the same pixels with fewer rectangles.
        if (!m_rects.empty()) {
            QRect& previous = m_rects.back();
            if (previous.left() == column && top <= previous.bottom() + 1 && bottom >= previous.top() - 1) {
                previous.setTop(std::min(previous.top(), top));
                previous.setBottom(std::max(previous.bottom(), bottom));
                return;
            }
        }
        m_rects.emplace_back(column, top, 1, bottom - top + 1);
    }

    double m_halfPen;
    int m_width;
    QPointF m_last;
    std::deque<Span> m_pending;
    int m_firstColumn = 0;
    std::vector<QRect> m_rects;
};

// The continuous paths of entries `first` to `last` into `sink`, in pixels of the plot times `ratio`. Entries are
// taken by strips one pixel wide that start at `offset` past a pixel edge.
void DrawCurvePaths(CurveSink& sink, const CGraphPointList& points, std::size_t first, std::size_t last,
                    const CurveScale& scale, double ratio, double offset)
{
    // Strip by strip: the entries whose x falls in one strip are found by search, so the cost follows the plot's
    // width, not the points. A strip of a few points gives each of them; a strip of more gives its first point,
    // its lowest and highest point in their order (from the summaries) and its last point: within the strip the
    // path then spans the same heights, and where it crosses into the next strip it runs as before. The pen of a
    // column reaches whole strips when they are placed to start where its reach starts. Gap markers end a path;
    // they carry the time of the point before them, so a strip is found whole and then cut at its gap markers,
    // and many gaps cost no more searching than none.
    const auto x = [&scale, ratio](const TG_Point& point) { return scale.X(point.time) * ratio; };
    const auto at = [&scale, ratio](double px, float value) { return QPointF(px, scale.Y(value) * ratio); };
    constexpr std::size_t kFewPoints = 3;
    bool open = false;
    const auto add = [&sink, &open](QPointF point) {
        if (open) {
            sink.LineTo(point);
        } else {
            sink.MoveTo(point);
            open = true;
        }
    };
    // The points of entries [a, b), which hold no gap marker.
    const auto addPart = [&](std::size_t a, std::size_t b) {
        if (b - a <= kFewPoints) {
            for (std::size_t k = a; k < b; ++k)
                add(at(x(points[k]), points[k].value));
            return;
        }
        std::size_t lowest = a;
        std::size_t highest = a;
        points.FindExtremes(a, b - 1, lowest, highest);
        const auto point = [&](std::size_t k) { add(at(x(points[k]), points[k].value)); };
        point(a);
        point(std::min(lowest, highest));
        point(std::max(lowest, highest));
        point(b - 1);
    };
    CGraphPointList::GapCursor gaps = points.GapsFrom(first);
    std::size_t gap = gaps.Index();
    const auto passGap = [&] {
        sink.Finish();
        open = false;
        gaps.Next();
        gap = gaps.Index();
    };
    const std::size_t end = last + 1;
    std::size_t i = first;
    std::size_t previousCount = 1;
    while (i <= last) {
        if (i == gap) {
            passGap();
            ++i;
            continue;
        }
        const double columnEnd = std::floor(x(points[i]) - offset) + 1 + offset;
        // The first entry right of the strip: guessed from the strip before (points tend to come evenly), then
        // galloped to from the guess and halved.
        std::size_t low = i;
        std::size_t high = end;
        const std::size_t guess = std::min(i + std::max<std::size_t>(previousCount, 1), end);
        if (guess < end && x(points[guess]) < columnEnd) {
            low = guess;
            std::size_t step = 1;
            while (low + step < end && x(points[low + step]) < columnEnd) {
                low += step;
                step *= 2;
            }
            high = std::min(end, low + step);
        } else {
            high = guess;
            std::size_t step = 1;
            while (high - i > step && x(points[high - step]) >= columnEnd) {
                high -= step;
                step *= 2;
            }
            low = high - i > step ? high - step : i;
        }
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            if (x(points[middle]) < columnEnd)
                low = middle;
            else
                high = middle;
        }
        const std::size_t j = high;
        previousCount = j - i;
        for (std::size_t a = i; a < j;) {
            if (a == gap) {
                passGap();
                ++a;
                continue;
            }
            const std::size_t b = std::min(j, gap);
            addPart(a, b);
            a = b;
        }
        i = j;
    }
    sink.Finish();
}

// The oldest entry drawn: the newest one before the window start (the line enters from the left).
std::size_t FirstDrawn(const CGraphPointList& points, CTime startShowTime)
{
    const std::size_t lowerBound = points.LowerBound(startShowTime);
    return lowerBound > 0 ? lowerBound - 1 : 0;
}

// The rectangles, in device pixels, that draw entries `first` to `last` with a pen of `penWidth` pixels on a
// raster of `ratio` device pixels a pixel.
std::vector<QRect> RasteriseCurve(const CGraphPointList& points, std::size_t first, std::size_t last,
                                  const CurveScale& scale, double ratio, double penWidth)
{
    const double halfPen = penWidth * ratio / 2;
    ColumnSpans spans(halfPen, static_cast<int>(std::ceil(scale.width * ratio)));
    const double reach = 0.5 - halfPen;
    DrawCurvePaths(spans, points, first, last, scale, ratio, reach - std::floor(reach));
    return spans.TakeRects();
}

// Fills the spans of a curve (device pixels of the painter, clipped to `plot`) with an opaque colour by writing
// straight into the scan lines of the image the painter draws on. False, with nothing drawn, where that would not
// give the pixels the painter gives: another device or pixel format, a transform that is not a whole-pixel shift,
// a clip other than the plot's, a translucent colour.
bool FillSpansInPlace(QPainter& painter, const std::vector<QRect>& spans, const QRect& plot, const QColor& color)
{
    if (color.alpha() != 255 || painter.device() == nullptr || painter.device()->devType() != QInternal::Image)
        return false;
    auto& image = static_cast<QImage&>(*painter.device());
    // A shared image would be copied by the write, away from under the painter.
    if ((image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        || !image.isDetached())
        return false;
    const QTransform shift = painter.deviceTransform();
    if (shift.type() > QTransform::TxTranslate || shift.dx() != std::round(shift.dx())
        || shift.dy() != std::round(shift.dy()))
        return false;
    const QPoint offset(static_cast<int>(shift.dx()), static_cast<int>(shift.dy()));
    const QRect area = plot.translated(offset).intersected(image.rect());
    if (painter.hasClipping()) {
        const QRectF clip = painter.clipBoundingRect();
        if (painter.clipRegion().rectCount() != 1 || clip.toAlignedRect() != plot || clip != QRectF(plot))
            return false;
    }
    const QRgb pixel = color.rgba();
    const std::ptrdiff_t stride = image.bytesPerLine() / static_cast<std::ptrdiff_t>(sizeof(QRgb));
    QRgb* const bits = reinterpret_cast<QRgb*>(image.bits());
    for (const QRect& span : spans) {
        const QRect cover = span.translated(offset).intersected(area);
        for (int y = cover.top(); y <= cover.bottom(); ++y) {
            QRgb* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
            std::fill(row + cover.left(), row + cover.right() + 1, pixel);
        }
    }
    return true;
}

// Paths as polylines in the channel's pen: vector lines on a printer.
class Polylines : public CurveSink
{
public:
    explicit Polylines(QPainter& painter) : m_painter(painter) {}

    void MoveTo(QPointF point) override
    {
        Finish();
        m_path << point;
    }
    void LineTo(QPointF point) override { m_path << point; }
    void Finish() override
    {
        if (m_path.size() > 1)
            m_painter.drawPolyline(m_path);
        m_path.clear();
    }

private:
    QPainter& m_painter;
    QPolygonF m_path;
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
    // The picture is drawn whole once, at the pixels of the device painted on (a widget rendered into an image
    // paints through its own painter), and kept while what it shows stays the same; a paint then copies the part
    // asked for, and the cursor and the frames go over it.
    const QPaintDevice* target = window.paintEngine() != nullptr ? window.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = (target != nullptr ? target : window.device())->devicePixelRatioF();
    if (m_loading) {
        // While points are loaded the picture would only be drawn for nothing: the window is painted straight,
        // and the memory of a kept picture goes back while the load needs it.
        m_keptPicture = QImage();
        paintComposed(window, event->region(), false);
    } else if (m_keptPicture.isNull() || pictureKey(ratio) != m_keptPictureKey) {
        // Drawn over where it fits: the composition fills every pixel first, and only one picture is ever held.
        const QSize pixels = size() * ratio;
        if (m_keptPicture.size() != pixels || m_keptPicture.devicePixelRatio() != ratio) {
            m_keptPicture = QImage();
            m_keptPicture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_keptPicture.setDevicePixelRatio(ratio);
        }
        {
            QPainter painter(&m_keptPicture);
            m_currentGraphics = &painter;
            paintComposed(painter, QRegion(rect()), false);
            m_currentGraphics = &window;
        }
        m_keptPictureKey = pictureKey(ratio);
        ++m_picturesDrawn;
    }
    if (!m_loading) {
        window.setCompositionMode(QPainter::CompositionMode_Source);
        window.drawImage(QPointF(0, 0), m_keptPicture);
        window.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const bool fits = m_headFits && m_legendFits && m_axesYFits && m_axisXFits && m_graphFits;
    if (fits && m_cursorShown && (event->region().intersects(m_graphRect) || event->region().intersects(m_axisXRect)))
        drawCursor(window);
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

CQuorGraphWnd::PictureKey CQuorGraphWnd::pictureKey(qreal ratio) const
{
    PictureKey key;
    key.generation = m_pictureGeneration;
    key.size = size();
    key.ratio = ratio;
    key.resolution = QPointF(m_resolutionX, m_resolutionY);
    key.startShowTime = m_startShowTime;
    key.endShowTime = m_endShowTime;
    key.graph = QRectF(m_graphLeft, m_graphTop, m_graphWidth, m_graphHeight);
    key.pixelsPerSecond = m_pixelsPerSecond;
    key.curveDrawing = m_curveDrawing;
    for (const TG_Axis& axis : m_axes)
        key.axes.push_back({axis.id, axis.min, axis.max, axis.valuePerPixel, axis.activeChannels});
    std::lock_guard lock(m_lock);
    for (const TG_Channel& channel : m_channels)
        key.channels.push_back({channel.id, channel.axisId, channel.show, channel.points.Version()});
    return key;
}

void CQuorGraphWnd::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_keptPicture = QImage();
}

void CQuorGraphWnd::dropKeptPicture()
{
    ++m_pictureGeneration;
}

void CQuorGraphWnd::updateOverlay(const QRect& area)
{
    if (m_currentGraphics == nullptr && !area.isEmpty())
        update(area);
}

void CQuorGraphWnd::updateCursor()
{
    updateOverlay(m_cursorDrawnArea);
    if (m_cursorShown)
        updateOverlay(cursorArea());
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
                                     float height, const std::vector<QRect>* spans)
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
    const std::size_t first = FirstDrawn(points, m_startShowTime);

    painter.setPen(channel.pen);
    painter.setBrush(Qt::NoBrush);
    const bool raster = painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster;
    if (m_curveDrawing == CurveDrawing::Segments) {
        // Every segment on its own, as the points stand; without anti-aliasing, whose fringes would add up where
        // many short segments overlap.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (std::size_t i = first; i < last; ++i) {
            if (!points[i].IsGap() && !points[i + 1].IsGap())
                painter.drawLine(QPointF(scale.X(points[i].time), scale.Y(points[i].value)),
                                 QPointF(scale.X(points[i + 1].time), scale.Y(points[i + 1].value)));
        }
        painter.restore();
    } else if (raster) {
        // In the target's own pixels, the device pixel ratio of a scaled screen included.
        const double ratio = painter.device()->devicePixelRatioF();
        const std::vector<QRect> computed =
            spans != nullptr ? std::vector<QRect>() : RasteriseCurve(points, first, last, scale, ratio, channel.pen.widthF());
        const std::vector<QRect>& rects = spans != nullptr ? *spans : computed;
        if (!rects.empty()) {
            painter.save();
            painter.scale(1 / ratio, 1 / ratio);
            const QRect plot(0, 0, static_cast<int>(std::lround(width * ratio)),
                             static_cast<int>(std::lround(height * ratio)));
            if (!FillSpansInPlace(painter, rects, plot, channel.pen.color())) {
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.setPen(Qt::NoPen);
                painter.setBrush(channel.pen.color());
                painter.drawRects(rects.data(), static_cast<int>(rects.size()));
            }
            painter.restore();
        }
    } else {
        // A printer gets vector lines through the summaries of the printer's own pixel columns: as sharp as it
        // prints, and as small as its width whatever the number of points.
        const QTransform device = painter.deviceTransform();
        const double pixels = std::hypot(device.m11(), device.m12());
        const double ratio = pixels > 0 ? pixels : 1.0;
        painter.save();
        painter.scale(1 / ratio, 1 / ratio);
        QPen pen = channel.pen;
        pen.setWidthF(pen.widthF() * ratio);
        painter.setPen(pen);
        Polylines polylines(painter);
        DrawCurvePaths(polylines, points, first, last, scale, ratio, 0.0);
        painter.restore();
    }

    if (inWindow(points.Front()))
        dot(points.Front());
    if (inWindow(points[last]))
        dot(points[last]);
    // A point with gap markers on both sides is a dot.
    for (CGraphPointList::GapCursor gaps = points.GapsFrom(first); gaps.Index() + 2 <= last; gaps.Next()) {
        const std::size_t gap = gaps.Index();
        if (points[gap + 2].IsGap() && inWindow(points[gap + 1]))
            dot(points[gap + 1]);
    }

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
        struct Curve
        {
            const TG_Channel* channel;
            const TG_Axis* axis;
            std::vector<QRect> spans;
        };
        std::vector<Curve> curves;
        for (const TG_Channel& channel : m_channels) {
            if (!channel.show || channel.axisId < 0 || channel.points.Empty())
                continue;
            if (const TG_Axis* axis = findAxis(channel.axisId); axis != nullptr)
                curves.push_back(Curve{&channel, axis, {}});
        }
        const bool raster = painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster;
        const bool columns = raster && m_curveDrawing == CurveDrawing::Columns && m_pixelsPerSecond > 0;
        if (columns && curves.size() > 1) {
            // The channels' columns are worked out side by side; the points stay locked meanwhile, and only this
            // thread paints.
            const double ratio = painter.device()->devicePixelRatioF();
            const auto rasterise = [this, ratio](Curve& curve) {
                if (!(curve.axis->valuePerPixel > 0))
                    return;
                const CGraphPointList& points = curve.channel->points;
                const CurveScale scale{m_graphWidth, m_graphHeight, m_pixelsPerSecond, m_endShowTime,
                                       m_graphHeight - m_graphIndent, curve.axis->min, curve.axis->valuePerPixel};
                curve.spans = RasteriseCurve(points, FirstDrawn(points, m_startShowTime),
                                             getRangeLastPoint(*curve.channel), scale, ratio,
                                             curve.channel->pen.widthF());
            };
            // The curves are shared out among this thread and the program's pool, whose threads outlive the paint
            // (a thread made for each paint costs more than its share). Whoever is free takes the next curve, so
            // this thread never waits for a pool thread that has not started; one that starts late finds nothing
            // left and touches only the shared count.
            struct Sharing {
                explicit Sharing(std::size_t curves) : count(curves), done(static_cast<std::ptrdiff_t>(curves)) {}
                const std::size_t count;
                std::atomic<std::size_t> next{0};
                std::latch done;
            };
            const auto sharing = std::make_shared<Sharing>(curves.size());
            const auto work = [sharing, &rasterise, &curves] {
                for (std::size_t k; (k = sharing->next++) < sharing->count;) {
                    rasterise(curves[k]);
                    sharing->done.count_down();
                }
            };
            for (std::size_t k = 1; k < curves.size(); ++k)
                QThreadPool::globalInstance()->start(work);
            work();
            sharing->done.wait();
        }
        for (const Curve& curve : curves)
            drawChannelCurve(painter, *curve.channel, *curve.axis, m_graphWidth, m_graphHeight,
                             columns && curves.size() > 1 ? &curve.spans : nullptr);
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

QRect CQuorGraphWnd::cursorArea() const
{
    const QRectF box = cursorTimeBox(formatTime(cursorTime()));
    const int top = static_cast<int>(m_graphTop);
    const QRect line(m_cursorX - 1, top - 1, 3, static_cast<int>(m_graphBottom) - top + 2);
    // A rectangle's outline reaches one pixel beyond its right and bottom edges.
    return line | m_cursorRect.adjusted(-1, -1, 1, 1) | box.toAlignedRect().adjusted(-1, -1, 1, 1);
}

void CQuorGraphWnd::drawCursor(QPainter& painter)
{
    m_cursorDrawnArea = cursorArea();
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
