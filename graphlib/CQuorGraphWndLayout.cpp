// Layout and scaling of the graph window: its areas, value ranges, scales and ticks.
#include "graphlib/CQuorGraphWnd.h"

#include "graphlib/CMsg.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace {

// Starting value for a running minimum, with its negative as the starting maximum, so that the
// first real channel bound replaces each of them.
constexpr float kNoMin = 3.4e38f;

// Builds a 1x1 image whose dot density matches the given resolution in dots per inch, so that font
// metrics taken on it match the window or printer; 0.0254 is metres per inch, so 96 dpi becomes
// about 3780 dots per metre.
QImage MeasuringImage(float resolutionX, float resolutionY)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(static_cast<int>(std::lround(resolutionX / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(resolutionY / 0.0254)));
    return image;
}

QRect ToIntRect(const QRectF& rect)
{
    // Floors the origin and ceils the size, so a fractional rect such as x 10.5, width 20.2
    // becomes x 10, width 21 and still covers the whole fractional area.
    return QRect(static_cast<int>(std::floor(rect.x())), static_cast<int>(std::floor(rect.y())),
                 static_cast<int>(std::ceil(rect.width())), static_cast<int>(std::ceil(rect.height())));
}

}

QSizeF CQuorGraphWnd::measureText(const QString& text, const QFont& font) const
{
    // While painting, the text is measured on the painter's own device, such as a printer, so the
    // layout matches the output; otherwise a 1x1 image at the window resolution stands in for it.
    if (m_currentGraphics != nullptr && m_currentGraphics->device() != nullptr) {
        const QFontMetricsF metrics(font, m_currentGraphics->device());
        return QSizeF(metrics.horizontalAdvance(text), metrics.height());
    }
    const QImage image = MeasuringImage(m_resolutionX, m_resolutionY);
    const QFontMetricsF metrics(font, &image);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

QString CQuorGraphWnd::formatTime(CTime time) const
{
    const char* format = "%d.%m - %H:%M";
    // Formats 1 to 3 pick shorter or longer patterns; 0 and any other value keep the day.month -
    // hour:minute pattern.
    if (m_timeFormat == 1)
        format = "%H:%M:%S";
    else if (m_timeFormat == 2)
        format = "%d.%m.%y";
    else if (m_timeFormat == 3)
        format = "%d.%m.%y - %H:%M:%S";
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    // If the time cannot be converted to local time, the label is an empty string.
    if (localtime_r(&value, &local) == nullptr)
        return QString();
    char buffer[64];
    // strftime returns 0 when the text does not fit the buffer, which also gives an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(length));
}

QString CQuorGraphWnd::formatAxisValue(const TG_Axis& axis, float value)
{
    // Fixed point with the axis' digits and '.' whatever the locale.
    char buffer[128];
    // The digit count is capped at 30 so the fixed-point text stays bounded for the 128-byte
    // buffer.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                         std::min(axis.numberAfterPoint, 30));
    // A value whose text still does not fit is shown as "###" instead of a truncated number.
    if (ec != std::errc())
        return QStringLiteral("###");
    return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

void CQuorGraphWnd::setToDefaults()
{
    m_indentUp = m_indentDown = m_indentLeft = m_indentRight = 10;
    m_titleIndentUp = m_titleIndentDown = 5;
    m_legendXSpaces = m_legendYSpaces = 5;
    m_legendIndentUp = m_legendIndentDown = m_legendIndentLeft = m_legendIndentRight = 0;
    m_legendSampleWidth = 15;
    m_legendMarkerWidth = 6;
    m_gridStepXPixel = m_gridStepYPixel = 25;
    m_axesIndent = 5;
    m_majorTickLength = 5;
    m_minorTickLength = 2;
    m_graphIndent = 7;
    m_titleShow = false;
    m_borderShow = true;
    m_gridXShow = true;
    m_gridYShow = true;
    m_legendShow = true;
    m_legendBorderShow = true;
    m_legendTransparent = false;
    // The title comes from message id 40000, and it is hidden by default anyway.
    m_title = CMsg(40000);
    m_timeFormat = 1;
    // Colours are ARGB words: 0xFF is fully opaque, while the grid's 0x64 alpha makes grid lines
    // semi-transparent.
    m_bgColor = 0xFFFFFFFF;
    m_borderColor = 0xFF000000;
    m_titleColor = 0xFF4D4D4D;
    m_axisXColor = 0xFF000000;
    m_gridColor = 0x64000000;
    m_legendColor = 0xFF000000;
    m_legendBgColor = 0xFFE8E8E8;
    m_legendBorderColor = 0xFF000000;
    m_useMinStep = true;
    m_legendExpanded = false;
    m_cursorWndDistance = 20;
    m_timerPeriodMs = 1000;

    m_axisXArrowPen = QPen(QColor::fromRgba(m_axisXColor), 1.0);
    m_axisXArrowCapHeight = 5;
    m_axisXArrowCapWidth = 3;
    m_borderPen = QPen(QColor::fromRgba(m_borderColor), 1.0);
    m_legendBorderPen = QPen(QColor::fromRgba(m_legendBorderColor), 1.0);
    m_gridPen = QPen(QColor::fromRgba(m_gridColor), 1.0, Qt::DashLine);
    m_gridPen.setCosmetic(true);
    m_axisXPen = QPen(QColor::fromRgba(m_axisXColor), 1.0);
    m_titleFont = QFont(QStringLiteral("Arial"));
    m_titleFont.setPointSizeF(12);
    m_titleFont.setBold(true);
    m_axisFont = QFont(QStringLiteral("Arial"));
    m_axisFont.setPointSizeF(8);
    m_legendFont = QFont(QStringLiteral("Arial"));
    m_legendFont.setPointSizeF(10);

    m_labelAnchor = 0;
    m_labelPhase = false;
    m_labelOffset = 0;
    // The data range must be known before the shown interval is copied from it on the next two
    // lines.
    calculateDataRange();
    m_startShowTime = m_startDataTime;
    m_endShowTime = m_endDataTime;
    m_showTimeInterval = 1200;
    m_holdTimeInterval = 1200;
    m_loading = false;
    m_relayoutPending = false;
    stopTimer();
    m_mode = kStaticMode;
    // Layout is rebuilt last, after every indent, font and colour it reads has been set.
    adjustLayout();
}

void CQuorGraphWnd::adjustLayout()
{
    // A hidden window gets its resize event only when shown; its size counts from now on.
    if (!m_printing && m_clientRect != rect()) {
        m_clientRect = rect();
        recalcRectF();
    }
    // The order is fixed: the head height places the legend and the axes top, the legend width
    // limits the X axis, the axes bound the plot, and the plot places the restore button.
    recalcHead();
    recalcLegend();
    recalcAxes();
    recalcGraph();
    recalcRestoreButton();
    invalidateBorder();
}

void CQuorGraphWnd::recalcRectF()
{
    m_clientRectF = QRectF(m_clientRect);
}

void CQuorGraphWnd::recalcHead()
{
    // Invalidating both before and after the change repaints the old area as well as the new one.
    invalidateHead();
    if (m_titleShow) {
        const QSizeF text = measureText(m_title, m_titleFont);
        const float height = std::ceil(static_cast<float>(text.height()));
        m_headRectF = QRectF(m_clientRectF.x() + m_indentLeft, m_clientRectF.y() + m_indentUp,
                             m_clientRectF.width() - m_indentRight - m_indentLeft,
                             m_titleIndentUp + height + m_titleIndentDown);
        // The head does not fit when the title is wider than the row or the head is taller than
        // the client height less the top and bottom indents.
        m_headFits = !(m_headRectF.width() < text.width()
                       || m_clientRectF.height() - m_indentUp - m_indentDown < m_headRectF.height());
    } else {
        m_headRectF = QRectF();
        m_headFits = true;
    }
    m_headRect = ToIntRect(m_headRectF);
    invalidateHead();
}

void CQuorGraphWnd::recalcLegend()
{
    invalidateLegend();
    // Collapses each legend channel's button to a zero rect; this is skipped while printing, when
    // buttons are not laid out.
    const auto hideButtons = [this] {
        if (m_printing)
            return;
        for (TG_Channel& channel : m_channels) {
            if (channel.axisId >= 0 && channel.button)
                channel.button->setGeometry(0, 0, 0, 0);
        }
    };
    if (!m_legendShow) {
        m_legendRectF = QRectF();
        m_legendRect = QRect();
        m_legendFits = true;
        hideButtons();
        return;
    }
    m_maxNameWidth = 0;
    m_maxNameHeight = 0;
    float namesHeight = 0;
    for (const TG_Channel& channel : m_channels) {
        // Channels with a negative axis id take no legend row, so they add no width or height.
        if (channel.axisId < 0)
            continue;
        const QSizeF size = measureText(channel.name, m_legendFont);
        m_maxNameWidth = std::max(m_maxNameWidth, static_cast<float>(size.width()));
        m_maxNameHeight = std::max(m_maxNameHeight, static_cast<float>(size.height()));
        namesHeight += static_cast<float>(size.height());
    }
    // With default spacing the fixed part is 4*5+10+15+6 = 51, so a widest name of 60.3 gives
    // 111.3, ceiled to 112; expanding adds 5+15 = 20 for the 15-pixel channel buttons.
    float width = m_legendIndentLeft + m_legendIndentRight + 4 * m_legendXSpaces + 10 + m_legendSampleWidth
        + m_legendMarkerWidth + m_maxNameWidth;
    width = std::ceil(width);
    if (m_legendExpanded)
        width += m_legendXSpaces + 15;
    // The row spacing is counted once per entry in m_channels plus one, while the name heights
    // come only from channels with a legend row.
    const float height = std::ceil(static_cast<float>(m_channels.size() + 1) * m_legendYSpaces + m_legendIndentUp
                                   + m_legendIndentDown + namesHeight);
    // The legend is anchored to the right indent, directly under the head.
    m_legendRectF = QRectF(m_clientRectF.x() + m_clientRectF.width() - width - m_indentRight,
                           m_clientRectF.y() + m_indentUp + m_headRectF.height(), width, height);
    m_legendFits = !(m_clientRectF.width() - m_indentRight - m_indentLeft < width
                     || m_clientRectF.height() - m_indentUp - m_indentDown - m_headRectF.height() < height);
    m_legendRect = ToIntRect(m_legendRectF);

    if (!m_printing) {
        if (m_legendFits && m_legendExpanded) {
            // Buttons sit just right of the widest name, one per legend row, stepping down by the
            // tallest name height plus row spacing.
            const float x = static_cast<float>(m_legendRectF.x()) + m_legendIndentLeft + 4 * m_legendXSpaces + 10
                + m_legendSampleWidth + m_legendMarkerWidth + m_maxNameWidth;
            float y = static_cast<float>(m_legendRectF.y()) + m_legendIndentUp + m_legendYSpaces;
            for (TG_Channel& channel : m_channels) {
                if (channel.axisId < 0)
                    continue;
                if (channel.button)
                    channel.button->setGeometry(static_cast<int>(x), static_cast<int>(y), 15, 15);
                y += m_maxNameHeight + m_legendYSpaces;
            }
        } else {
            hideButtons();
        }
        if (m_legendButton) {
            const QSize size = m_legendButton->size();
            // The legend button is placed a quarter of the way along the legend and centred
            // vertically on its bottom edge.
            m_legendButton->move(static_cast<int>(m_legendRectF.x() + m_legendRectF.width() / 4),
                                 static_cast<int>(m_legendRectF.bottom() - size.height() / 2.0));
        }
    }
    invalidateLegend();
}

void CQuorGraphWnd::recalcAxes()
{
    invalidateAxesY();
    invalidateAxisX();
    // The sample label uses the current format, so its size stands for every time label.
    const QSizeF label = measureText(formatTime(m_startShowTime), m_axisFont);
    m_timeLabelWidth = static_cast<float>(label.width());
    m_timeLabelHeight = static_cast<float>(label.height());

    // Value bounds must be found first, because the Y label widths below are measured from
    // axis.min and axis.max.
    findAxesYValueBounds();
    m_relayoutPending = false;

    const float clientLeft = static_cast<float>(m_clientRectF.x());
    const float clientTop = static_cast<float>(m_clientRectF.y());
    const float clientRight = clientLeft + static_cast<float>(m_clientRectF.width());
    const float clientBottom = clientTop + static_cast<float>(m_clientRectF.height());
    m_axesYLeft = std::floor(clientLeft + m_indentLeft);
    m_axesYTop = std::floor(clientTop + m_indentUp + static_cast<float>(m_headRectF.height()));
    // The band below the axes reserves the tick length plus the time label's width, not its
    // height.
    m_axesYBottom = std::ceil((clientBottom - 1) - m_indentDown - m_majorTickLength - m_timeLabelWidth);
    m_axesYFits = true;

    float x = m_axesYLeft;
    bool first = true;
    for (TG_Axis& axis : m_axes) {
        // An axis with no active channels takes no room; if its autoscale button is the one on
        // show, that button is hidden and forgotten.
        if (axis.activeChannels <= 0) {
            axis.rect = QRect();
            if (axis.autoscaleButton && !m_printing && axis.autoscaleButton.get() == m_shownAutoscaleButton) {
                axis.autoscaleButton->hide();
                m_shownAutoscaleButton = nullptr;
            }
            continue;
        }
        const QSizeF minLabel = measureText(formatAxisValue(axis, axis.min), axis.font);
        const QSizeF maxLabel = measureText(formatAxisValue(axis, axis.max), axis.font);
        axis.labelWidth = static_cast<float>(std::max(minLabel.width(), maxLabel.width()));
        axis.labelHeight = static_cast<float>(minLabel.height());
        if (axis.nameShow) {
            const QSizeF name = measureText(axis.name, axis.font);
            axis.nameWidth = static_cast<float>(name.width());
            axis.nameHeight = static_cast<float>(name.height());
        } else {
            axis.nameWidth = 0;
            axis.nameHeight = 0;
        }
        if (!first)
            x += m_axesIndent + 4;
        first = false;
        x += m_majorTickLength + axis.labelWidth;
        // An axis name adds its height, not its width, to the horizontal room.
        if (axis.nameShow)
            x += axis.nameHeight;
        axis.lineX = x;
        // The vertical room must hold the name's width when a name is shown, or else one label
        // height plus the indent.
        const float needed = axis.nameShow ? axis.nameWidth : axis.labelHeight + m_axesIndent;
        if (m_axesYBottom - m_axesYTop < needed)
            m_axesYFits = false;
        const float left = axis.lineX - axis.labelWidth - m_majorTickLength - (axis.nameShow ? axis.nameHeight : 0);
        const int rectLeft = static_cast<int>(std::lround(left));
        const int rectTop = static_cast<int>(std::lround(m_axesYTop));
        axis.rect = QRect(rectLeft, rectTop, static_cast<int>(axis.lineX) - rectLeft,
                          static_cast<int>(m_axesYBottom) - rectTop);
        if (axis.autoscaleButton && !m_printing) {
            const QSize size = axis.autoscaleButton->size();
            // The autoscale button is centred on the axis line at its bottom end.
            axis.autoscaleButton->move(static_cast<int>(axis.lineX - size.width() / 2.0f),
                                       static_cast<int>(m_axesYBottom - size.height() / 2.0f));
        }
    }
    // The rounded right end of the Y axes, plus one indent, becomes the left edge of the X axis.
    x = std::ceil(x) + m_axesIndent;
    m_axesYX = x;

    m_axisXLeft = x;
    m_axisXTop = m_axesYBottom - m_axesIndent;
    // The X axis stops short of the legend's full width, whether or not the legend reaches down
    // that far.
    m_axisXRight = std::ceil((clientRight - 1) - m_indentRight - static_cast<float>(m_legendRectF.width()));
    m_axisXBottom = std::ceil((clientBottom - 1) - m_indentDown);
    // The X axis fails to fit when its span is narrower than one time label height plus the
    // indent.
    m_axisXFits = !(m_timeLabelHeight + m_axesIndent > m_axisXRight - m_axisXLeft);

    m_axesYRectF = QRectF(m_axesYLeft, m_axesYTop, x - m_axesYLeft, m_axesYBottom - m_axesYTop);
    m_axisXRectF = QRectF(m_axisXLeft, m_axisXTop, m_axisXRight - m_axisXLeft, m_axisXBottom - m_axisXTop);
    m_axesYRect = ToIntRect(m_axesYRectF);
    m_axisXRect = ToIntRect(m_axisXRectF);
    invalidateAxesY();
    invalidateAxisX();
}

void CQuorGraphWnd::recalcGraph()
{
    invalidateGraph();
    // The plot lies one pixel inside the axes on the left and bottom, and 3*m_axesIndent (15 px by
    // default) inside them at the top and right.
    m_graphLeft = m_axesYX + 1;
    m_graphTop = m_axesYTop + 3 * m_axesIndent;
    m_graphRight = m_axisXRight - 3 * m_axesIndent;
    m_graphBottom = m_axisXTop - 1;
    m_graphWidth = m_graphRight - m_graphLeft;
    m_graphHeight = m_graphBottom - m_graphTop;
    // The value scale needs room between the two bands of graphIndent.
    const float scaleHeight = m_graphHeight - 2 * m_graphIndent;
    m_graphFits = m_graphWidth >= 25 && m_graphHeight >= 25 && scaleHeight > 0;

    for (TG_Axis& axis : m_axes) {
        if (axis.activeChannels <= 0)
            continue;
        // A flat axis is widened by a ten-thousandth of its value, or 0.0001 when it is zero, so
        // 50..50 becomes 49.995..50.005 and the scale is never divided by a zero span.
        if (axis.min == axis.max) {
            float d = std::fabs(axis.max / 10000);
            if (d == 0)
                d = 0.0001f;
            axis.max += d;
            axis.min -= d;
        }
        if (scaleHeight <= 0) {
            axis.valuePerPixel = 0;
            continue;
        }
        axis.valuePerPixel = (axis.max - axis.min) / scaleHeight;
        // If the span still comes out as zero per pixel, max is doubled and min halved, for at
        // most 64 tries.
        for (int i = 0; axis.valuePerPixel == 0 && i < 64; ++i) {
            axis.max *= 2;
            axis.min /= 2;
            axis.valuePerPixel = (axis.max - axis.min) / scaleHeight;
        }
    }

    // The label phase anchor restarts at the current end time after every layout change.
    m_labelAnchor = m_endShowTime;
    // For example, a 600-pixel plot showing 1200 seconds gives 0.5 pixels per second; a zero or
    // negative interval gives 0, which turns tick generation off.
    m_pixelsPerSecond = m_showTimeInterval > 0 ? m_graphWidth / static_cast<float>(m_showTimeInterval) : 0;

    if (m_cursorShown) {
        // After a resize, a cursor that has left the plot is shifted back inside by the overshoot,
        // then rebuilt as a 6-pixel strip centred on m_cursorX inside the plot's top and bottom
        // edges.
        int dx = 0;
        if (m_cursorRect.left() < static_cast<int>(m_graphLeft))
            dx = static_cast<int>(m_graphLeft) - m_cursorRect.left();
        else if (m_cursorRect.left() + m_cursorRect.width() > static_cast<int>(m_graphRight))
            dx = static_cast<int>(m_graphRight) - (m_cursorRect.left() + m_cursorRect.width());
        m_cursorX += dx;
        m_cursorRect = QRect(m_cursorX - 3, static_cast<int>(m_graphTop) + 1, 6,
                             static_cast<int>(m_graphBottom) - 1 - (static_cast<int>(m_graphTop) + 1));
    }
    m_graphRectF = QRectF(m_graphLeft, m_graphTop, m_graphWidth, m_graphHeight);
    m_graphRect = ToIntRect(m_graphRectF);
    invalidateGraph();
}

void CQuorGraphWnd::findChannelYValueBounds(TG_Channel& channel)
{
    // The lock guards the channel's point list for the whole read.
    std::lock_guard lock(m_lock);
    channel.rangeEnd = getRangeLastPoint(channel);
    const CGraphPointList& points = channel.points;
    // A channel with no points reports 0 up to its deltaY.
    if (points.Empty()) {
        channel.min = 0;
        channel.max = channel.deltaY;
        return;
    }
    // The seed is the value at the range end, so it is included in the bounds even when it lies
    // outside the shown interval.
    float min = points[channel.rangeEnd].value;
    float max = min;
    // The points inside the shown window, from the window start up to the range end.
    const std::size_t from = points.LowerBound(m_startShowTime);
    const std::size_t to = std::min(channel.rangeEnd, points.LastPointAtOrBefore(m_endShowTime));
    // When the window holds no points, or the indices are reversed or out of range, min and max
    // stay at the seed value.
    if (from < points.Size() && to < points.Size() && from <= to)
        points.WidenBounds(from, to, min, max);
    channel.min = min;
    channel.max = max;
}

void CQuorGraphWnd::findAxesYValueBounds()
{
    for (TG_Axis& axis : m_axes) {
        // Only active axes with scaleType 1 have their bounds recomputed here; the others keep
        // their own min and max.
        if (axis.activeChannels <= 0 || axis.scaleType != 1)
            continue;
        float min = kNoMin;
        float max = -kNoMin;
        bool found = false;
        for (TG_Channel& channel : m_channels) {
            if (channel.axisId != axis.id || !channel.show)
                continue;
            findChannelYValueBounds(channel);
            // This guard is taken only after findChannelYValueBounds has released its own.
            std::lock_guard lock(m_lock);
            if (!channel.points.Empty()) {
                min = std::min(min, channel.min);
                max = std::max(max, channel.max);
                found = true;
            }
        }
        // With no shown channel that has points, the axis takes the stored bounds of its first
        // channel, hidden or not; with no channel at all it keeps the kNoMin starting values.
        if (!found) {
            const auto first = std::find_if(m_channels.begin(), m_channels.end(),
                                            [&axis](const TG_Channel& c) { return c.axisId == axis.id; });
            if (first != m_channels.end()) {
                min = first->min;
                max = first->max;
            }
        }
        axis.min = min;
        axis.max = max;
    }
}

void CQuorGraphWnd::recalcRestoreButton()
{
    if (!m_restoreButton || m_printing)
        return;
    // Centred on the plot, standing on the plot's bottom edge from inside, so that it covers neither the edge nor
    // the time labels below it; a plot lower than the button keeps it at the plot's top.
    const QSize size = m_restoreButton->size();
    // For example, a plot spanning 40 to 300 with a 24-pixel button gives top = max(41, 275) =
    // 275; a plot lower than the button gives 41.
    const int top = std::max(static_cast<int>(m_graphTop) + 1, static_cast<int>(m_graphBottom) - 1 - size.height());
    m_restoreButton->move(static_cast<int>(m_graphLeft + m_graphWidth / 2 - size.width() / 2.0f), top);
}

void CQuorGraphWnd::updateTimeLabelPhase()
{
    const float halfStep = m_gridStepXPixel / 2;
    if (m_pixelsPerSecond <= 0 || halfStep <= 0)
        return;
    // The offset grows by the pixels scrolled since the anchor; with an anchor of 0 the existing
    // offset is kept as it is.
    if (m_labelAnchor != 0)
        m_labelOffset = static_cast<float>(m_endShowTime - m_labelAnchor) * m_pixelsPerSecond;
    m_labelAnchor = m_endShowTime;
    bool moved = false;
    // The offset is wrapped into [0, halfStep), flipping the phase once per half step, so labelled
    // and unlabelled ticks keep alternating as the view scrolls. At 0.5 px/s with a 12.5 px half
    // step, a 60 s scroll gives 30 px, which wraps twice to 5 with the phase unchanged.
    while (m_labelOffset >= halfStep) {
        m_labelOffset -= halfStep;
        m_labelPhase = !m_labelPhase;
        moved = true;
    }
    while (m_labelOffset < 0) {
        m_labelOffset += halfStep;
        m_labelPhase = !m_labelPhase;
        moved = true;
    }
    if (moved)
        m_labelAnchor = m_endShowTime - std::lround(m_labelOffset / m_pixelsPerSecond);
}

std::vector<CQuorGraphWnd::Tick> CQuorGraphWnd::timeTicks() const
{
    std::vector<Tick> ticks;
    const float halfStep = m_gridStepXPixel / 2;
    if (m_pixelsPerSecond <= 0 || halfStep <= 0)
        return ticks;
    bool labelled = m_labelPhase;
    // Ticks run leftward from one pixel inside the right edge, every half grid step, and alternate
    // between labelled and unlabelled, starting from the current phase.
    for (float x = m_graphRight - 1 - m_labelOffset; x >= m_graphLeft; x -= halfStep) {
        Tick tick;
        tick.position = x;
        tick.labelled = labelled;
        // A tick's time is the end time less its distance from the right edge in seconds, so 6 px
        // at 0.5 px/s gives end - 12.
        tick.time = m_endShowTime - std::lround((m_graphRight - x) / m_pixelsPerSecond);
        ticks.push_back(tick);
        labelled = !labelled;
    }
    return ticks;
}

std::vector<CQuorGraphWnd::Tick> CQuorGraphWnd::valueTicks(const TG_Axis& axis) const
{
    std::vector<Tick> ticks;
    const float halfStep = m_gridStepYPixel / 2;
    if (halfStep <= 0)
        return ticks;
    float value = axis.min;
    bool labelled = true;
    // Ticks rise from one graphIndent above the bottom every half grid step; only the first one is
    // always labelled.
    for (float y = m_graphBottom - m_graphIndent; y >= m_graphTop + m_graphIndent; y -= halfStep) {
        Tick tick;
        tick.position = y;
        tick.labelled = labelled;
        tick.value = value;
        ticks.push_back(tick);
        // The value grows by one full grid step in axis units after each labelled tick: at 0.2 per
        // pixel and a 25-pixel step, labelled ticks read 0, 5, 10.
        if (labelled)
            value += axis.valuePerPixel * m_gridStepYPixel;
        labelled = !labelled;
    }
    return ticks;
}

double CQuorGraphWnd::timeToX(CTime time) const
{
    // Times before the end map leftward from the right edge, so 100 s earlier at 0.5 px/s lands 50
    // px left of m_graphRight.
    return m_graphRight - static_cast<double>(m_endShowTime - time) * m_pixelsPerSecond;
}

void CQuorGraphWnd::OnSize()
{
    // Storing the new rect first means adjustLayout sees no change and does not recompute it a
    // second time.
    m_clientRect = rect();
    recalcRectF();
    adjustLayout();
    // Cursor windows follow the plot, which may have moved.
    if (m_cursorShown)
        locateCursorWnds();
}

void CQuorGraphWnd::invalidateBorder()
{
    // Every invalidation first discards the picture kept by dropKeptPicture; no repaint is
    // requested while a painter is attached.
    dropKeptPicture();
    if (m_currentGraphics == nullptr)
        update();
}

void CQuorGraphWnd::invalidateHead()
{
    dropKeptPicture();
    if (m_currentGraphics == nullptr && !m_headRect.isEmpty())
        update(m_headRect);
}

void CQuorGraphWnd::invalidateAxesY()
{
    dropKeptPicture();
    if (m_currentGraphics == nullptr && !m_axesYRect.isEmpty())
        update(m_axesYRect.adjusted(-1, -1, 1, 1));
}

void CQuorGraphWnd::invalidateAxisX()
{
    dropKeptPicture();
    if (m_currentGraphics == nullptr && !m_axisXRect.isEmpty())
        update(m_axisXRect.adjusted(-1, -1, 1, 1));
}

void CQuorGraphWnd::invalidateLegend()
{
    dropKeptPicture();
    if (m_currentGraphics == nullptr && !m_legendRect.isEmpty())
        update(m_legendRect.adjusted(-1, -1, 1, 1));
}

void CQuorGraphWnd::invalidateGraph()
{
    dropKeptPicture();
    if (m_currentGraphics == nullptr && !m_graphRect.isEmpty())
        update(m_graphRect.adjusted(-1, -1, 1, 1));
}
