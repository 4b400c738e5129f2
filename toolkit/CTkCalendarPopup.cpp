// The month calendar popup: its own loop, placing, month steps within the limits, days picked by mouse, Today, None.
#include "toolkit/CTkCalendarPopup.h"

#include "foundation/ResourceStrings.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>

namespace {

// Resource ids of the two button captions; the None id is the one the date editor shows for a null
// value.
constexpr std::uint32_t kTodayCaption = 26854;
constexpr std::uint32_t kNoneCaption = 26855;
// Interval at which a held month arrow steps again.
constexpr int kRepeatMs = 200;
// Six weeks of seven days, enough for any month with at least one day of the previous month before
// it.
constexpr int kDays = 42;
const QColor kTodayFrame(192, 0, 0);

int ArrowWidth(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

} // namespace

// As a Qt::Popup window it is closed by Qt on a click elsewhere, which reaches hideEvent and
// cancels the pick.
CTkCalendarPopup::CTkCalendarPopup(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName("CalendarPopup");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_repeatTimer.setInterval(kRepeatMs);
    // While an arrow is held, steps once per tick; stops as soon as the cursor has left that arrow
    // or no arrow is held.
    connect(&m_repeatTimer, &QTimer::timeout, this, [this] {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        const QRect arrow = m_repeating == Arrow::Previous ? m_prevArrow : m_nextArrow;
        if (m_repeating == Arrow::None || !arrow.contains(cursor)) {
            m_repeatTimer.stop();
            m_repeating = Arrow::None;
            return;
        }
        Step(m_repeating);
    });
}

CTkCalendarPopup::~CTkCalendarPopup()
{
    // Ends a running pick as cancelled so Pick's loop returns; Pick then sees its guard gone and
    // returns false.
    Finish(false);
}

bool CTkCalendarPopup::Create(QWidget* owner)
{
    if (owner == nullptr)
        return false;
    m_owner = owner;
    setFont(owner->font());
    // A popup is a window of its own: it takes its owner's locale rather than the application's.
    setLocale(owner->locale());
    // The buttons are made once; a later Create only takes the owner's font and locale again and
    // lays out anew.
    if (m_today == nullptr) {
        m_today = new QPushButton(QString::fromStdWString(LoadResourceString(kTodayCaption)), this);
        m_today->setObjectName("100");
        m_none = new QPushButton(QString::fromStdWString(LoadResourceString(kNoneCaption)), this);
        m_none->setObjectName("101");
        m_title = new QPushButton(this);
        m_title->setObjectName("102");
        m_title->setFlat(true);
        // No button takes the focus, so keys keep reaching the popup and Escape still cancels.
        for (QPushButton* button : {m_today, m_none, m_title})
            button->setFocusPolicy(Qt::NoFocus);
        connect(m_today, &QPushButton::clicked, this, [this] {
            // Today gives today at midnight; Pick disables the button when today lies outside the
            // limits.
            m_result = CTkDateTime::Of(m_todayDate);
            Finish(true);
        });
        connect(m_none, &QPushButton::clicked, this, [this] {
            m_result = CTkDateTime::MakeNull();
            Finish(true);
        });
    }
    for (QPushButton* button : {m_today, m_none, m_title})
        button->setFont(font());
    Layout();
    return true;
}

void CTkCalendarPopup::Layout()
{
    const QFontMetrics metrics(font());
    // Cells follow the font: with ten digits 70 px wide and a 15 px line, a cell is 14 + 3 = 17
    // wide and 15 + 3 = 18 high.
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("0123456789"));
    const int textHeight = metrics.height();
    m_cellHeight = textHeight + textHeight / 5;
    m_cellWidth = textWidth / 5 + textWidth / 20;
    const int arrow = ArrowWidth(this);
    int widestMonth = 0;
    const QLocale locale = this->locale();
    // The title has room for the widest month name with a four-digit year and a space on each
    // side, between the two arrows.
    for (int month = 1; month <= 12; ++month)
        widestMonth = std::max(widestMonth, metrics.horizontalAdvance(
                                                QStringLiteral(" %1 1997 ").arg(locale.standaloneMonthName(month))));
    const int titleWidth = widestMonth + 2 * arrow;
    const int edge = 1;
    const int width = std::max(7 * m_cellWidth + 2 * arrow, titleWidth) + 2 * edge;
    // Ten rows: title, weekday letters, six weeks, then the buttons between half-row gaps, plus a
    // one-pixel frame.
    const int height = 10 * m_cellHeight + 2 * edge;
    setFixedSize(width, height);

