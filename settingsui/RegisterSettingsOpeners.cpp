#include "settingsui/RegisterSettingsOpeners.h"

#include "app/CDialogOpeners.h"
#include "app/CShellHooks.h"
#include "settingsui/CDialogLoggerFactorySettings.h"
#include "settingsui/CDialogLoggerOnlineList.h"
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
    CDialogOpeners::Install(ShellDialog::Factory, [](const DialogRequest& request) {
        if (request.connected == nullptr)
            return static_cast<int>(QDialog::Rejected);
        CDialogLoggerFactorySettings dialog(request.connected, request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    });
    CDialogOpeners::Install(ShellDialog::ConnectedLoggers, [](const DialogRequest& request) {
        CDialogLoggerOnlineList dialog(request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    });
}
