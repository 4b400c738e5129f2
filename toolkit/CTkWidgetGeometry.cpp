// The layout geometry of a Qt container: its direct children named by number, and its resize events.
#include "toolkit/CTkWidgetGeometry.h"

#include <QResizeEvent>

#include <algorithm>
#include <cstdint>

CTkWidgetGeometry::CTkWidgetGeometry(QWidget& container, std::function<void(int cx, int cy)> onResize)
    : m_container(&container), m_onResize(std::move(onResize))
{
    container.installEventFilter(this);
}

CTkWidgetGeometry::~CTkWidgetGeometry()
{
    if (m_container != nullptr)
        m_container->removeEventFilter(this);
}

bool CTkWidgetGeometry::IsContainerAlive() const { return m_container != nullptr; }

int CTkWidgetGeometry::ClientWidth() const { return m_container != nullptr ? m_container->width() : 0; }

int CTkWidgetGeometry::ClientHeight() const { return m_container != nullptr ? m_container->height() : 0; }

std::optional<TkRect> CTkWidgetGeometry::ControlRect(unsigned controlId) const
{
    const QWidget* control = FindControl(controlId);
    if (control == nullptr)
        return std::nullopt;
    const QRect geometry = control->geometry();
    return TkRect{geometry.x(), geometry.y(), geometry.x() + geometry.width(), geometry.y() + geometry.height()};
}

void CTkWidgetGeometry::MoveControls(const std::vector<TkPlacement>& placements)
{
    if (m_container == nullptr)
        return;
    // Only updates this call turned off are turned on again: a container that merely inherits disabled updates
    // from its parent (a stacked widget switching pages) must not be left with them forced off.
    const bool updatesWereEnabled = m_container->updatesEnabled();
    if (updatesWereEnabled)
        m_container->setUpdatesEnabled(false);
    for (const TkPlacement& placement : placements) {
        QWidget* control = FindControl(placement.controlId);
        if (control == nullptr)
            continue;
        // Constraints that put an edge before its opposite one give an empty control, not a negative size.
        const auto extent = [](int from, int to) {
            return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{to} - from, 0, QWIDGETSIZE_MAX));
        };
        const TkRect& rect = placement.rect;
        control->setGeometry(rect.left, rect.top, extent(rect.left, rect.right), extent(rect.top, rect.bottom));
    }
    if (updatesWereEnabled)
        m_container->setUpdatesEnabled(true);
}

bool CTkWidgetGeometry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_container.data() && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        m_onResize(size.width(), size.height());
    }
    return false;
}

QWidget* CTkWidgetGeometry::FindControl(unsigned controlId) const
{
    if (m_container == nullptr || controlId == 0)
        return nullptr;
    return m_container->findChild<QWidget*>(QString::number(controlId), Qt::FindDirectChildrenOnly);
}
