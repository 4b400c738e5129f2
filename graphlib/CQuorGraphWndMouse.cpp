// Mouse handling of the graph window: zoom, pan, stretch, the saved view, menus, tool tips and the cursor.
#include "graphlib/CQuorGraphWnd.h"

#include "graphlib/CFMsg.h"
#include "graphlib/CMsg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The shortest shown time interval, in seconds: the zoom, the wheel and the X stretch never set a
// shorter one.
constexpr int kMinShowSeconds = 5;
// Every tool-tip text that OnToolTipNotify returns is cut to this many characters.
constexpr int kToolTipCharacters = 79;

// Moves the point to the nearest point inside the area, with right() and bottom() counted as
// inside. For example, an area at (10,10) of 100x50 has right 109 and bottom 59, so (200,5)
// becomes (109,10). An empty area returns the point unchanged, which also keeps std::clamp from
// getting a low bound above its high bound.
QPoint ClampTo(const QRect& area, QPoint point)
{
    if (area.isEmpty())
        return point;
    return QPoint(std::clamp(point.x(), area.left(), area.right()), std::clamp(point.y(), area.top(), area.bottom()));
}

// Wait cursor for the life of the object.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each override pushed by a constructor is popped by only one
    // destructor.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}

// ---- Qt events ----

bool CQuorGraphWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Only tool-tip events of watched widgets whose object name parses as an integer are handled
    // here; that integer is the control id. Any other name falls through to the base filter.
    if (event->type() == QEvent::ToolTip) {
        bool ok = false;
        const int controlId = watched->objectName().toInt(&ok);
        if (ok) {
            const QString text = OnToolTipNotify(controlId);
            auto* help = static_cast<QHelpEvent*>(event);
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget*>(watched));
            // The event is consumed even when the text is empty, so Qt shows no tip of its own for
            // that widget.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CQuorGraphWnd::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then OnSize works with the new size.
    QWidget::resizeEvent(event);
    OnSize();
}

void CQuorGraphWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The buttons still held are passed on with the pressed button masked out, so OnLButtonDown
    // and OnRButtonDown can refuse a press made while another button is down.
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(point, event->buttons() & ~Qt::LeftButton);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(point, event->buttons() & ~Qt::RightButton);
    else
        QWidget::mousePressEvent(event);
}

void CQuorGraphWnd::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Each release goes to the handler of the button that was released; other buttons fall through
    // to the base class.
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(point);
    } else if (event->button() == Qt::RightButton) {
        OnRButtonUp(point);
        // The context menu follows the release of the right button.
        OnContextMenu(mapToGlobal(point));
    } else {
        QWidget::mouseReleaseEvent(event);
    }
}

void CQuorGraphWnd::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
}

void CQuorGraphWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only left double-clicks are handled; any other double-click is dropped without reaching the
    // base class.
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint());
}

void CQuorGraphWnd::wheelEvent(QWheelEvent* event)
{
    // Only the vertical wheel delta is used, and its sign picks zoom in or zoom out in
    // OnMouseWheel. The global position is passed and mapped back there.
    OnMouseWheel(event->angleDelta().y(), event->globalPosition().toPoint());
}

void CQuorGraphWnd::leaveEvent(QEvent* event)
{
    // The buttons that hover shows are handled before the base class sees the leave.
    OnMouseLeave();
    QWidget::leaveEvent(event);
}

void CQuorGraphWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // A mouse's context menu comes with the release of the right button; the keyboard's comes here.
    if (event->reason() != QContextMenuEvent::Mouse)
        OnContextMenu(event->globalPos());
    // The event is accepted in both cases, so it does not reach the parent; a mouse menu has
    // already opened on the right-button release.
    event->accept();
}

void CQuorGraphWnd::timerEvent(QTimerEvent* event)
{
    OnTimer(event->timerId());
}

QAction* CQuorGraphWnd::execPopupMenu(QMenu& menu, const QPoint& globalPoint)
{
    // Blocks until the menu closes. Returns the chosen action, or null when the menu is dismissed.
    return menu.exec(globalPoint);
}

void CQuorGraphWnd::showMessageBox(const QString& text)
{
    // A modal warning with an empty title.
    QMessageBox::warning(this, QString(), text);
}

// ---- Saved view and zoom ----

void CQuorGraphWnd::saveState(GraphState* state)
{
    // Records the real-time flag, the interval, the start and each axis's id, scale type and
    // range. The end time is not kept, because OnRestoreButtonClicked rebuilds it as start plus
    // interval.
    state->wasRealTime = isRealTimeMode();
    state->showTimeInterval = CTimeSpan{m_showTimeInterval};
    state->startShowTime = m_startShowTime;
    // Cleared first so that the state holds only the axes that exist now.
    state->axes.clear();
    for (const TG_Axis& axis : m_axes)
        state->axes.push_back(Axis{axis.id, axis.scaleType, axis.min, axis.max});
}