    // The day grid is centred when the title makes the popup wider than seven cells and two
    // arrows.
    const int left = (width - 7 * m_cellWidth) / 2;
    m_dayArea = QRect(left, 2 * m_cellHeight + 2, 7 * m_cellWidth, 6 * m_cellHeight);
    m_prevArrow = QRect(edge, edge, arrow, m_cellHeight);
    m_nextArrow = QRect(width - edge - arrow, edge, arrow, m_cellHeight);
    // Before Create there are no buttons to place; the sizes and rectangles are still set.
    if (m_title != nullptr) {
        m_title->setGeometry(m_prevArrow.right() + 1, edge, m_nextArrow.left() - m_prevArrow.right() - 1,
                             m_cellHeight);
        const int buttonTop = m_dayArea.bottom() + 1 + m_cellHeight / 2;
        m_today->setGeometry(m_dayArea.left(), buttonTop, 3 * m_cellWidth, m_cellHeight);
        m_none->setGeometry(m_dayArea.right() + 1 - 3 * m_cellWidth, buttonTop, 3 * m_cellWidth, m_cellHeight);
    }
}

QDate CTkCalendarPopup::FirstShownDay() const
{
    if (!m_month.isValid())
        return QDate();
    const QDate first(m_month.year(), m_month.month(), 1);
    const int firstDay = static_cast<int>(locale().firstDayOfWeek());
    // Days back from the first of the month to the start of its week: with Monday first and a
    // month beginning on Wednesday, (3 - 1 + 7) % 7 = 2.
    int back = (first.dayOfWeek() - firstDay + 7) % 7;
    // A month that begins on the first day of the week starts one whole week earlier.
    if (back == 0)
        back = 7;
    return first.addDays(-back);
}

QString CTkCalendarPopup::TitleText() const
{
    if (!m_month.isValid())
        return QString();
    return locale().standaloneMonthName(m_month.month()) + QStringLiteral(" %1").arg(m_month.year());
}

QStringList CTkCalendarPopup::WeekdayLetters() const
{
    const QLocale locale = this->locale();
    const int firstDay = static_cast<int>(locale.firstDayOfWeek());
    QStringList letters;
    for (int i = 0; i < 7; ++i)
        letters << locale.dayName((firstDay - 1 + i) % 7 + 1, QLocale::ShortFormat).left(1);
    return letters;
}

QRect CTkCalendarPopup::DayCellRect(int index) const
{
    // Row-major, seven to a row: index 9 is the second row, third column.
    return QRect(m_dayArea.left() + (index % 7) * m_cellWidth, m_dayArea.top() + (index / 7) * m_cellHeight,
                 m_cellWidth, m_cellHeight);
}

int CTkCalendarPopup::DayIndexAt(const QPoint& point) const
{
    if (!m_dayArea.contains(point))
        return -1;
    // The inverse of DayCellRect; -1 for a point off the grid.
    return ((point.y() - m_dayArea.top()) / m_cellHeight) * 7 + (point.x() - m_dayArea.left()) / m_cellWidth;
}

bool CTkCalendarPopup::WithinLimits(const QDate& day) const
{
    // A null limit is no limit; an invalid day is never within.
    return day.isValid() && (!m_lower.isValid() || day >= m_lower) && (!m_upper.isValid() || day <= m_upper);
}

bool CTkCalendarPopup::MonthOverlapsLimits(const QDate& month) const
{
    // Briefly points m_month at the other month to reuse FirstShownDay, then restores it; true
    // when any of that month's 42 shown days touches the range.
    const QDate saved = m_month;
    const_cast<CTkCalendarPopup*>(this)->m_month = month;
    const QDate first = FirstShownDay();
    const_cast<CTkCalendarPopup*>(this)->m_month = saved;
    const QDate last = first.addDays(kDays - 1);
    return (!m_lower.isValid() || last >= m_lower) && (!m_upper.isValid() || first <= m_upper);
}

