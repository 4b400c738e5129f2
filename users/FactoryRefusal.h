// The refusal of a change that only the built-in administrator may make to the factory right or its holders.
#pragma once

#include <QString>

class CKelvaroApp;
class QWidget;

// Writes the WARNING line naming the logged-in user and `what` (a phrase such as "deleting user 'X'"), then shows
// the refusal box over `parent`. User-interface thread only.
void ShowFactoryRefusal(const CKelvaroApp& application, QWidget* parent, const QString& what);
