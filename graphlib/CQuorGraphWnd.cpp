// The graph window's construction, content, channels and axes, time window and modes, appearance and settings.
#include "graphlib/CQuorGraphWnd.h"

#include "graphlib/CFMsg.h"
#include "graphlib/CMsg.h"
#include "graphlib/GraphColors_p.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <ctime>
#include <stdexcept>

using namespace graph_colors;

namespace {

// The shortest show interval: setShowTimeInterval and setHoldTimeInterval raise anything smaller
// to it.
constexpr int kMinShowSeconds = 5;

// A rectangle at the origin that fits `caption` in the button's font: text width plus 14 pixels by
// line height plus 6. makeButton and the language change both size buttons with it, so caption and
// size stay matched.
QRect ButtonRectForText(const QWidget& button, const QString& caption)
{
    const QFontMetrics metrics(button.font());
    return QRect(0, 0, metrics.horizontalAdvance(caption) + 14, metrics.height() + 6);
}

}

// m_clientRect is taken from the widget's rectangle before recalcRectF and setToDefaults run.
// WA_OpaquePaintEvent tells Qt the paint code covers every pixel, so no background is erased
// first; mouse tracking delivers move events with no button held. The window buttons are created
// last, hidden.
CQuorGraphWnd::CQuorGraphWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_clientRect = rect();
    recalcRectF();
    setToDefaults();
    createWindowButtons();
}

CQuorGraphWnd::~CQuorGraphWnd()
{
    // deleteContent stops the timer and destroys channels, axes and buttons in the body, before
    // the QWidget base is destroyed.
    deleteContent();
}

// The unique_ptr owns the button although this window is its Qt parent: resetting the pointer
// deletes the button, and Qt drops it from the window's children. The object name is the control
// id in decimal, e.g. "7" for id 7, and the event filter lets this window see the button's events
// first.
std::unique_ptr<QPushButton> CQuorGraphWnd::makeButton(const QString& caption, int controlId)
{
    auto button = std::make_unique<QPushButton>(caption, this);
    button->setObjectName(QString::number(controlId));
    button->setGeometry(ButtonRectForText(*button, caption));
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    button->installEventFilter(this);
    return button;
}

void CQuorGraphWnd::createWindowButtons()
{
    // The legend button's ">>" is fixed and changeEvent leaves it alone; the restore caption comes
    // from string 40200 and is read again on a language change.
    m_legendButton = makeButton(QStringLiteral(">>"), kLegendButtonId);
    connect(m_legendButton.get(), &QPushButton::clicked, this, [this] { OnLegendSHButtonClicked(); });
    m_restoreButton = makeButton(CMsg(40200), kRestoreButtonId);
    connect(m_restoreButton.get(), &QPushButton::clicked, this, [this] { OnRestoreButtonClicked(); });
}

// On a language change the restore button and every axis's autoscale button get their captions
// again and are resized where they stand, so a longer translation is not clipped; the layout
// follows because button sizes changed. Every event, this one included, then goes on to QWidget.
void CQuorGraphWnd::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        const auto setCaption = [](QPushButton& button, std::uint32_t id) {
            const QString caption = CMsg(id);
            button.setText(caption);
            button.resize(ButtonRectForText(button, caption).size());
        };
        if (m_restoreButton)
            setCaption(*m_restoreButton, 40200);
        for (TG_Axis& axis : m_axes) {
            if (axis.autoscaleButton)
                setCaption(*axis.autoscaleButton, 40212);
        }
        adjustLayout();
    }
    QWidget::changeEvent(event);
}

// The channel's controls are numbered from its id: the checkbox is kChannelButtonBase + id, the
// cursor window kCursorWndBase + id. The click handler captures that number by value, because
// addChannel builds `channel` as a local and moves it into m_channels afterwards, so a reference
// into it would dangle. The checkbox is visible only when the channel has an axis.
void CQuorGraphWnd::createChannelWindows(TG_Channel& channel)
{
    channel.button = std::make_unique<QCheckBox>(channel.name + QStringLiteral("_button"), this);
    channel.button->setObjectName(QString::number(kChannelButtonBase + channel.id));
    channel.button->setGeometry(0, 0, 15, 15);
    channel.button->setFocusPolicy(Qt::NoFocus);
    channel.button->setChecked(channel.show);
    channel.button->setVisible(channel.axisId != -1);
    channel.button->installEventFilter(this);
    const int controlId = kChannelButtonBase + channel.id;
    connect(channel.button.get(), &QCheckBox::clicked, this, [this, controlId] { OnBnShowChannelClicked(controlId); });

    channel.cursorWnd = std::make_unique<CCursorWnd>(this, channel.name);
    channel.cursorWnd->setObjectName(QString::number(kCursorWndBase + channel.id));
    // At the top left until the cursor places it; its size follows its texts.
    channel.cursorWnd->move(0, 0);
    channel.cursorWnd->hide();
}

// The colour, the line pen and the fill brush are set together, so drawing with either matches the
// stored QRgb, alpha included.
void CQuorGraphWnd::setChannelColors(TG_Channel& channel, QRgb color)
{
    channel.color = color;
    channel.pen.setColor(QColor::fromRgba(color));
    channel.brush = QBrush(QColor::fromRgba(color));
}

// Keeps the axis colour, its brush, its arrow pen and its line pen in step.
void CQuorGraphWnd::setAxisColors(TG_Axis& axis, QRgb color)
{
    axis.color = color;
    axis.brush = QBrush(QColor::fromRgba(color));
    axis.arrowPen.setColor(QColor::fromRgba(color));
    axis.pen.setColor(QColor::fromRgba(color));
}

TG_Channel* CQuorGraphWnd::findChannel(int id)
{
    // Linear search by id; nullptr for an unknown id, -1 included. The const overload below reuses
    // this one and modifies nothing.
    const auto it = std::find_if(m_channels.begin(), m_channels.end(), [id](const TG_Channel& c) { return c.id == id; });
    return it == m_channels.end() ? nullptr : &*it;
}

