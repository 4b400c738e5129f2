#include "graphlib/CCursorWnd.h"

#include "graphlib/CQuorGraphWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <charconv>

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

void CCursorWnd::SetTitle(const QString& title)
{
    m_title = title;
    update();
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
    const QRect inner = rect().adjusted(5, 5, -5, -5);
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
