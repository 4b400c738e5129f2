// Plain in-place editor.
#include "grid/CDGEdit.h"

CDGEdit::CDGEdit(CDGCtrl* control, QWidget* parent) : CDGEditBase(control, parent) {}