bool CTkCalendarPopup::Pick(CTkDateTime& value, const CTkDateTime& lower, const CTkDateTime& upper,
                            const QRect& ownerRect)
{
    // Equal or reversed limits end the pick before anything is shown.
    if (lower.IsValid() && upper.IsValid() && !(lower.value < upper.value))
        return false;
    // No second pick while one runs, and none before Create has made the buttons.
    if (m_loop != nullptr || m_title == nullptr)
        return false;
    m_todayDate = m_testToday.isValid() ? m_testToday : QDate::currentDate();
    // Limits and selection are compared as days; their times play no part.
    m_lower = lower.Date();
    m_upper = upper.Date();
    m_selected = value.Date();
    m_today->setEnabled(WithinLimits(m_todayDate));
    // Opens on the value's day, or today for a null or invalid value, pulled into the limits:
    // today 2024-06-10 with an upper limit of 2023-12-31 opens December 2023.
    QDate month = value.IsValid() ? value.Date() : m_todayDate;
    if (m_lower.isValid() && month < m_lower)
        month = m_lower;
    if (m_upper.isValid() && month > m_upper)
        month = m_upper;
    m_month = month;
    m_title->setText(TitleText());
    m_result = value;
    m_chosen = false;
    m_finished = false;
    m_trackingDay = false;
    m_repeating = Arrow::None;

    // Right-aligned under the owner, above it when it would pass the screen's bottom.
    const QScreen* screen = m_owner != nullptr ? m_owner->screen() : this->screen();
    const QRect bounds = screen != nullptr ? screen->availableGeometry() : QRect();
    // Right edges aligned under the owner; pulled right to the screen's left edge and moved above
    // the owner when its bottom would pass the screen's.
    QPoint place(ownerRect.right() + 1 - width(), ownerRect.bottom() + 1);
    if (bounds.isValid()) {
        place.setX(std::max(place.x(), bounds.left()));
        if (place.y() + height() > bounds.bottom() + 1)
            place.setY(ownerRect.top() - height());
    }
    move(place);

    QWidget* const dialog = m_owner != nullptr ? m_owner->window() : nullptr;
    // Watching the owner and its window lets eventFilter cancel the pick when either is hidden,
    // closed or deleted.
    if (m_owner != nullptr)
        m_owner->installEventFilter(this);
    if (dialog != nullptr && dialog != m_owner)
        dialog->installEventFilter(this);

    // The popup itself may be destroyed while the loop runs; the guard then reads null and no
    // member is touched.
    const QPointer<CTkCalendarPopup> alive(this);
    QEventLoop loop;
    m_loop = &loop;
    show();
    update();
    // Blocks until Finish quits the loop; events keep being processed meanwhile.
    loop.exec();
    if (alive == nullptr)
        return false;
    // Cleared before hide, so the hideEvent that follows finds no loop and leaves the result
    // alone.
    m_loop = nullptr;
    m_repeatTimer.stop();
    if (m_owner != nullptr)
        m_owner->removeEventFilter(this);
    if (dialog != nullptr && dialog != m_owner && m_owner != nullptr)
        dialog->removeEventFilter(this);
    hide();
    // The caller's value changes only on a choice; a cancel leaves it as passed in.
    if (m_chosen)
        value = m_result;
    return m_chosen;
}

void CTkCalendarPopup::Finish(bool chosen)
{
    // The first end counts; the loop may still be running events until it returns.
    if (m_loop == nullptr || m_finished)
        return;
    m_finished = true;
    m_chosen = chosen;
    m_loop->quit();
}

bool CTkCalendarPopup::eventFilter(QObject* watched, QEvent* event)
{
    // The owner or its dialog going away or out of sight ends the pick.
    if (m_loop != nullptr && watched != this
        && (event->type() == QEvent::Hide || event->type() == QEvent::Close
            || event->type() == QEvent::DeferredDelete))
        Finish(false);
    return QWidget::eventFilter(watched, event);
}

void CTkCalendarPopup::hideEvent(QHideEvent* event)
{

    // Any hiding cancels, also Qt closing the popup on a click elsewhere; once a choice is made
    // Finish ignores it.
    Finish(false);
    QWidget::hideEvent(event);
}

// Month names, their widths and the first day of the week follow the user's locale and font.
void CTkCalendarPopup::changeEvent(QEvent* event)
{
    // Relays out and retitles only once Create has made the buttons.
    if ((event->type() == QEvent::LocaleChange || event->type() == QEvent::FontChange) && m_title != nullptr) {
        Layout();
        m_title->setText(TitleText());
        update();
    }
    QWidget::changeEvent(event);
}

void CTkCalendarPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        Finish(false);
    // Every other key is dropped while the popup runs.
    event->accept();
}

void CTkCalendarPopup::SelectDay(const QDate& day)
{
    // Nothing to repaint when the day is already selected.
    if (day == m_selected)
        return;
    const QDate first = FirstShownDay();
    // Repaints only the old and new selected cells, each one pixel larger to cover its edges.
    for (const QDate& changed : {m_selected, day}) {
        if (changed.isValid())
            update(DayCellRect(static_cast<int>(first.daysTo(changed))).adjusted(-1, -1, 1, 1));
    }
    m_selected = day;
}

