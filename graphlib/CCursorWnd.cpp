// The cursor's value popup: sized to its title and value, drawn as a rounded box, dragged within the plot.
#include "graphlib/CCursorWnd.h"

#include "graphlib/CQuorGraphWnd.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr QRgb kBackground = 0xFFFAFFDB;

}

CCursorWnd::CCursorWnd(CQuorGraphWnd* owner, const QString& title)
    : QWidget(owner), m_owner(owner), m_title(title), m_valueText(QString::fromLatin1(kNoValue))
{
    m_boldFont = QFont(QStringLiteral("Arial"));
    m_boldFont.setPixelSize(14);
    m_boldFont.setBold(true);
    m_normalFont = QFont(QStringLiteral("Arial"));
    m_normalFont.setPixelSize(14);
    // Left without Qt::WA_OpaquePaintEvent: the rounded corners show the graph beneath, which Qt then paints anew
    // at every move instead of carrying the old corners' pixels along.
    setFocusPolicy(Qt::ClickFocus);
    FitText();
}

void CCursorWnd::SetTitle(const QString& title)
{
    m_title = title;
    FitText();
    update();
}

QSize CCursorWnd::TextSize() const
{
    // Room for the title, the value shown and a value of six decimals and four digits before the point.
    const QFontMetricsF bold(m_boldFont, this);
    const QFontMetricsF normal(m_normalFont, this);
    const auto width = [](const QFontMetricsF& metrics, const QString& text) {
        return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
    };
    const double textWidth = std::max({width(bold, m_title), width(normal, m_valueText),
                                       width(normal, QStringLiteral("-0000.000000"))});
    return QSize(static_cast<int>(std::ceil(textWidth)) + 2 * kMargin,
                 static_cast<int>(std::ceil(bold.height() + normal.height())) + 2 * kMargin);
}

void CCursorWnd::FitText()
{
    const QSize needed = TextSize().expandedTo(QSize(kMinWidth, kMinHeight));
    if (needed != size())
        resize(needed);
}

void CCursorWnd::SetValue(float value)
{
    m_value = value;
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    const QString text = ec == std::errc() ? QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer))
                                           : QString::fromLatin1(kNoValue);
    if (text != m_valueText) {
        m_valueText = text;
        // A value wider than the popup widens it; a narrower one keeps it, so that it does not jump.
        if (TextSize().width() > width())
            resize(TextSize().width(), height());
        update();
    }
}

void CCursorWnd::ClearValue()
{
    if (m_valueText != QLatin1String(kNoValue)) {
        m_valueText = QString::fromLatin1(kNoValue);
        update();
    }
}

void CCursorWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 10, 10);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CCursorWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(Qt::black));
    painter.setBrush(QColor::fromRgba(kBackground));
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 10, 10);
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (hasFocus()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner);
    }
    painter.setPen(QColor(Qt::black));
    painter.setFont(m_boldFont);
    const QRect titleRect = painter.boundingRect(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_title);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_title);
    painter.setFont(m_normalFont);
    const QRect valueRect = inner.adjusted(0, titleRect.height(), 0, 0);
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_valueText);
}

void CCursorWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || (event->buttons() & (Qt::RightButton | Qt::MiddleButton)) != 0)
        return;
    m_dragging = true;
    m_pressPoint = event->position().toPoint();
    setFocus();
    update();
}

void CCursorWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    setCursor(Qt::PointingHandCursor);
    QPoint target = pos() + event->position().toPoint() - m_pressPoint;
    // The popup stays inside the owner's plot.
    const QRect plot = m_owner->plotArea();
    if (!plot.isEmpty()) {
        target.setX(std::clamp(target.x(), plot.left(), std::max(plot.left(), plot.right() - width())));
        target.setY(std::clamp(target.y(), plot.top(), std::max(plot.top(), plot.bottom() - height())));
    }
    move(target);
}

void CCursorWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    unsetCursor();
}