void CQuorGraphWnd::showRestoreButton()
{
    // Without a restore button nothing is shown.
    if (!m_restoreButton)
        return;
    // Placed before it is shown and raised above the other child widgets.
    recalcRestoreButton();
    m_restoreButton->show();
    m_restoreButton->raise();
}

void CQuorGraphWnd::animateScaleUp()
{
    // The selection is not animated: the next paint shows the new view.
    m_zoomRectShown = false;
}

void CQuorGraphWnd::animateScaleDown()
{
    // Clears the zoom rectangle, as animateScaleUp does.
    m_zoomRectShown = false;
}

// Zooms into the rectangle between m_pressPoint and m_lastPoint. Their x values set the time
// window and their y values set every axis's value range.
void CQuorGraphWnd::scaleUp()
{
    // A zero scale would divide by zero below.
    if (m_pixelsPerSecond <= 0)
        return;
    const int top = std::min(m_pressPoint.y(), m_lastPoint.y());
    const int bottom = std::max(m_pressPoint.y(), m_lastPoint.y());
    // f is the seconds from the plot's right edge back to the press x. For example, with
    // m_graphRight 600, a press at x 400 and 2 pixels a second, f is 100 and the new start is the
    // end minus 100. A last x of 500 takes away 50, giving an interval of 50.
    const std::int64_t f = std::lround((m_graphRight - static_cast<float>(m_pressPoint.x())) / m_pixelsPerSecond);
    CTime newStart = m_endShowTime - f;
    std::int64_t newInterval = f - std::lround((m_graphRight - static_cast<float>(m_lastPoint.x())) / m_pixelsPerSecond);
    // A selection under the minimum, including one made right to left, is widened to
    // kMinShowSeconds around its start. For example, an interval of 2 gives s 3, moves the start
    // back 1 and sets the interval to 5.
    if (newInterval < kMinShowSeconds) {
        const std::int64_t s = kMinShowSeconds - newInterval;
        if (s > 1)
            newStart -= s / 2;
        newInterval = kMinShowSeconds;
    }
    for (TG_Axis& axis : m_axes) {
        // Every axis is set to scale type 2. OnMouseMove offers an axis's autoscale button only
        // for that type.
        axis.scaleType = 2;
        // The pixels between the plot top (after the indent) and the rectangle top, times
        // valuePerPixel, lower the max. The pixels between the rectangle bottom and the plot
        // bottom raise the min. Each new bound is kept only while min stays below max.
        const float newMax = axis.max - (static_cast<float>(top) - m_graphTop - m_graphIndent) * axis.valuePerPixel;
        if (newMax > axis.min)
            axis.max = newMax;
        const float newMin = axis.min + (m_graphBottom - static_cast<float>(bottom) - m_graphIndent) * axis.valuePerPixel;
        if (newMin < axis.max)
            axis.min = newMin;
    }
    animateScaleUp();
    // A new interval goes through onShowTimeSpanChanging. The end below is built from
    // m_showTimeInterval as it stands after that call.
    if (newInterval != m_showTimeInterval)
        onShowTimeSpanChanging(CTimeSpan{newInterval});
    if (newStart != m_startShowTime) {
        m_startShowTime = newStart;
        m_endShowTime = newStart + m_showTimeInterval;
    }
    onDataChanged();
}

void CQuorGraphWnd::scaleDown()
{
    // Half of the shown span, at least one second. Both ends move out by it, so the interval
    // roughly doubles. For example, 100..160 becomes 70..190.
    const std::int64_t half = std::max<std::int64_t>(m_endShowTime - m_startShowTime, 2) / 2;
    const CTime newStart = m_startShowTime - half;
    const CTime newEnd = m_endShowTime + half;
    const std::int64_t newInterval = std::max<std::int64_t>(newEnd - newStart, kMinShowSeconds);
    for (TG_Axis& axis : m_axes) {
        axis.scaleType = 2;
        // Each axis range also doubles around its middle: 0..10 becomes -5..15.
        const float span = axis.max - axis.min;
        axis.max += span / 2;
        axis.min -= span / 2;
    }
    animateScaleDown();
    if (newInterval != m_showTimeInterval)
        onShowTimeSpanChanging(CTimeSpan{newInterval});
    if (newStart != m_startShowTime) {
        m_startShowTime = newStart;
        m_endShowTime = newStart + m_showTimeInterval;
    }
    onDataChanged();
}

// ---- Buttons ----