const TG_Channel* CQuorGraphWnd::findChannel(int id) const
{
    return const_cast<CQuorGraphWnd*>(this)->findChannel(id);
}

TG_Axis* CQuorGraphWnd::findAxis(int id)
{
    const auto it = std::find_if(m_axes.begin(), m_axes.end(), [id](const TG_Axis& a) { return a.id == id; });
    return it == m_axes.end() ? nullptr : &*it;
}

const TG_Axis* CQuorGraphWnd::findAxis(int id) const
{
    return const_cast<CQuorGraphWnd*>(this)->findAxis(id);
}

CTime CQuorGraphWnd::currentTime() const
{
    // Wall-clock time in whole seconds; calculateDataRange starts its earliest-time search from it
    // and OnTimer puts the window's end at it.
    return static_cast<CTime>(std::time(nullptr));
}

// ---- Life cycle and content ----

void CQuorGraphWnd::deleteContent()
{
    // clear() runs first, while the channels still exist, so their points are dropped and the data
    // range reset. m_shownAutoscaleButton is nulled because it may point at a button of an axis
    // just destroyed.
    clear();
    while (!m_channels.empty())
        m_channels.pop_back();
    m_axes.clear();
    m_shownAutoscaleButton = nullptr;
    m_legendButton.reset();
    m_restoreButton.reset();
    stopTimer();
    m_savedView.reset();
    m_cursorShown = false;
}

// Only the point lists and rangeEnd are reset; channels, axes and settings stay. With no points
// left, calculateDataRange sets both data times to now and the stored interval to zero.
void CQuorGraphWnd::clear()
{
    {
        std::lock_guard lock(m_lock);
        for (TG_Channel& channel : m_channels) {
            channel.points.Clear();
            channel.rangeEnd = 0;
        }
    }
    calculateDataRange();
    onDataChanged();
}

void CQuorGraphWnd::prepareData()
{
    // Until dataReady, addNextPoint stores points without recomputing the data range or asking for
    // a relayout, so a bulk load costs one recomputation at the end.
    m_loading = true;
}

void CQuorGraphWnd::dataReady()
{
    m_loading = false;
    calculateDataRange();
    onDataChanged();
}

// Returns false for an unknown channel or when Append refuses the point, that is when its time is
// not later than the channel's newest one. The channel's step, the thinning flag and the hold
// interval decide gap markers, thinning and dropping: with a 1 s step, points at 10 s and then 12
// s are 2 s apart, more than 1.5 steps, so a gap marker goes between them.
bool CQuorGraphWnd::addNextPoint(int channelId, float value, const CTime& time)
{
    std::lock_guard lock(m_lock);
    TG_Channel* channel = findChannel(channelId);
    if (channel == nullptr)
        return false;
    if (!channel->points.Append(time, value, channel->stepTimeInterval, m_useMinStep, m_holdTimeInterval))
        return false;
    if (!m_loading) {
        calculateDataRange();
        // A relayout is asked for only when the new point lies inside the shown window, both ends
        // included, and its channel is shown; other points change nothing on screen.
        if (m_startShowTime <= time && time <= m_endShowTime && channel->show)
            m_relayoutPending = true;
    }
    return true;
}

void CQuorGraphWnd::useMinStepTimeInterval(bool use)
{
    // Affects only later appends: points already stored are not thinned again.
    m_useMinStep = use;
}

bool CQuorGraphWnd::isMinStepTimeInterval() const
{
    return m_useMinStep;
}

// ---- Channels ----

int CQuorGraphWnd::addChannel(const QString& name, bool ownAxis)
{
    // Ids are one more than the last channel's, 0 for the first: with ids 0, 1 and 2, removing 1
    // gives the next channel id 3, but removing 2 gives 2 again. Line and marker fill take palette
    // colours by id; the marker outline is opaque black.
    TG_Channel channel;
    channel.id = m_channels.empty() ? 0 : m_channels.back().id + 1;
    channel.name = name;
    channel.pen = QPen(QColor(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    setChannelColors(channel, PaletteEntry(kChannelPalette, channel.id));
    channel.markerLineColor = 0xFF000000;
    channel.markerPen = QPen(QColor::fromRgba(channel.markerLineColor), 1.0);
    channel.markerFillColor = PaletteEntry(kMarkerFillPalette, channel.id);
    channel.markerBrush = QBrush(QColor::fromRgba(channel.markerFillColor));
    // An own axis is named from string 40213 with the channel's name and counts the channel both
    // in its total and as active.
    if (ownAxis) {
        const int axisId = addAxis(CFMsg(40213, name));
        channel.axisId = axisId;
        incTotalChannel(axisId);
        incActiveChannel(axisId);
    }
    createChannelWindows(channel);
    m_channels.push_back(std::move(channel));
    // The layout is redone, and the new cursor window shown while the cursor is, only for a
    // channel with its own axis.
    if (ownAxis) {
        adjustLayout();
        if (m_cursorShown) {
            locateCursorWnds();
            m_channels.back().cursorWnd->show();
        }
    }
    return m_channels.back().id;
}

// The axis counters are lowered before the channel goes; the erase runs under the lock because
// addNextPoint looks channels up under it. With `dropEmptyAxis` the axis is removed once no
// channel counts on it. The layout is redone even for an unknown id.
void CQuorGraphWnd::removeChannel(int id, bool dropEmptyAxis)
{
    const auto it = std::find_if(m_channels.begin(), m_channels.end(), [id](const TG_Channel& c) { return c.id == id; });
    if (it != m_channels.end()) {
        const int axisId = it->axisId;
        decTotalChannel(axisId);
        if (it->show)
            decActiveChannel(axisId);
        {
            std::lock_guard lock(m_lock);
            m_channels.erase(it);
        }
        const TG_Axis* axis = findAxis(axisId);
        if (dropEmptyAxis && axis != nullptr && axis->totalChannels == 0)
            removeAxis(axisId);
    }
    adjustLayout();
}

int CQuorGraphWnd::getChannelsCount() const
{
    return static_cast<int>(m_channels.size());
}

// `ids` must already hold at least getChannelsCount() entries: ids are written in channel order,
// std::invalid_argument is thrown at the first channel with no room (entries written so far stay),
// and entries past the count are left as they were.
void CQuorGraphWnd::getAllChannelsId(std::vector<unsigned int>& ids) const
{
    std::size_t index = 0;
    for (const TG_Channel& channel : m_channels) {
        if (index >= ids.size())
            throw std::invalid_argument("the channel id array is too short");
        ids[index++] = static_cast<unsigned int>(channel.id);
    }
}

void CQuorGraphWnd::setChannelShow(int id, bool show)
{
    // Returns at once when the state is unchanged, so the axis's active count moves once per real
    // change. The checkbox is kept in step and, while the cursor is shown, the cursor window is
    // visible only for a shown channel with an axis.
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || channel->show == show)
        return;
    channel->show = show;
    if (show)
        incActiveChannel(channel->axisId);
    else
        decActiveChannel(channel->axisId);
    if (channel->button)
        channel->button->setChecked(show);
    adjustLayout();
    if (m_cursorShown) {
        locateCursorWnds();
        if (channel->cursorWnd)
            channel->cursorWnd->setVisible(show && channel->axisId >= 0);
    }
}

bool CQuorGraphWnd::isChannelShow(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr && channel->show;
}

void CQuorGraphWnd::setChannelName(int id, const QString& name)
{
    // The new name also becomes the cursor window's title, and the layout is redone.
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr)
        return;
    channel->name = name;
    if (channel->cursorWnd)
        channel->cursorWnd->SetTitle(name);
    adjustLayout();
}

