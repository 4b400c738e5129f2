// The grid's plain in-place editor, which grows as its text grows.
#pragma once

#include "grid/CDGEditBase.h"

// The control's built-in editor (object name "123"); user-interface thread only.
class CDGEdit : public CDGEditBase
{
    Q_OBJECT

public:
    explicit CDGEdit(CDGCtrl* control, QWidget* parent = nullptr);

private:
    int m_autoSizeAllowed = 1;
    int m_autoSizeActive = 0;
    int m_startHeight = 0;
    int m_currentHeight = 0;
};