void CQuorGraphWnd::OnRestoreButtonClicked()
{
    // The button is hidden even when there is no saved view to restore.
    if (m_restoreButton)
        m_restoreButton->hide();
    const WaitCursor wait;
    if (!m_savedView)
        return;
    // Saved axes are matched by id. A saved axis that no longer exists is skipped, and an axis
    // that has no saved entry keeps its present range.
    for (const Axis& saved : m_savedView->axes) {
        if (TG_Axis* axis = findAxis(saved.id)) {
            axis->scaleType = saved.scaleType;
            axis->min = saved.min;
            axis->max = saved.max;
        }
    }
    m_showTimeInterval = m_savedView->showTimeInterval.seconds;
    m_startShowTime = m_savedView->startShowTime;
    m_endShowTime = m_startShowTime + m_showTimeInterval;
    onDataChanged();
    // Real-time mode is turned back on only if it was on when the view was saved, and only after
    // the restored view is in place.
    if (m_savedView->wasRealTime)
        setRealTimeMode();
    // Dropping the saved view lets the next zoom or pan save a new one through keepViewToRestore.
    m_savedView.reset();
}

void CQuorGraphWnd::OnLegendSHButtonClicked()
{
    const WaitCursor wait;
    m_legendExpanded = !m_legendExpanded;
    if (m_legendButton) {
        // Hidden after each click; OnMouseMove shows it again while the mouse is over the legend.
        m_legendButton->hide();
        m_legendButton->setText(m_legendExpanded ? QStringLiteral("<<") : QStringLiteral(">>"));
    }
    adjustLayout();
}

void CQuorGraphWnd::OnBnShowChannelClicked(int controlId)
{
    const WaitCursor wait;
    // The button's control id minus kChannelButtonBase is the channel id; a missing channel or
    // button is ignored.
    TG_Channel* channel = findChannel(controlId - kChannelButtonBase);
    if (channel != nullptr && channel->button)
        setChannelShow(channel->id, channel->button->isChecked());
}

void CQuorGraphWnd::OnBnAutoscaleAxisClicked(int controlId)
{
    const WaitCursor wait;
    TG_Axis* axis = findAxis(controlId - kAutoscaleButtonBase);
    if (axis == nullptr)
        return;
    // Type 1 marks the axis as autoscaled. The button is hidden, and the pointer to the shown
    // button is cleared if it was this one, so hideAutoscaleButton does not touch it again.
    axis->scaleType = 1;
    if (axis->autoscaleButton) {
        axis->autoscaleButton->hide();
        if (m_shownAutoscaleButton == axis->autoscaleButton.get())
            m_shownAutoscaleButton = nullptr;
    }
    onDataChanged();
}

QString CQuorGraphWnd::OnToolTipNotify(int controlId) const
{
    QString text;
    // Ids from each base up to base + 999 belong to channel or autoscale buttons. Their message
    // depends on the channel's shown state or the axis name. Ids of a channel or axis that does
    // not exist give an empty tip.
    if (controlId >= kChannelButtonBase && controlId <= kChannelButtonBase + 999) {
        if (const TG_Channel* channel = findChannel(controlId - kChannelButtonBase))
            text = CFMsg(40203, QString(CMsg(channel->show ? 40201 : 40202)), channel->name);
    } else if (controlId >= kAutoscaleButtonBase && controlId <= kAutoscaleButtonBase + 999) {
        if (const TG_Axis* axis = findAxis(controlId - kAutoscaleButtonBase))
            text = CFMsg(40204, axis->name);
    } else if (controlId == kLegendButtonId) {
        text = CFMsg(40205, QString(CMsg(m_legendExpanded ? 40201 : 40202)));
    } else if (controlId == kRestoreButtonId) {
        text = CMsg(40206);
    }
    // The text buffer of the request holds 80 characters with its terminator.
    return text.left(kToolTipCharacters);
}

// ---- Time formats and the cursor command ----

void CQuorGraphWnd::OnRemoveCursor()
{
    // Each channel's value popup is hidden along with the cursor.
    m_cursorShown = false;
    for (TG_Channel& channel : m_channels) {
        if (channel.cursorWnd)
            channel.cursorWnd->hide();
    }
    // With m_cursorShown false, updateCursor repaints only the area drawn last; that area is
    // cleared only afterwards, so it still gets erased.
    updateCursor();
    m_cursorDrawnArea = QRect();
}

void CQuorGraphWnd::OnDateViewTime()
{
    // Formats 1 to 4 are the time, date, date-time and short date-time views, in the order the
    // axis menu lists them.
    setTimeFormat(1);
}

void CQuorGraphWnd::OnDateViewDate()
{
    setTimeFormat(2);
}

void CQuorGraphWnd::OnDateViewDatetime()
{
    setTimeFormat(3);
}

void CQuorGraphWnd::OnDateViewDatetimeShort()
{
    setTimeFormat(4);
}