QString CQuorGraphWnd::getChannelName(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? channel->name : QString();
}

void CQuorGraphWnd::setChannelColor(int id, COLORREF color)
{
    // Compared after FromColorRef, so setting the stored colour again costs no repaint.
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || channel->color == FromColorRef(color))
        return;
    setChannelColors(*channel, FromColorRef(color));
    invalidateGraph();
}

COLORREF CQuorGraphWnd::getChannelColor(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? ToColorRef(channel->color) : 0;
}

void CQuorGraphWnd::setChannelWidth(int id, float width)
{
    TG_Channel* channel = findChannel(id);
    // Exact float comparison: only a bit-equal width counts as unchanged.
    if (channel == nullptr || channel->pen.widthF() == width)
        return;
    channel->pen.setWidthF(width);
    invalidateGraph();
}

float CQuorGraphWnd::getChannelWidth(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? static_cast<float>(channel->pen.widthF()) : 0.0f;
}

void CQuorGraphWnd::setChannelStepTimeInterval(int id, float seconds)
{
    // A step that is zero, negative or NaN is refused, since !(seconds > 0) holds for NaN too.
    // SetStep rebuilds every gap marker, which shifts entry indexes, so rangeEnd is looked up
    // again. Example: points at 0, 5 and 10 s carry no marker at a 10 s step (5 is under 15), but
    // at a 1 s step markers follow 0 and 5, and the point at 10 s moves from index 2 to 4.
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || !(seconds > 0) || channel->stepTimeInterval == seconds)
        return;
    std::lock_guard lock(m_lock);
    channel->stepTimeInterval = seconds;
    channel->points.SetStep(seconds);
    channel->rangeEnd = getRangeLastPoint(*channel);
    invalidateGraph();
}

float CQuorGraphWnd::getChannelStepTimeInterval(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? channel->stepTimeInterval : 0.0f;
}

void CQuorGraphWnd::setChannelScaleType(int, int)
{
    // Every channel's bounds follow its data.
}

// 1 for an unknown channel.
int CQuorGraphWnd::getChannelScaleType(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? channel->scaleType : 1;
}

void CQuorGraphWnd::setChannelMin(int id, float value)
{
    // The bound is always stored, but axes and graph are recomputed only when the channel's scale
    // type is 2; otherwise the value is only kept.
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || channel->min == value)
        return;
    channel->min = value;
    if (channel->scaleType == 2)
        onDataChanged();
}

void CQuorGraphWnd::setChannelMax(int id, float value)
{
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || channel->max == value)
        return;
    channel->max = value;
    if (channel->scaleType == 2)
        onDataChanged();
}

void CQuorGraphWnd::setChannelDeltaY(int id, float value)
{
    // Same pattern as the bounds, with recomputation only under scale type 3.
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || channel->deltaY == value)
        return;
    channel->deltaY = value;
    if (channel->scaleType == 3)
        onDataChanged();
}

float CQuorGraphWnd::getChannelMin(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? channel->min : 0.0f;
}

float CQuorGraphWnd::getChannelMax(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? channel->max : 0.0f;
}

float CQuorGraphWnd::getChannelDeltaY(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? channel->deltaY : 0.0f;
}

void CQuorGraphWnd::setMarkerType(int id, int type)
{
    // Any int is stored; getMarkerTypeAsString names only types 0 to 4.
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || channel->markerType == type)
        return;
    channel->markerType = type;
    invalidateGraph();
}

int CQuorGraphWnd::getMarkerType(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? channel->markerType : 0;
}

void CQuorGraphWnd::setMarkerLineColor(int id, COLORREF color)
{
    TG_Channel* channel = findChannel(id);
    // The marker pen follows the new outline colour; the fill setter below does the same for the
    // brush.
    if (channel == nullptr || channel->markerLineColor == FromColorRef(color))
        return;
    channel->markerLineColor = FromColorRef(color);
    channel->markerPen.setColor(QColor::fromRgba(channel->markerLineColor));
    invalidateGraph();
}

void CQuorGraphWnd::setMarkerFillColor(int id, COLORREF color)
{
    TG_Channel* channel = findChannel(id);
    if (channel == nullptr || channel->markerFillColor == FromColorRef(color))
        return;
    channel->markerFillColor = FromColorRef(color);
    channel->markerBrush = QBrush(QColor::fromRgba(channel->markerFillColor));
    invalidateGraph();
}

COLORREF CQuorGraphWnd::getMarkerLineColor(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? ToColorRef(channel->markerLineColor) : 0;
}

