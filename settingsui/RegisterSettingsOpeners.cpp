#include "settingsui/RegisterSettingsOpeners.h"

#include "app/CDialogOpeners.h"
#include "settingsui/CDialogLoggerSettings.h"

#include <QDialog>

void RegisterSettingsOpeners()
{
    CDialogOpeners::Install(ShellDialog::LoggerSettings, [](const DialogRequest& request) {
        if (request.connected == nullptr)
            return static_cast<int>(QDialog::Rejected);
        CDialogLoggerSettings sheet(request.connected, request.parent);
        return sheet.DoModal();
    });
}
