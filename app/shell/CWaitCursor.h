// The wait cursor for the length of a scope.
#pragma once

// Shows the wait cursor while it lives, when there is a QGuiApplication. User-interface thread only.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_shown = false;
};
