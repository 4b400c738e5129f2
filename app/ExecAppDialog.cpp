/*
 * Runs the dialog through the current shell hooks and returns whatever code they return.
 */
#include "app/ExecAppDialog.h"

#include "app/CShellHooks.h"

int ExecAppDialog(QDialog& dialog)
{
    return CShellHooks::Current().ExecDialog(dialog);
}