COLORREF CQuorGraphWnd::getMarkerFillColor(int id) const
{
    const TG_Channel* channel = findChannel(id);
    return channel != nullptr ? ToColorRef(channel->markerFillColor) : 0;
}

int CQuorGraphWnd::getAxisId(int channelId) const
{
    // -1 both for an unknown channel and for one without an axis.
    const TG_Channel* channel = findChannel(channelId);
    return channel != nullptr ? channel->axisId : -1;
}

// ---- Axes ----

int CQuorGraphWnd::addAxis(QString name)
{
    // Axis ids follow the channel scheme: last id plus one, 0 for the first. Axes use the channel
    // palette, so axis n and channel n start with the same colour. Values print with the
    // printf-style "%0.2f". The autoscale button starts hidden and its handler captures the
    // control number by value, since `axis` is moved into m_axes. No layout happens here;
    // addChannel lays out afterwards.
    TG_Axis axis;
    axis.id = m_axes.empty() ? 0 : m_axes.back().id + 1;
    axis.name = std::move(name);
    axis.font = QFont(QStringLiteral("Arial"));
    axis.font.setPointSizeF(8);
    axis.arrowPen = QPen(QColor(), 1.0);
    axis.pen = QPen(QColor(), 1.0);
    setAxisColors(axis, PaletteEntry(kChannelPalette, axis.id));
    axis.numberFormat = QStringLiteral("%0.2f");
    axis.autoscaleButton = makeButton(CMsg(40212), kAutoscaleButtonBase + axis.id);
    const int controlId = kAutoscaleButtonBase + axis.id;
    connect(axis.autoscaleButton.get(), &QPushButton::clicked, this,
            [this, controlId] { OnBnAutoscaleAxisClicked(controlId); });
    m_axes.push_back(std::move(axis));
    return m_axes.back().id;
}

// Channels on the axis are detached to -1 and their checkboxes hidden; m_shownAutoscaleButton and
// m_pressedAxis are reset first when they refer to it, because erasing the axis destroys its
// button. The layout is redone even for an unknown id.
void CQuorGraphWnd::removeAxis(int id)
{
    const auto it = std::find_if(m_axes.begin(), m_axes.end(), [id](const TG_Axis& a) { return a.id == id; });
    if (it != m_axes.end()) {
        for (TG_Channel& channel : m_channels) {
            if (channel.axisId != id)
                continue;
            channel.axisId = -1;
            if (channel.button)
                channel.button->hide();
        }
        if (m_shownAutoscaleButton == it->autoscaleButton.get())
            m_shownAutoscaleButton = nullptr;
        if (m_pressedAxis == id)
            m_pressedAxis = -1;
        m_axes.erase(it);
    }
    adjustLayout();
}

void CQuorGraphWnd::assignAxisToChannel(int channelId, int axisId)
{
    // The channel's counts move from its old axis to `axisId`; -1 detaches it. An id with no axis
    // is stored but counted nowhere, because the counter helpers ignore unknown ids. The checkbox
    // is shown whenever the new id is not -1.
    TG_Channel* channel = findChannel(channelId);
    if (channel == nullptr)
        return;
    if (channel->axisId != -1) {
        decTotalChannel(channel->axisId);
        if (channel->show)
            decActiveChannel(channel->axisId);
    }
    channel->axisId = axisId;
    if (axisId != -1) {
        incTotalChannel(axisId);
        if (channel->show)
            incActiveChannel(axisId);
        if (channel->button)
            channel->button->show();
    }
    adjustLayout();
}

int CQuorGraphWnd::getAxesCount() const
{
    return static_cast<int>(m_axes.size());
}

void CQuorGraphWnd::getAllAxesId(std::vector<unsigned int>& ids) const
{
    // Same contract as getAllChannelsId: `ids` must be long enough beforehand, or
    // std::invalid_argument is thrown.
    std::size_t index = 0;
    for (const TG_Axis& axis : m_axes) {
        if (index >= ids.size())
            throw std::invalid_argument("the axis id array is too short");
        ids[index++] = static_cast<unsigned int>(axis.id);
    }
}

int CQuorGraphWnd::getAxisIdByName(const QString& name) const
{
    // The first axis whose name matches exactly, case included; -1 when none does.
    for (const TG_Axis& axis : m_axes) {
        if (axis.name == name)
            return axis.id;
    }
    return -1;
}

void CQuorGraphWnd::setAxisName(int id, const QString& name)
{
    TG_Axis* axis = findAxis(id);
    if (axis == nullptr)
        return;
    axis->name = name;
    adjustLayout();
}

QString CQuorGraphWnd::getAxisName(int id) const
{
    const TG_Axis* axis = findAxis(id);
    return axis != nullptr ? axis->name : QString();
}

void CQuorGraphWnd::setAxisNameShow(int id, bool show)
{
    TG_Axis* axis = findAxis(id);
    if (axis == nullptr || axis->nameShow == show)
        return;
    axis->nameShow = show;
    adjustLayout();
}

bool CQuorGraphWnd::isAxisNameShow(int id) const
{
    const TG_Axis* axis = findAxis(id);
    return axis != nullptr && axis->nameShow;
}

void CQuorGraphWnd::setAxisColor(int id, COLORREF color)
{
    TG_Axis* axis = findAxis(id);
    if (axis == nullptr || axis->color == FromColorRef(color))
        return;
    setAxisColors(*axis, FromColorRef(color));
    invalidateAxesY();
}

COLORREF CQuorGraphWnd::getAxisColor(int id) const
{
    const TG_Axis* axis = findAxis(id);
    return axis != nullptr ? ToColorRef(axis->color) : 0;
}

void CQuorGraphWnd::setAxisNumberAfterPoint(int id, int digits)
{
    TG_Axis* axis = findAxis(id);
    // Negative counts are refused. The printf-style format is rebuilt from the count, e.g. 3 gives
    // "%0.3f".
    if (axis == nullptr || digits < 0 || axis->numberAfterPoint == digits)
        return;
    axis->numberAfterPoint = digits;
    axis->numberFormat = QStringLiteral("%0.") + QString::number(digits) + QLatin1Char('f');
    adjustLayout();
}

