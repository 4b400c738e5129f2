// The check of a typed user or group name that the users table must hold as typed.
#pragma once

class QLineEdit;
class QWidget;

// True when the code page of the users table holds every character of the edit's text; otherwise the error box
// over `parent` names the text, the focus goes to the edit and the result is false (stored, the characters would
// become '?' and the name could no longer be typed at login).
bool RefuseUnholdableName(QWidget* parent, QLineEdit* edit);
