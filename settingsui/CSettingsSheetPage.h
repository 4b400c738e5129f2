// What the logger settings sheet asks of each of its pages.
#pragma once

#include <QEvent>
#include <QWidget>

// A page edits the sheet's settings image through a pointer and never owns it. The sheet calls OnApply on every
// page before it writes, loads or saves, and sends the refresh event (synchronously) after settings were read or
// loaded. User-interface thread only.
class CSettingsSheetPage : public QWidget
{
    Q_OBJECT

public:
    // The sheet's request to reload every control from the settings image.
    static constexpr QEvent::Type kRefreshEvent = static_cast<QEvent::Type>(QEvent::User + 4);

    using QWidget::QWidget;

    // Moves the pending edits into the image; false, after the page's own message (or none), keeps them out.
    virtual bool OnApply() = 0;
    // Reloads every control from the image.
    virtual void Refresh() = 0;

protected:
    bool event(QEvent* event) override;
};
