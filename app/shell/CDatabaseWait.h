// The busy state and a status text while the user-interface thread waits on the database.
#pragma once

#include "app/shell/CBusyState.h"

#include <string>

class CStatusView;

// While it lives: the busy state (the wait cursor, input held) and `text` in the main window's status pane, painted
// at once with every shown window (PaintShownWindows); afterwards the pane shows its text again
// (CStatusView::EndWaitText). A null view shows no text. Made on the user-interface thread for the length of one
// wait; not nested.
class CDatabaseWait
{
public:
    CDatabaseWait(CStatusView* view, const std::wstring& text);
    ~CDatabaseWait();
    CDatabaseWait(const CDatabaseWait&) = delete;
    CDatabaseWait& operator=(const CDatabaseWait&) = delete;

private:
    const CBusyState::Guard m_busy;
    CStatusView* const m_view;
};