int CQuorGraphWnd::getAxisNumberAfterPoint(int id) const
{
    const TG_Axis* axis = findAxis(id);
    return axis != nullptr ? axis->numberAfterPoint : 0;
}

void CQuorGraphWnd::setAxisScaleType(int id, int type)
{
    TG_Axis* axis = findAxis(id);
    // Only types 1 and 2 are accepted; axes and graph are recomputed even when the type is
    // unchanged.
    if (axis == nullptr || (type != 1 && type != 2))
        return;
    axis->scaleType = type;
    onDataChanged();
}

int CQuorGraphWnd::getAxisScaleType(int id) const
{
    const TG_Axis* axis = findAxis(id);
    return axis != nullptr ? axis->scaleType : 1;
}

void CQuorGraphWnd::setAxisMin(int id, float value)
{
    // Stored always; axes and graph are recomputed only under scale type 2, and setAxisMax below
    // does the same.
    TG_Axis* axis = findAxis(id);
    if (axis == nullptr || axis->min == value)
        return;
    axis->min = value;
    if (axis->scaleType == 2)
        onDataChanged();
}

void CQuorGraphWnd::setAxisMax(int id, float value)
{
    TG_Axis* axis = findAxis(id);
    if (axis == nullptr || axis->max == value)
        return;
    axis->max = value;
    if (axis->scaleType == 2)
        onDataChanged();
}

float CQuorGraphWnd::getAxisMin(int id) const
{
    const TG_Axis* axis = findAxis(id);
    return axis != nullptr ? axis->min : 0.0f;
}

float CQuorGraphWnd::getAxisMax(int id) const
{
    const TG_Axis* axis = findAxis(id);
    return axis != nullptr ? axis->max : 0.0f;
}

void CQuorGraphWnd::setAxesIndent(int indent)
{
    // Negative indents are refused; the float member is compared with the int converted.
    if (indent < 0 || m_axesIndent == static_cast<float>(indent))
        return;
    m_axesIndent = static_cast<float>(indent);
    adjustLayout();
}

int CQuorGraphWnd::getAxesIndent() const
{
    return static_cast<int>(m_axesIndent);
}

void CQuorGraphWnd::incTotalChannel(int axisId)
{
    // Each counter helper does nothing for an unknown axis id, -1 included, so callers need not
    // check whether a channel has an axis.
    if (TG_Axis* axis = findAxis(axisId))
        ++axis->totalChannels;
}

void CQuorGraphWnd::decTotalChannel(int axisId)
{
    if (TG_Axis* axis = findAxis(axisId))
        --axis->totalChannels;
}

void CQuorGraphWnd::incActiveChannel(int axisId)
{
    if (TG_Axis* axis = findAxis(axisId))
        ++axis->activeChannels;
}

void CQuorGraphWnd::decActiveChannel(int axisId)
{
    if (TG_Axis* axis = findAxis(axisId))
        --axis->activeChannels;
}

std::size_t CQuorGraphWnd::getRangeLastPoint(const TG_Channel& channel) const
{
    // The last entry index drawn for the window ending at m_endShowTime; Size() for an empty list.
    return channel.points.RangeLast(m_endShowTime);
}

// ---- Time window and modes ----

void CQuorGraphWnd::calculateDataRange()
{
    // Only channels with an axis and at least one point count. The search starts from now as
    // earliest and 0 as latest: points from 100 to 400 s at a current time of 1000 give 100 to 400
    // and a stored interval of 300. With no such point latest stays below earliest, and both ends
    // become now with a stored interval of 0.
    std::lock_guard lock(m_lock);
    CTime earliest = currentTime();
    CTime latest = 0;
    for (const TG_Channel& channel : m_channels) {
        if (channel.axisId < 0 || channel.points.Empty())
            continue;
        earliest = std::min(earliest, channel.points.Front().time);
        latest = std::max(latest, channel.points.Back().time);
    }
    // Nothing is written when both ends are as before.
    if (earliest == m_startDataTime && latest == m_endDataTime)
        return;
    m_startDataTime = earliest;
    m_endDataTime = latest;
    if (latest < earliest) {
        m_startDataTime = m_endDataTime = earliest;
        m_storedTimeInterval = 0;
    } else {
        m_storedTimeInterval = latest - earliest;
    }
}

void CQuorGraphWnd::onShowTimeSpanChanging(CTimeSpan span)
{
    // A longer span keeps the start and moves the end, a shorter one keeps the end and moves the
    // start: from 100 to 160 (60 s), a span of 90 gives 100 to 190, a span of 30 gives 130 to 160.
    // Axes and graph are then recomputed.
    const std::int64_t old = m_showTimeInterval;
    m_showTimeInterval = span.seconds;
    if (span.seconds > old)
        m_endShowTime = m_startShowTime + span.seconds;
    else
        m_startShowTime = m_endShowTime - span.seconds;
    onDataChanged();
}

void CQuorGraphWnd::offsetEndShowTime(int seconds)
{
    // Both ends move by the same amount, negative towards the past; nothing is recomputed here.
    m_startShowTime += seconds;
    m_endShowTime += seconds;
}

void CQuorGraphWnd::onDataChanged()
{
    recalcAxes();
    recalcGraph();
}

void CQuorGraphWnd::setHoldTimeInterval(int seconds)
{
    // Static mode has no upper bound: the program holds the whole loaded period.
    std::int64_t value = seconds;
    // The range depends on the mode at the time of the call: real-time clamps to 10 s to 86400 s,
    // static only raises negatives to 0, and a later mode switch does not clamp again. A hold
    // shorter than the show interval shrinks the window, not below kMinShowSeconds: with a 60 s
    // window, a real-time hold of 3 becomes 10 and the window 10 s; a static hold of 2 stays 2 and
    // the window becomes 5 s.
    if (isRealTimeMode())
        value = std::clamp<std::int64_t>(value, 10, 86400);
    else
        value = std::max<std::int64_t>(value, 0);
    if (value == m_holdTimeInterval)
        return;
    m_holdTimeInterval = value;
    if (value < m_showTimeInterval)
        onShowTimeSpanChanging(CTimeSpan{std::max<std::int64_t>(value, kMinShowSeconds)});
}

