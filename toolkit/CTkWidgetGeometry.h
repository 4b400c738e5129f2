// The layout geometry of a Qt container: its direct children named by number, and its resize events.
#pragma once

#include "toolkit/CTkLayoutGeometry.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Filters the container's events: on a resize it calls onResize with the new client size before the container's own
// resize handling sees the event. Owned by its layout manager; holds the container weakly, so either may be destroyed
// first. User-interface thread only.
class CTkWidgetGeometry final : public QObject, public CTkLayoutGeometry {
    Q_OBJECT

public:
    CTkWidgetGeometry(QWidget& container, std::function<void(int cx, int cy)> onResize);
    ~CTkWidgetGeometry() override;

    // Null once the container is destroyed.
    QWidget* Container() const { return m_container.data(); }

    bool IsContainerAlive() const override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    std::optional<TkRect> ControlRect(unsigned controlId) const override;
    // Moves with the container's updates suspended; re-enabling them repaints it once.
    void MoveControls(const std::vector<TkPlacement>& placements) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FindControl(unsigned controlId) const;

    QPointer<QWidget> m_container;
    std::function<void(int cx, int cy)> m_onResize;
};
