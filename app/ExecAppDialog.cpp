#include "app/ExecAppDialog.h"

#include <QDialog>

int ExecAppDialog(QDialog& dialog)
{
    return dialog.exec();
}