void CQuorGraphWnd::setHoldTimeInterval(const CTimeSpan& span)
{
    // Clamped to the int range before narrowing, so a very long span does not wrap to a negative
    // number.
    setHoldTimeInterval(static_cast<int>(std::clamp<std::int64_t>(span.seconds, INT32_MIN, INT32_MAX)));
}

int CQuorGraphWnd::getHoldTimeInterval() const
{
    return static_cast<int>(m_holdTimeInterval);
}

void CQuorGraphWnd::setShowTimeInterval(int seconds)
{
    // Anything under 5 s, negatives included, becomes 5 s; onShowTimeSpanChanging then decides
    // which end moves.
    const std::int64_t value = std::max(seconds, kMinShowSeconds);
    if (value != m_showTimeInterval)
        onShowTimeSpanChanging(CTimeSpan{value});
}

void CQuorGraphWnd::setShowTimeInterval(CTimeSpan span)
{
    // Clamped to the int range before narrowing, as in setHoldTimeInterval.
    setShowTimeInterval(static_cast<int>(std::clamp<std::int64_t>(span.seconds, INT32_MIN, INT32_MAX)));
}

int CQuorGraphWnd::getShowTimeInterval() const
{
    return static_cast<int>(m_showTimeInterval);
}

int CQuorGraphWnd::getStoredTimeInterval() const
{
    return static_cast<int>(m_storedTimeInterval);
}

void CQuorGraphWnd::setStartShowTime(CTime time)
{
    // The window length is kept: the end follows the new start.
    m_startShowTime = time;
    m_endShowTime = time + m_showTimeInterval;
    onDataChanged();
}

void CQuorGraphWnd::setEndShowTime(CTime time)
{
    // The start follows the new end at the same length; OnTimer uses this to keep the window's
    // right edge at now.
    m_endShowTime = time;
    m_startShowTime = time - m_showTimeInterval;
    onDataChanged();
}

CTime CQuorGraphWnd::getStartShowTime() const
{
    return m_startShowTime;
}

CTime CQuorGraphWnd::getEndShowTime() const
{
    return m_endShowTime;
}

CTime CQuorGraphWnd::getStartDataTime() const
{
    return m_startDataTime;
}

CTime CQuorGraphWnd::getEndDataTime() const
{
    return m_endDataTime;
}

void CQuorGraphWnd::stopTimer()
{
    // 0 means no timer; it is reset so a second call does nothing.
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void CQuorGraphWnd::startTimer()
{
    // QObject::startTimer returns 0 when it cannot start a timer, which leaves the window as if
    // none ran.
    m_timerId = QObject::startTimer(m_timerPeriodMs);
}

void CQuorGraphWnd::setStaticMode()
{
    stopTimer();
    // The static bit replaces the real-time bit; any other mode bits stay.
    m_mode = (m_mode & ~std::uint32_t{kRealTimeMode}) | kStaticMode;
}

void CQuorGraphWnd::setRealTimeMode()
{
    // A running timer is stopped first so only one ever runs, also when the window is already in
    // real-time mode.
    stopTimer();
    startTimer();
    m_mode = (m_mode & ~std::uint32_t{kStaticMode}) | kRealTimeMode;
}

bool CQuorGraphWnd::isStaticMode() const
{
    return (m_mode & kStaticMode) != 0;
}

bool CQuorGraphWnd::isRealTimeMode() const
{
    return (m_mode & kRealTimeMode) != 0;
}

void CQuorGraphWnd::OnTimer(int timerId)
{
    // Only the window's current timer counts, so an event from a stopped one is ignored. Each tick
    // moves the window's end to now, length kept, and asks for a repaint.
    if (timerId == m_timerId && m_timerId != 0) {
        setEndShowTime(currentTime());
        update();
    }
}

void CQuorGraphWnd::resetToAutoscale()
{
    // A saved view, when there is one, gives back its show interval and start, the end following
    // from them, and real-time mode if it was on; it is then dropped, so another reset keeps the
    // window where it is. Every axis returns to scale type 1, and the recomputation runs under a
    // wait cursor restored afterwards.
    if (m_restoreButton)
        m_restoreButton->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_savedView) {
        m_showTimeInterval = m_savedView->showTimeInterval.seconds;
        m_startShowTime = m_savedView->startShowTime;
        m_endShowTime = m_startShowTime + m_showTimeInterval;
        if (m_savedView->wasRealTime)
            setRealTimeMode();
        m_savedView.reset();
    }
    for (TG_Axis& axis : m_axes)
        axis.scaleType = 1;
    onDataChanged();
    QApplication::restoreOverrideCursor();
}

// ---- Appearance ----

namespace {

// Stores a non-negative value; true when it changed.
bool SetMetric(float& metric, int value)
{
    // The float is compared with the int converted, so 5 on a metric holding 5.0 is no change and
    // causes no layout.
    if (value < 0 || metric == static_cast<float>(value))
        return false;
    metric = static_cast<float>(value);
    return true;
}

}

void CQuorGraphWnd::setIndents(int indent)
{
    // All four indents take one value; a negative one is ignored, and the layout is redone only
    // when at least one indent differs.
    if (indent < 0)
        return;
    const float value = static_cast<float>(indent);
    if (m_indentUp == value && m_indentDown == value && m_indentLeft == value && m_indentRight == value)
        return;
    m_indentUp = m_indentDown = m_indentLeft = m_indentRight = value;
    adjustLayout();
}

// Defines a layout metric's setter and getter: the setter keeps negative and unchanged values out
// and lays the window out again only on a change; the getter truncates the stored float, so a
// metric scaled to 7.5 reads as 7.
#define GRAPH_METRIC_ACCESSORS(Name, member)                                                                       \
    void CQuorGraphWnd::set##Name(int value)                                                                       \
    {                                                                                                              \
        if (SetMetric(member, value))                                                                              \
            adjustLayout();                                                                                        \
    }                                                                                                              \
    int CQuorGraphWnd::get##Name() const { return static_cast<int>(member); }