void CQuorGraphWnd::OnContextMenu(QPoint globalPoint)
{
    const QPoint point = mapFromGlobal(globalPoint);
    QMenu menu(this);
    const auto addItem = [&menu](std::uint32_t textId, int command) {
        QAction* action = menu.addAction(CMsg(textId));
        action->setData(command);
        return action;
    };
    // The cursor menu opens when the point is on the shown cursor's grip. The time-axis menu opens
    // only when the last press did not drag (press point equals last point). Anywhere else no menu
    // opens.
    if (m_cursorShown && m_cursorRect.contains(point)) {
        menu.setObjectName(QString::number(kCursorMenuId));
        addItem(40220, kRemoveCursorCommand)->setStatusTip(CMsg(32772));
    } else if (m_axisXRect.contains(point) && m_pressPoint == m_lastPoint) {
        menu.setObjectName(QString::number(kAxisXMenuId));
        // A format outside 1..3 is shown as the fourth item being checked.
        const int current = m_timeFormat >= 1 && m_timeFormat <= 3 ? m_timeFormat : 4;
        const std::pair<std::uint32_t, int> items[] = {{40221, kViewTimeCommand},
                                                       {40222, kViewDateCommand},
                                                       {40223, kViewDateTimeCommand},
                                                       {40224, kViewDateTimeShortCommand}};
        // format counts 1 to 4 alongside the items, so the item whose number equals the current
        // format is checked.
        int format = 1;
        for (const auto& [textId, command] : items) {
            QAction* action = addItem(textId, command);
            action->setCheckable(true);
            action->setChecked(format++ == current);
        }
    } else {
        return;
    }
    const QAction* chosen = execPopupMenu(menu, globalPoint);
    if (chosen == nullptr)
        return;
    // Each action carries its command number in its data, and the command is dispatched on that
    // number.
    switch (chosen->data().toInt()) {
    case kRemoveCursorCommand:
        OnRemoveCursor();
        break;
    case kViewTimeCommand:
        OnDateViewTime();
        break;
    case kViewDateCommand:
        OnDateViewDate();
        break;
    case kViewDateTimeCommand:
        OnDateViewDatetime();
        break;
    case kViewDateTimeShortCommand:
        OnDateViewDatetimeShort();
        break;
    default:
        break;
    }
}

// ---- Buttons of the mouse ----

int CQuorGraphWnd::axisAt(QPoint point) const
{
    // Returns the first axis whose rectangle holds the point. -1 means no axis, the same value
    // m_pressedAxis holds when no axis is pressed.
    for (const TG_Axis& axis : m_axes) {
        if (axis.rect.contains(point))
            return axis.id;
    }
    return -1;
}

void CQuorGraphWnd::keepViewToRestore()
{
    // Only the first zoom or pan of a series saves the view, and only then does the window switch
    // to static mode. The restore turns real-time back on only if the saved state says so.
    if (!m_savedView) {
        m_savedView = std::make_unique<GraphState>();
        saveState(m_savedView.get());
        setStaticMode();
    }
}

void CQuorGraphWnd::hideAutoscaleButton()
{
    if (m_shownAutoscaleButton != nullptr) {
        m_shownAutoscaleButton->hide();
        m_shownAutoscaleButton = nullptr;
    }
}

void CQuorGraphWnd::beginAxisXDrag(std::uint32_t mode, QPoint point)
{
    keepViewToRestore();
    m_mode |= mode;
    setCursor(Qt::PointingHandCursor);
    // m_carry holds the fractional seconds of horizontal moves not yet applied; a new drag starts
    // with none.
    m_carry = 0;
    m_pressPoint = m_lastPoint = point;
    // A value of 0 makes paintEvent draw the dotted focus frame around the time axis; -1 removes
    // it.
    m_axisXPressed = 0;
    updateOverlay(m_axisXRect);
}

void CQuorGraphWnd::beginAxisYDrag(std::uint32_t mode, QPoint point)
{
    // Unlike the time axis, a drag on a Y axis saves no view to restore.
    m_mode |= mode;
    setCursor(Qt::PointingHandCursor);
    m_pressPoint = m_lastPoint = point;
    // paintEvent draws a dotted frame around the pressed axis, and the Y stretch clamps the mouse
    // to that axis's rectangle.
    m_pressedAxis = axisAt(point);
    updateOverlay(m_axesYRect);
    hideAutoscaleButton();
}

void CQuorGraphWnd::endAxisXDrag(std::uint32_t mode)
{
    m_mode &= ~mode;
    unsetCursor();
    m_axisXPressed = -1;
    // The area grows by one pixel on each side so that the frame's outline is repainted too.
    updateOverlay(m_axisXRect.adjusted(-1, -1, 1, 1));
    showRestoreButton();
}

void CQuorGraphWnd::endAxisYDrag(std::uint32_t mode)
{
    m_mode &= ~mode;
    unsetCursor();
    m_pressedAxis = -1;
    updateOverlay(m_axesYRect.adjusted(-1, -1, 1, 1));
}

