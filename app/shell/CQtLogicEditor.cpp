// Editing a logger's logical parameters through the logical-parameter dialog's opener.
#include "app/shell/CQtLogicEditor.h"

#include "app/shell/CDialogOpeners.h"

#include <QApplication>

void CQtLogicEditor::EditDeviceLogic(CDevice& device)
{
    DialogRequest request;
    request.parent = QApplication::activeWindow();
    request.device = &device;
    CDialogOpeners::Open(ShellDialog::DeviceLogic, request);
}
