// Running an application dialog through the shell's hooks.
#include "app/shell/ExecAppDialog.h"

#include "app/shell/CShellHooks.h"

int ExecAppDialog(QDialog& dialog)
{
    return CShellHooks::Current().ExecDialog(dialog);
}