TG_Axis* CQuorGraphWnd::stepPressedAxis(QPoint point, int* dy)
{
    TG_Axis* axis = findAxis(m_pressedAxis);
    // Returns null when no axis is pressed or the mouse did not move vertically. Otherwise dy is
    // positive for an upward move: from y 100 to y 90 gives 10.
    if (axis == nullptr || point.y() == m_lastPoint.y())
        return nullptr;
    *dy = m_lastPoint.y() - point.y();
    m_lastPoint.setY(point.y());
    axis->scaleType = 2;
    return axis;
}

void CQuorGraphWnd::moveCursorBy(int dx)
{
    // The line's x, the grip rectangle and the channel popups all move together.
    m_cursorX += dx;
    m_cursorRect.translate(dx, 0);
    offsetCursorWnds(dx);
}

void CQuorGraphWnd::OnRButtonDown(QPoint point, Qt::MouseButtons buttons)
{
    // A right press made while the left or middle button is down is ignored.
    if ((buttons & (Qt::LeftButton | Qt::MiddleButton)) != 0)
        return;
    // In the plot, a right drag pans both time and values, unless it starts on the cursor grip.
    // Outside the plot it pans the time axis or a Y axis.
    if (m_graphRect.contains(point) && !(m_cursorShown && m_cursorRect.contains(point))) {
        keepViewToRestore();
        m_mode |= kPanPlot;
        setCursor(Qt::PointingHandCursor);
        m_carry = 0;
        m_pressPoint = m_lastPoint = point;
    } else if (m_axisXRect.contains(point)) {
        beginAxisXDrag(kPanAxisX, point);
    } else if (m_axesYRect.contains(point)) {
        beginAxisYDrag(kPanAxisY, point);
    }
}

void CQuorGraphWnd::OnRButtonUp(QPoint)
{
    // Only one mode ends per release, checked in this order.
    if ((m_mode & kPanPlot) != 0) {
        m_mode &= ~std::uint32_t{kPanPlot};
        unsetCursor();
        showRestoreButton();
    } else if ((m_mode & kPanAxisX) != 0) {
        endAxisXDrag(kPanAxisX);
    } else if ((m_mode & kPanAxisY) != 0) {
        endAxisYDrag(kPanAxisY);
    }
}

void CQuorGraphWnd::OnLButtonDown(QPoint point, Qt::MouseButtons buttons)
{
    // A left press made while the right or middle button is down is ignored.
    if ((buttons & (Qt::RightButton | Qt::MiddleButton)) != 0)
        return;
    if (m_graphRect.contains(point)) {
        if (m_cursorShown && m_cursorRect.contains(point)) {
            m_mode |= kDragCursor;
            setCursor(Qt::SizeHorCursor);
            // m_lastPoint starts at the cursor line's x, so the drag moves the cursor by the
            // mouse's horizontal moves from the press.
            m_lastPoint = QPoint(m_cursorX, point.y());
            updateCursor();
        } else {
            keepViewToRestore();
            m_mode |= kZoomRect;
            setCursor(Qt::CrossCursor);
            m_pressPoint = m_lastPoint = point;
        }
    } else if (m_axisXRect.contains(point)) {
        beginAxisXDrag(kStretchAxisX, point);
    } else if (m_axesYRect.contains(point)) {
        beginAxisYDrag(kStretchAxisY, point);
    }
}

void CQuorGraphWnd::OnLButtonUp(QPoint)
{
    if ((m_mode & kZoomRect) != 0) {
        m_mode &= ~std::uint32_t{kZoomRect};
        unsetCursor();
        // Whether the mouse moved is read before the rectangle is cleared; the whole window is
        // repainted to erase it.
        const bool extent = m_lastPoint != m_pressPoint;
        m_zoomRectShown = false;
        updateOverlay(rect());
        if (extent) {
            // A right-to-left drag zooms out and any other drag zooms in. A click without a move
            // changes nothing, but still shows the restore button for the view saved on the press.
            if (m_lastPoint.x() < m_pressPoint.x())
                scaleDown();
            else
                scaleUp();
        }
        showRestoreButton();
    } else if ((m_mode & kStretchAxisX) != 0) {
        endAxisXDrag(kStretchAxisX);
    } else if ((m_mode & kStretchAxisY) != 0) {
        endAxisYDrag(kStretchAxisY);
    } else if ((m_mode & kDragCursor) != 0) {
        m_mode &= ~std::uint32_t{kDragCursor};
        unsetCursor();
        updateCursor();
    }
}

