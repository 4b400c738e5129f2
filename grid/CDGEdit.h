// The grid's plain in-place editor, which grows as its text grows.
#pragma once

#include "grid/CDGEditBase.h"

// The control's built-in editor (object name "123"). It grows only while the edited cell may overflow and the
// grid's overflow switch is on, snapping to cell edges, and never shrinks during an edit. User-interface thread.
class CDGEdit : public CDGEditBase
{
    Q_OBJECT

public:
    explicit CDGEdit(CDGCtrl* control, QWidget* parent = nullptr);

    // Grows the editor to fit its text plus room for two more characters.
    void AutoSize();
    void SetAutoSizeAllowed(bool allowed) { m_autoSizeAllowed = allowed ? 1 : 0; }

protected:
    void BeginEdit() override;

private:
    int m_autoSizeAllowed = 1;
    int m_autoSizeActive = 0;
    int m_startHeight = 0;
    int m_currentHeight = 0;
};
