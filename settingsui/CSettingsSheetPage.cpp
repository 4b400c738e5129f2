// A page's refresh event, answered by refreshing the page.
#include "settingsui/CSettingsSheetPage.h"

bool CSettingsSheetPage::event(QEvent* event)
{
    if (event->type() == kRefreshEvent) {
        Refresh();
        return true;
    }
    return QWidget::event(event);
}