void CQuorGraphWnd::OnMouseMove(QPoint mousePoint)
{
    // Left drags keep the mouse inside their area.
    QPoint point = mousePoint;
    // Stretch drags keep the point inside the time axis or inside the pressed Y axis.
    if ((m_mode & kStretchAxisX) != 0) {
        point = ClampTo(m_axisXRect, point);
    } else if ((m_mode & kStretchAxisY) != 0) {
        if (const TG_Axis* pressed = findAxis(m_pressedAxis))
            point = ClampTo(pressed->rect, point);
    }

    if (m_legendButton) {
        QRect legend = m_legendRect;
        if (m_legendExpanded)
            legend.setWidth(legend.width() / 2);
        // When the legend is expanded, only its left half brings up the button.
        if (m_legendShow && legend.contains(point)) {
            m_legendButton->show();
            m_legendButton->raise();
        } else if (m_legendButton->isVisible()) {
            m_legendButton->hide();
        }
    }

    // Seconds of a horizontal move and their whole part.
    const auto timeStep = [this, &point](std::int64_t& whole) {
        // Pixels moved left over pixels a second, plus the carry. For example, 5 pixels at 2 a
        // second with a carry of 0.25 gives 2.75 seconds: the whole part is 2 and the carry
        // becomes 0.75. The cast truncates toward zero, so a rightward move gives negative whole
        // seconds.
        const float seconds = m_pixelsPerSecond > 0
            ? static_cast<float>(m_lastPoint.x() - point.x()) / m_pixelsPerSecond + m_carry
            : 0.0f;
        whole = static_cast<std::int64_t>(seconds);
        return seconds;
    };
    // Pans the shown time by the whole seconds of the move; false when the move is less than a second.
    const auto panTime = [this, &point, &timeStep] {
        std::int64_t n = 0;
        const float seconds = timeStep(n);
        // m_lastPoint.x stays put under a whole second, so small moves add up.
        if (n == 0)
            return false;
        offsetEndShowTime(static_cast<int>(n));
        m_lastPoint.setX(point.x());
        m_carry = seconds - static_cast<float>(n);
        return true;
    };

    if ((m_mode & kPanPlot) != 0) {
        if (point == m_lastPoint)
            return;
        panTime();
        // An upward move gives a positive dy and lowers both bounds by dy pixels' worth: 10 pixels
        // at 0.5 a pixel moves the range down by 5, so the curves follow the mouse.
        const int dy = m_lastPoint.y() - point.y();
        m_lastPoint.setY(point.y());
        for (TG_Axis& axis : m_axes) {
            axis.scaleType = 2;
            axis.min -= axis.valuePerPixel * static_cast<float>(dy);
            axis.max -= axis.valuePerPixel * static_cast<float>(dy);
        }
        onDataChanged();
    } else if ((m_mode & kPanAxisX) != 0) {
        // A pan of the time axis repaints only when at least a whole second has passed.
        if (panTime())
            onDataChanged();
    } else if ((m_mode & kZoomRect) != 0) {
        // The zoom rectangle's moving corner is kept inside the plot.
        const QPoint clamped = ClampTo(m_graphRect, point);
        if (clamped == m_lastPoint)
            return;
        m_lastPoint = clamped;
        m_zoomRect = QRect(m_pressPoint, m_lastPoint);
        m_zoomRectShown = true;
        updateOverlay(rect());
    } else if ((m_mode & kStretchAxisX) != 0) {
        std::int64_t n = 0;
        const float seconds = timeStep(n);
        if (n == 0)
            return;
        // Shrinking at the minimum interval shows a forbidden cursor. m_lastPoint is kept, so the
        // next move is measured from the same place.
        if (n < 0 && m_showTimeInterval == kMinShowSeconds) {
            setCursor(Qt::ForbiddenCursor);
            return;
        }
        setCursor(Qt::PointingHandCursor);
        // The start moves back by n and the interval grows by 2n, so both ends move out together.
        // For example, start 100, interval 60 and n 3 give start 97, interval 66 and end 163.
        m_startShowTime -= n;
        m_showTimeInterval = std::max<std::int64_t>(m_showTimeInterval + 2 * n, kMinShowSeconds);
        m_endShowTime = m_startShowTime + m_showTimeInterval;
        onDataChanged();
        m_lastPoint.setX(point.x());
        m_carry = seconds - static_cast<float>(n);
    } else if ((m_mode & kStretchAxisY) != 0) {
        int dy = 0;
        TG_Axis* axis = stepPressedAxis(point, &dy);
        if (axis == nullptr)
            return;
        // An upward move gives a positive d and narrows the range from both ends; a downward move
        // widens it.
        float d = axis->valuePerPixel * static_cast<float>(dy);
        if (d == 0)
            return;
        // When d is too small to change max in float precision, a narrowing is refused. A widening
        // is multiplied by 100, up to 40 times, until it changes max or d stops being finite.
        if (axis->max - d == axis->max) {
            if (d > 0) {
                setCursor(Qt::ForbiddenCursor);
                return;
            }
            for (int i = 0; i < 40 && axis->max - d == axis->max && std::isfinite(d); ++i)
                d *= 100;
        }
        setCursor(Qt::PointingHandCursor);
        // Each bound moves only while min stays below max.
        if (axis->max - d > axis->min)
            axis->max -= d;
        if (axis->min + d < axis->max)
            axis->min += d;
        onDataChanged();
    } else if ((m_mode & kDragCursor) != 0) {
        const QPoint clamped = ClampTo(m_graphRect, point);
        if (clamped.x() == m_lastPoint.x())
            return;
        // The cursor moves by the clamped move, then is pushed back if its grip leaves the plot.
        // For example, with m_graphRight 600, a grip at left 597 with width 6 ends at 603, so dx
        // is -3.
        int dx = clamped.x() - m_lastPoint.x();
        moveCursorBy(dx);
        m_lastPoint.setX(clamped.x());
        dx = 0;
        if (m_cursorRect.left() < static_cast<int>(m_graphLeft))
            dx = static_cast<int>(m_graphLeft) - m_cursorRect.left();
        else if (m_cursorRect.left() + m_cursorRect.width() > static_cast<int>(m_graphRight))
            dx = static_cast<int>(m_graphRight) - (m_cursorRect.left() + m_cursorRect.width());
        if (dx != 0) {
            moveCursorBy(dx);
        }
        updateCursor();
    } else if ((m_mode & kPanAxisY) != 0) {
        int dy = 0;
        TG_Axis* axis = stepPressedAxis(point, &dy);
        if (axis == nullptr)
            return;
        // Pans only the pressed axis, by the same rule as the plot pan.
        axis->min -= axis->valuePerPixel * static_cast<float>(dy);
        axis->max -= axis->valuePerPixel * static_cast<float>(dy);
        onDataChanged();
    } else if (m_cursorShown && m_cursorRect.contains(point)) {
        // Hovering over the grip shows the drag cursor.
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
        // Over the Y axes, the axis under the mouse shows its autoscale button only while it is of
        // scale type 2. A different button shown before is hidden first.
        if (m_axesYRect.contains(point)) {
            TG_Axis* axis = findAxis(axisAt(point));
            QPushButton* button = axis != nullptr ? axis->autoscaleButton.get() : nullptr;
            if (m_shownAutoscaleButton != button)
                hideAutoscaleButton();
            if (axis != nullptr && axis->scaleType == 2 && button != nullptr) {
                button->show();
                button->raise();
                m_shownAutoscaleButton = button;
            }
        } else {
            hideAutoscaleButton();
        }
    }
}

