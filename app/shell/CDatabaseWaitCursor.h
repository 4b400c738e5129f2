// The wait cursor of a wait on the database.
#pragma once

#include "app/shell/CWaitCursor.h"

// While it lives, the wait cursor, for the user-interface thread waiting on the database without taking events:
// first the shown windows are painted (PaintShownWindows), so that a menu, box or dialog closed just before is not
// left on the screen for as long as the database keeps the thread. User-interface thread only.
class CDatabaseWaitCursor
{
public:
    CDatabaseWaitCursor();

private:
    const CWaitCursor m_cursor;
};
