// The date editor: the edit and its drop button, dates typed in the locale's short format, the range, the popup pick.
#include "toolkit/CTkCalendar.h"

#include "toolkit/CTkCalendarPopup.h"

#include "foundation/ResourceStrings.h"

#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// Resource id of the caption shown for a null value; the popup's None button loads the same id.
constexpr std::uint32_t kNoneCaption = 26855;

// The locale's short date format with the year in full: dates run from the year 100 to 9999.
QString FullYearFormat(QString format)
{
    // Only a format without a four-digit year is widened, as "d/M/yy" becomes "d/M/yyyy"; a format
    // that already has "yyyy" is left alone, since replacing its "yy" would double it.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// The same, reading one or two digits for day and month.
QString LenientFormat(QString format)
{
    format = FullYearFormat(format);
    format.replace(QLatin1String("dd"), QLatin1String("d"));
    // The lookarounds touch only a lone "MM", so "MMM" and "MMMM" month names stay; "dd/MM/yyyy"
    // becomes "d/M/yyyy" and so also reads "3/4/2024".
    format.replace(QRegularExpression(QStringLiteral("(?<!M)MM(?!M)")), QStringLiteral("M"));
    return format;
}

} // namespace

// Starts with no value and the widest range the full-year formats allow; the drop strip takes the
// scroll bar extent, the same width as the popup's month arrows.
CTkCalendar::CTkCalendar(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_upper(CTkDateTime::Of(QDate(9999, 12, 31)))
    , m_lower(CTkDateTime::Of(QDate(100, 1, 1)))
    , m_popup(new CTkCalendarPopup(this))
    , m_dropButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this))
{
    m_edit->setObjectName("100");
    m_edit->setFrame(false);
    // Routes the edit's focus changes to eventFilter, which shows or hides the drop button and
    // sends the focus notifications.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    m_edit->setCursor(Qt::IBeamCursor);
    if (parent != nullptr)
        setFont(parent->font());
    // Every change of the text, typed or set by SetDate, is passed on as EN_UPDATE and then
    // EN_CHANGE.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        emit EditNotify(EN_UPDATE);
        emit EditNotify(EN_CHANGE);
    });
    // Must come before any DropDown: Pick refuses to run until Create has made the popup's
    // buttons.
    m_popup->Create(this);
    PlaceEdit();
}

CTkCalendar::~CTkCalendar() = default;

void CTkCalendar::PlaceEdit()
{
    // The edit leaves the strip free only while the button shows; with width 100 and a 17 px strip
    // the edit is 83 wide, and a control narrower than the strip gets an empty edit rather than a
    // negative width.
    const int width = m_dropButtonShown ? std::max(0, this->width() - m_dropButtonWidth) : this->width();
    m_edit->setGeometry(0, 0, width, height());
}

void CTkCalendar::ShowDropButton(bool show)
{
    m_dropButtonShown = show;
    PlaceEdit();
    update();
}

void CTkCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceEdit();
}

void CTkCalendar::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_dropButtonShown)
        return;
    QPainter painter(this);
    // The strip is exactly the area PlaceEdit leaves to the right of the edit.
    const QRect strip(width() - m_dropButtonWidth, 0, m_dropButtonWidth, height());
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = strip;
    button.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = strip.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

bool CTkCalendar::SetRange(const CTkDateTime& lower, const CTkDateTime& upper)
{
    if (lower.status == CTkDateTime::Invalid || upper.status == CTkDateTime::Invalid)
        return false;
    // Order is checked only when both limits are valid; equal limits pass here, but Pick refuses
    // them, so DropDown then returns false without showing the popup.
    if (lower.IsValid() && upper.IsValid() && lower.value > upper.value)
        return false;
    m_lower = lower;
    m_upper = upper;
    return true;
}

void CTkCalendar::ClampToRange()
{
    if (!m_value.IsValid())
        return;
    // The value takes the limit whole, time included: 2020-05-01 10:00 under a lower limit of
    // 2021-01-01 00:00 becomes 2021-01-01 00:00.
    if (m_lower.IsValid() && m_value.value < m_lower.value)
        m_value = m_lower;
    else if (m_upper.IsValid() && m_value.value > m_upper.value)
        m_value = m_upper;
}