void CQuorGraphWnd::OnMouseLeave()
{
    // The buttons are child widgets. Leaving the window for one of them keeps that one visible.
    if (m_legendButton && m_legendButton->isVisible() && !m_legendButton->underMouse())
        m_legendButton->hide();
    if (m_shownAutoscaleButton != nullptr && !m_shownAutoscaleButton->underMouse()) {
        m_shownAutoscaleButton->hide();
        m_shownAutoscaleButton = nullptr;
    }
}

void CQuorGraphWnd::OnMouseWheel(int delta, QPoint globalPoint)
{
    const QPoint point = mapFromGlobal(globalPoint);
    if (!m_graphRect.contains(point))
        return;
    keepViewToRestore();
    // Wheel back, or a zero delta, zooms in on a half-size rectangle centred on the mouse and
    // pushed inside the plot. For example, a 400x200 plot at (0,0) gives a 200x100 area around the
    // point. Wheel forward zooms out.
    if (delta <= 0) {
        const int left = static_cast<int>(std::lround(m_graphLeft + m_graphWidth / 4));
        const int top = static_cast<int>(std::lround(m_graphTop + m_graphHeight / 4));
        const int right = static_cast<int>(std::lround(m_graphLeft + 3 * m_graphWidth / 4));
        const int bottom = static_cast<int>(m_graphTop + 3 * m_graphHeight / 4);
        QRect area(QPoint(left, top), QPoint(right, bottom));
        area.moveCenter(point);
        if (area.left() < m_graphRect.left())
            area.moveLeft(m_graphRect.left());
        if (area.right() > m_graphRect.right())
            area.moveRight(m_graphRect.right());
        if (area.top() < m_graphRect.top())
            area.moveTop(m_graphRect.top());
        if (area.bottom() > m_graphRect.bottom())
            area.moveBottom(m_graphRect.bottom());
        // The corners stand in for a dragged rectangle, which scaleUp reads from these two points.
        m_pressPoint = area.topLeft();
        m_lastPoint = area.bottomRight();
        scaleUp();
    } else {
        scaleDown();
    }
    showRestoreButton();
}

// ---- Cursor ----

