// The busy state and the status pane's wait text for the length of a scope.
#include "app/shell/CDatabaseWait.h"

#include "app/shell/CStatusView.h"
#include "app/shell/PaintShownWindows.h"

CDatabaseWait::CDatabaseWait(CStatusView* view, const std::wstring& text) : m_view(view)
{
    if (m_view != nullptr)
        m_view->BeginWaitText(text);
    PaintShownWindows();
}

CDatabaseWait::~CDatabaseWait()
{
    if (m_view != nullptr)
        m_view->EndWaitText();
}