CTkDateTime CTkCalendar::ParseDate(const QString& text, const QLocale& locale)
{
    // Skips any leading text such as the weekday name GetDisplayText puts first: "Mon 3/4/2024" is
    // read from "3/4/2024"; a text with no digit, the empty one included, is null.
    const qsizetype digit = std::find_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) - text.begin();
    if (digit >= text.size())
        return CTkDateTime::MakeNull();
    const QString tail = text.mid(digit).trimmed();
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QString twoDigitYears = LenientFormat(shortFormat);
    twoDigitYears.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    // Tries the locale's own format, then two-digit years, then four-digit years, each with
    // seconds, with minutes, then date only; the first pattern that parses wins.
    for (const QString& date : {shortFormat, twoDigitYears, LenientFormat(shortFormat)}) {
        for (const QString& time : {QStringLiteral(" H:mm:ss"), QStringLiteral(" H:mm"), QString()}) {
            const QDateTime parsed = locale.toDateTime(tail, date + time);
            if (!parsed.isValid())
                continue;
            // A two-digit year before 1930, as 1925 read from "25", moves a century on to 2025,
            // while "45" stays 1945.
            QDate day = parsed.date();
            // Two-digit years mean 1930 to 2029.
            if (!date.contains(QLatin1String("yyyy")) && day.year() < 1930)
                day = day.addYears(100);
            return CTkDateTime::Of(day, parsed.time());
        }
    }
    return CTkDateTime::MakeNull();
}

QString CTkCalendar::FormatDate(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, FullYearFormat(locale.dateFormat(QLocale::ShortFormat)));
}

CTkDateTime CTkCalendar::GetDate()
{
    // Overwrites the value on every call; as ParseDate yields only valid or null, a value read
    // from the edit is never invalid.
    m_value = ParseDate(m_edit->text(), locale());
    return m_value;
}

void CTkCalendar::SetDate(const CTkDateTime& value)
{
    m_value = value;
    // setText fires textChanged, so setting a date also sends EN_UPDATE and EN_CHANGE.
    m_edit->setText(GetDisplayText());
}

QString CTkCalendar::GetDisplayText() const
{
    if (m_value.IsNull())
        return QString::fromStdWString(LoadResourceString(kNoneCaption));
    if (!m_value.IsValid())
        return QStringLiteral("Invalid DateTime");
    const QLocale locale = this->locale();
    if (!m_displayFormat.isEmpty())
        return locale.toString(m_value.value, m_displayFormat);
    QString text = locale.dayName(m_value.value.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ')
                   + FormatDate(m_value.value.date(), locale);
    // Midnight is left out, so a date-only value reads back through ParseDate's date-only
    // patterns.
    if (m_value.value.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(m_value.value.time(), QLocale::ShortFormat);
    return text;
}

bool CTkCalendar::DropDown()
{
    // Takes in whatever was typed and clamps it first, so the popup opens on a day within the
    // limits.
    GetDate();
    ClampToRange();
    // The popup runs its own event loop, during which this control may be deleted; the pointer
    // then reads null and no member is touched.
    const QPointer<CTkCalendar> alive(this);
    // A copy, so a cancelled pick leaves m_value as it was.
    CTkDateTime value = m_value;
    const bool picked = m_popup->Pick(value, m_lower, m_upper, QRect(mapToGlobal(QPoint(0, 0)), size()));
    if (alive == nullptr)
        return false;
    if (picked)
        SetDate(value);
    setFocus(Qt::OtherFocusReason);
    return picked;
}

void CTkCalendar::mousePressEvent(QMouseEvent* event)
{
    // A left press outside the edit's rectangle is one on the drop strip.
    if (event->button() == Qt::LeftButton && !m_edit->geometry().contains(event->position().toPoint())) {
        DropDown();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CTkCalendar::closeEvent(QCloseEvent* event)
{
    GetDate();
    QWidget::closeEvent(event);
}

void CTkCalendar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        m_popup->setLocale(locale());
        // The value in the names and order of the new locale; a text that is no date stays as typed.
        if (m_value.IsValid())
            m_edit->setText(GetDisplayText());
    }
    QWidget::changeEvent(event);
}

bool CTkCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            ShowDropButton(true);
            emit EditNotify(EN_SETFOCUS);
        } else if (event->type() == QEvent::FocusOut && !m_popup->IsPicking()) {
            GetDate();
            ClampToRange();
            if (m_value.IsValid())
                m_edit->setText(GetDisplayText());
            emit EditNotify(EN_KILLFOCUS);
            ShowDropButton(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}