void CQuorGraphWnd::OnLButtonDblClk(QPoint point)
{
    // A double-click while the cursor is shown does nothing.
    if (m_cursorShown)
        return;
    m_cursorShown = true;
    m_cursorX = point.x();
    // The grip is 6 pixels wide, centred on the click, and runs from one pixel below the plot top
    // to one pixel above the plot bottom.
    m_cursorRect = QRect(m_cursorX - 3, static_cast<int>(m_graphTop) + 1, 6,
                         static_cast<int>(m_graphBottom) - 1 - (static_cast<int>(m_graphTop) + 1));
    // When the popups cannot be placed, the cursor is not shown and a message explains why.
    if (!locateCursorWnds()) {
        m_cursorShown = false;
        showMessageBox(CMsg(40210));
        return;
    }
    for (TG_Channel& channel : m_channels) {
        // Only the popups of shown channels that have an axis appear.
        if (channel.show && channel.axisId >= 0 && channel.cursorWnd) {
            channel.cursorWnd->show();
            channel.cursorWnd->raise();
        }
    }
    updateCursor();
}

bool CQuorGraphWnd::locateCursorWnds()
{
    enum class Side { Right, Left, None };
    // Stacks the popups down columns with gaps of d: first to the right of the cursor, moving
    // column by column to the right. It then restarts on the left of the cursor, moving leftwards.
    // Last, it packs them from the plot's top-left corner with gaps of d / 4.
    const int d = m_cursorWndDistance;
    const int left = static_cast<int>(m_graphLeft);
    const int top = static_cast<int>(m_graphTop);
    const int right = static_cast<int>(m_graphRight);
    const int bottom = static_cast<int>(m_graphBottom);
    Side side = Side::Right;
    int x = m_cursorX + d;
    int y = top + d;
    for (TG_Channel& channel : m_channels) {
        if (!channel.cursorWnd)
            continue;
        const int w = channel.cursorWnd->width();
        const int h = channel.cursorWnd->height();
        // A popup that, with its gap, is larger than the plot can never fit.
        if (w + d > right - left || h + d > bottom - top)
            return false;
        // The popup's left edge for the candidate at x: right of x, or left of it on the left side.
        const auto popupLeft = [&] { return side == Side::Left ? x - d - w : x; };
        bool placed = false;
        for (int attempt = 0; attempt < 10000 && !placed; ++attempt) {
            const int pl = popupLeft();
            bool fits = false;
            if (side == Side::Right)
                fits = pl >= left && pl + w + d <= right && y + h + d <= bottom;
            else if (side == Side::Left)
                fits = pl - d >= left && y + h + d <= bottom;
            else
                fits = pl >= left && pl + w <= right && y + h <= bottom;
            if (fits) {
                channel.cursorWnd->move(pl, y);
                // The next popup goes under this one, a gap d lower.
                y += h + d;
                placed = true;
                break;
            }
            // When the right side runs out of room, placing restarts at the top on the left of the
            // cursor.
            if (side == Side::Right && pl + w + d > right) {
                side = Side::Left;
                x = m_cursorX;
                y = top + d;
                continue;
            }
            // When the left side runs out too, placing restarts from the plot's top-left corner,
            // with no gaps kept to the cursor.
            if (side == Side::Left && pl - d < left) {
                side = Side::None;
                x = left + d / 4;
                y = top + d / 4;
                continue;
            }
            if (side == Side::Right) {
                // The next column to the right starts past this popup's width and two gaps.
                x = pl + w + d + d;
                y = top + d;
            } else if (side == Side::Left) {
                x -= w + d;
                y = top + d;
            } else {
                // In the last mode the column moves by one popup width. Placing fails once a popup
                // would pass the right edge.
                x += w;
                y = top + d / 4;
                if (x + w > right)
                    return false;
            }
        }
        // Placing also fails after 10000 tries for one popup.
        if (!placed)
            return false;
    }
    return true;
}

void CQuorGraphWnd::offsetCursorWnds(int dx)
{
    const int d = m_cursorWndDistance;
    const int left = static_cast<int>(m_graphLeft);
    const int right = static_cast<int>(m_graphRight);
    for (TG_Channel& channel : m_channels) {
        if (!channel.cursorWnd)
            continue;
        const QRect popup = channel.cursorWnd->geometry();
        // Each popup moves with the cursor and keeps its y. A popup pushed past the right edge
        // flips to the left of the cursor, and one pushed past the left edge flips to the right.
        // If the flipped place does not fit either, the popup stays where it was.
        int newLeft = popup.left() + dx;
        if (newLeft + popup.width() > right) {
            newLeft = m_cursorX - d - popup.width();
            if (newLeft < left)
                continue;
        } else if (newLeft < left) {
            newLeft = m_cursorX + d;
            if (newLeft + popup.width() > right)
                continue;
        }
        channel.cursorWnd->move(newLeft, popup.top());
    }
}

QRect CQuorGraphWnd::plotArea() const
{
    return m_graphRect;
}