GRAPH_METRIC_ACCESSORS(IndentUp, m_indentUp)
GRAPH_METRIC_ACCESSORS(IndentDown, m_indentDown)
GRAPH_METRIC_ACCESSORS(IndentLeft, m_indentLeft)
GRAPH_METRIC_ACCESSORS(IndentRight, m_indentRight)
GRAPH_METRIC_ACCESSORS(TitleIndentUp, m_titleIndentUp)
GRAPH_METRIC_ACCESSORS(TitleIndentDown, m_titleIndentDown)
GRAPH_METRIC_ACCESSORS(LegendIndentUp, m_legendIndentUp)
GRAPH_METRIC_ACCESSORS(LegendIndentDown, m_legendIndentDown)
GRAPH_METRIC_ACCESSORS(LegendIndentLeft, m_legendIndentLeft)
GRAPH_METRIC_ACCESSORS(LegendIndentRight, m_legendIndentRight)
GRAPH_METRIC_ACCESSORS(LegendXSpaces, m_legendXSpaces)
GRAPH_METRIC_ACCESSORS(LegendYSpaces, m_legendYSpaces)

#undef GRAPH_METRIC_ACCESSORS

void CQuorGraphWnd::setTitleShow(bool show)
{
    if (m_titleShow == show)
        return;
    m_titleShow = show;
    adjustLayout();
}

bool CQuorGraphWnd::isTitleShow() const
{
    return m_titleShow;
}

void CQuorGraphWnd::setLegendShow(bool show)
{
    if (m_legendShow == show)
        return;
    m_legendShow = show;
    adjustLayout();
}

bool CQuorGraphWnd::isLegendShow() const
{
    return m_legendShow;
}

void CQuorGraphWnd::setTitle(const QString& title)
{
    m_title = title;
    adjustLayout();
}

QString CQuorGraphWnd::getTitle() const
{
    return m_title;
}

void CQuorGraphWnd::setTitleFont(LOGFONTW* font, int size)
{
    // The face name is read up to its first NUL or the array's end, so a name filling all of
    // lfFaceName is not overrun. `size` is in tenths of a point with integer division: 120 gives
    // 12 pt, 95 gives 9 pt, anything below 20 gives 1 pt. Bold only for a weight of exactly 700,
    // so 600 or 800 are not bold; lfHeight is not used.
    if (font == nullptr)
        return;
    std::size_t length = 0;
    while (length < std::size(font->lfFaceName) && font->lfFaceName[length] != L'\0')
        ++length;
    QFont title(QString::fromWCharArray(font->lfFaceName, static_cast<qsizetype>(length)));
    title.setPointSizeF(std::max(size / 10, 1));
    title.setBold(font->lfWeight == 700);
    title.setItalic(font->lfItalic != 0);
    title.setUnderline(font->lfUnderline != 0);
    title.setStrikeOut(font->lfStrikeOut != 0);
    m_titleFont = title;
    adjustLayout();
}

void CQuorGraphWnd::getTitleFont(LOGFONTW*) const
{
}

// Each colour setter compares in converted form, returns on no change, and otherwise stores the
// colour and calls the given invalidate function; the getter converts back with ToColorRef.
#define GRAPH_COLOR_ACCESSORS(Name, member, invalidate)                                                            \
    void CQuorGraphWnd::set##Name(COLORREF color)                                                                  \
    {                                                                                                              \
        if (member == FromColorRef(color))                                                                         \
            return;                                                                                                \
        member = FromColorRef(color);                                                                              \
        invalidate();                                                                                              \
    }                                                                                                              \
    COLORREF CQuorGraphWnd::get##Name() const { return ToColorRef(member); }

GRAPH_COLOR_ACCESSORS(TitleColor, m_titleColor, invalidateHead)
GRAPH_COLOR_ACCESSORS(LegendColor, m_legendColor, invalidateLegend)
GRAPH_COLOR_ACCESSORS(LegendBgColor, m_legendBgColor, invalidateLegend)
GRAPH_COLOR_ACCESSORS(BgColor, m_bgColor, invalidateBorder)

#undef GRAPH_COLOR_ACCESSORS

void CQuorGraphWnd::setLegendBorderColor(COLORREF color)
{
    if (m_legendBorderColor == FromColorRef(color))
        return;
    // The legend border pen follows the colour.
    m_legendBorderColor = FromColorRef(color);
    m_legendBorderPen.setColor(QColor::fromRgba(m_legendBorderColor));
    invalidateLegend();
}

COLORREF CQuorGraphWnd::getLegendBorderColor() const
{
    return ToColorRef(m_legendBorderColor);
}

void CQuorGraphWnd::setLegendTransparent(bool transparent)
{
    if (m_legendTransparent == transparent)
        return;
    m_legendTransparent = transparent;
    invalidateLegend();
}

bool CQuorGraphWnd::isLegendTransparent() const
{
    return m_legendTransparent;
}

void CQuorGraphWnd::setLegendBorderShow(bool show)
{
    if (m_legendBorderShow == show)
        return;
    m_legendBorderShow = show;
    invalidateLegend();
}

bool CQuorGraphWnd::isLegendBorderShow() const
{
    return m_legendBorderShow;
}

void CQuorGraphWnd::setGridStepXPixel(int pixels)
{
    // Clamped to 25 to 32000 pixels, e.g. 10 becomes 25; unlike most setters the graph is
    // repainted even when the value is unchanged. The Y step below behaves the same.
    m_gridStepXPixel = static_cast<float>(std::clamp(pixels, 25, 32000));
    invalidateGraph();
}

void CQuorGraphWnd::setGridStepYPixel(int pixels)
{
    m_gridStepYPixel = static_cast<float>(std::clamp(pixels, 25, 32000));
    invalidateGraph();
}

int CQuorGraphWnd::getGridStepXPixel() const
{
    return static_cast<int>(m_gridStepXPixel);
}

int CQuorGraphWnd::getGridStepYPixel() const
{
    return static_cast<int>(m_gridStepYPixel);
}