void CTkCalendarPopup::Step(Arrow arrow)
{
    // Moves one month back or on, but only to a month whose grid reaches into the limits; the grid
    // is repainted either way.
    const QDate target = m_month.addMonths(arrow == Arrow::Previous ? -1 : 1);
    if (target.isValid() && MonthOverlapsLimits(target)) {
        m_month = target;
        m_title->setText(TitleText());
    }
    update();
}

void CTkCalendarPopup::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // A right press, or a press outside the popup that its mouse grab still delivers, cancels.
    if (event->button() == Qt::RightButton || !rect().contains(point)) {
        Finish(false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int index = DayIndexAt(point);
    // A press on a day within the limits selects it and starts tracking; a press on a day outside
    // them does nothing.
    if (index >= 0) {
        const QDate day = FirstShownDay().addDays(index);
        if (WithinLimits(day)) {
            m_trackingDay = true;
            SelectDay(day);
        }
        return;
    }
    const Arrow arrow = m_prevArrow.contains(point) ? Arrow::Previous
                        : m_nextArrow.contains(point) ? Arrow::Next
                                                      : Arrow::None;
    if (arrow != Arrow::None) {
        // Steps at once, then keeps stepping on the timer while the button stays down over this
        // arrow.
        Step(arrow);
        m_repeating = arrow;
        m_repeatTimer.start();
    }
}

void CTkCalendarPopup::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Dragging moves the selection through days within the limits; off the grid or outside them
    // the last one stays.
    if (m_trackingDay) {
        const int index = DayIndexAt(point);
        const QDate day = index >= 0 ? FirstShownDay().addDays(index) : QDate();
        if (WithinLimits(day))
            SelectDay(day);
    }
    if (m_repeating != Arrow::None
        && !(m_repeating == Arrow::Previous ? m_prevArrow : m_nextArrow).contains(point)) {
        m_repeatTimer.stop();
        m_repeating = Arrow::None;
    }
}

void CTkCalendarPopup::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends arrow repeating.
    m_repeatTimer.stop();
    m_repeating = Arrow::None;
    if (!m_trackingDay || event->button() != Qt::LeftButton)
        return;
    m_trackingDay = false;
    const int index = DayIndexAt(event->position().toPoint());
    const QDate day = index >= 0 ? FirstShownDay().addDays(index) : QDate();
    // Releasing on a day within the limits chooses it at midnight; elsewhere the popup stays open
    // with the dragged selection shown.
    if (WithinLimits(day)) {
        m_result = CTkDateTime::Of(day);
        Finish(true);
    }
}

void CTkCalendarPopup::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // Both arrows are drawn like the editor's drop strip: a raised bevel with the arrow three
    // pixels inside it.
    for (const auto& [arrowRect, primitive] :
         {std::pair{m_prevArrow, QStyle::PE_IndicatorArrowLeft}, std::pair{m_nextArrow, QStyle::PE_IndicatorArrowRight}}) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = arrowRect;
        button.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = arrowRect.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(primitive, &arrow, &painter, this);
    }
    // Before any Pick only the frame and arrows are drawn.
    if (!m_month.isValid())
        return;

    const QColor text = palette().color(QPalette::Text);
    painter.setPen(text);
    const QStringList letters = WeekdayLetters();
    const int weekdayTop = m_dayArea.top() - m_cellHeight;
    for (int i = 0; i < 7; ++i)
        painter.drawText(QRect(m_dayArea.left() + i * m_cellWidth, weekdayTop, m_cellWidth, m_cellHeight - 1),
                         Qt::AlignCenter, letters[i]);
    painter.drawLine(m_dayArea.left(), m_dayArea.top() - 1, m_dayArea.right(), m_dayArea.top() - 1);
    painter.drawLine(m_dayArea.left(), m_dayArea.bottom() + 1, m_dayArea.right(), m_dayArea.bottom() + 1);

    const QDate first = FirstShownDay();
    for (int index = 0; index < kDays; ++index) {
        const QDate day = first.addDays(index);
        const QRect cell = DayCellRect(index);
        // Days of the neighbouring months are drawn dimmer; the selected day is highlighted, and
        // today is framed after its text, so the frame stays over the highlight.
        QColor ink = day.month() == m_month.month() ? text : palette().color(QPalette::Dark);
        if (day == m_selected) {
            painter.fillRect(cell, palette().color(QPalette::Highlight));
            ink = palette().color(QPalette::HighlightedText);
        }
        painter.setPen(ink);
        painter.drawText(cell, Qt::AlignCenter, QString::number(day.day()));
        if (day == m_todayDate) {
            painter.setPen(kTodayFrame);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
}
