// The wait cursor of a wait on the database, shown on freshly painted windows.
#include "app/shell/CDatabaseWaitCursor.h"

#include "app/shell/PaintShownWindows.h"

CDatabaseWaitCursor::CDatabaseWaitCursor()
{
    PaintShownWindows();
}