void CQuorGraphWnd::setGridColor(COLORREF color)
{
    // No equality check: the pen is recoloured and the graph repainted on every call.
    m_gridColor = FromColorRef(color);
    m_gridPen.setColor(QColor::fromRgba(m_gridColor));
    invalidateGraph();
}

COLORREF CQuorGraphWnd::getGridColor() const
{
    return ToColorRef(m_gridColor);
}

void CQuorGraphWnd::setGridXShow(bool show)
{
    if (m_gridXShow == show)
        return;
    m_gridXShow = show;
    invalidateGraph();
}

void CQuorGraphWnd::setGridYShow(bool show)
{
    if (m_gridYShow == show)
        return;
    m_gridYShow = show;
    invalidateGraph();
}

bool CQuorGraphWnd::isGridXShow() const
{
    return m_gridXShow;
}

bool CQuorGraphWnd::isGridYShow() const
{
    return m_gridYShow;
}

void CQuorGraphWnd::setTimeFormat(int format)
{
    // Any int is stored; the layout is redone on every change.
    if (m_timeFormat == format)
        return;
    m_timeFormat = format;
    adjustLayout();
}

int CQuorGraphWnd::getTimeFormat() const
{
    return m_timeFormat;
}

void CQuorGraphWnd::setAxisXColor(COLORREF color)
{
    if (m_axisXColor == FromColorRef(color))
        return;
    // Both the X axis's arrow pen and its line pen take the colour.
    m_axisXColor = FromColorRef(color);
    m_axisXArrowPen.setColor(QColor::fromRgba(m_axisXColor));
    m_axisXPen.setColor(QColor::fromRgba(m_axisXColor));
    invalidateAxisX();
}

COLORREF CQuorGraphWnd::getAxisXColor() const
{
    return ToColorRef(m_axisXColor);
}

void CQuorGraphWnd::setBorderShow(bool show)
{
    if (m_borderShow == show)
        return;
    m_borderShow = show;
    invalidateGraph();
}

bool CQuorGraphWnd::isBorderShow() const
{
    return m_borderShow;
}

void CQuorGraphWnd::setBorderColor(COLORREF color)
{
    if (m_borderColor == FromColorRef(color))
        return;
    m_borderColor = FromColorRef(color);
    m_borderPen.setColor(QColor::fromRgba(m_borderColor));
    invalidateGraph();
}

COLORREF CQuorGraphWnd::getBorderColor() const
{
    return ToColorRef(m_borderColor);
}

// ---- Settings ----

#define GRAPH_FOR_EACH_METRIC(apply)                                                                               \
    apply(indentUp, m_indentUp) apply(indentDown, m_indentDown) apply(indentLeft, m_indentLeft)                    \
    apply(indentRight, m_indentRight) apply(titleIndentUp, m_titleIndentUp)                                        \
    apply(titleIndentDown, m_titleIndentDown) apply(legendXSpaces, m_legendXSpaces)                                \
    apply(legendYSpaces, m_legendYSpaces) apply(legendIndentUp, m_legendIndentUp)                                  \
    apply(legendIndentDown, m_legendIndentDown) apply(legendIndentLeft, m_legendIndentLeft)                        \
    apply(legendIndentRight, m_legendIndentRight) apply(legendSampleWidth, m_legendSampleWidth)                    \
    apply(legendMarkerWidth, m_legendMarkerWidth) apply(gridStepXPixel, m_gridStepXPixel)                          \
    apply(gridStepYPixel, m_gridStepYPixel) apply(axesIndent, m_axesIndent)                                        \
    apply(majorTickLength, m_majorTickLength) apply(minorTickLength, m_minorTickLength)                            \
    apply(graphIndent, m_graphIndent)

// The rectangle is stored as edges with right = left + width and bottom = top + height, one past
// QRect::right() and bottom(): an 800 x 600 rectangle at 0,0 saves right 800 and bottom 600, and
// restoreSettings turns that back into width 800. The twenty metrics are then copied as they are.
void CQuorGraphWnd::saveSettings(CGraphSettings& settings) const
{
    settings.left = m_clientRect.left();
    settings.top = m_clientRect.top();
    settings.right = m_clientRect.left() + m_clientRect.width();
    settings.bottom = m_clientRect.top() + m_clientRect.height();
#define GRAPH_SAVE(field, member) settings.field = member;
    GRAPH_FOR_EACH_METRIC(GRAPH_SAVE)
#undef GRAPH_SAVE
}

void CQuorGraphWnd::restoreSettings(const CGraphSettings& settings)
{
    // Values are assigned without the setters' clamps, so a grid step under 25 is taken as is, and
    // nothing is laid out or repainted here.
    m_clientRect = QRect(settings.left, settings.top, settings.right - settings.left, settings.bottom - settings.top);
#define GRAPH_RESTORE(field, member) member = settings.field;
    GRAPH_FOR_EACH_METRIC(GRAPH_RESTORE)
#undef GRAPH_RESTORE
}

void CQuorGraphWnd::scaleSettings(float factor)
{
// Multiplies the twenty metrics by `factor`, leaving the rectangle alone; since the getters
// truncate, a metric of 5 scaled by 1.5 reads back as 7.
#define GRAPH_SCALE(field, member) member *= factor;
    GRAPH_FOR_EACH_METRIC(GRAPH_SCALE)
#undef GRAPH_SCALE
}

#undef GRAPH_FOR_EACH_METRIC

QString CQuorGraphWnd::getMarkerTypeAsString(int type)
{
    // Types 0 to 4 take strings 40100 to 40104; any other value takes 40099.
    if (type >= 0 && type <= 4)
        return CMsg(static_cast<std::uint32_t>(40100 + type));
    return CMsg(40099);
}

QString CQuorGraphWnd::getScaleTypeAsString(int type)
{
    // Types 1 to 3 take strings 40110 to 40112; any other value, 0 included, takes 40109.
    if (type >= 1 && type <= 3)
        return CMsg(static_cast<std::uint32_t>(40109 + type));
    return CMsg(40109);
}
