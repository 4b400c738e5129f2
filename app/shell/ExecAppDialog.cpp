#include "app/shell/ExecAppDialog.h"

#include "app/shell/CShellHooks.h"

int ExecAppDialog(QDialog& dialog)
{
    return CShellHooks::Current().ExecDialog(dialog);
}
