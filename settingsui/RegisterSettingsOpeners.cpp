#include "settingsui/RegisterSettingsOpeners.h"

#include "app/CDialogOpeners.h"
#include "app/CShellHooks.h"
#include "settingsui/CDialogChangeBattery.h"
#include "settingsui/CDialogChannelCalibration.h"
#include "settingsui/CDialogClockCalibration.h"
#include "settingsui/CDialogKX5Settings.h"
#include "settingsui/CDialogLoggerFactorySettings.h"
#include "settingsui/CDialogLoggerOnlineList.h"
#include "settingsui/CDialogLoggerSettings.h"

#include <QDialog>

namespace {

// An opener of a dialog on the request's connected logger; nothing opens without one.
template <typename Dialog>
DialogOpener LoggerDialogOpener()
{
    return [](const DialogRequest& request) {
        if (request.connected == nullptr)
            return static_cast<int>(QDialog::Rejected);
        Dialog dialog(request.connected, request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    };
}

}

void RegisterSettingsOpeners()
{
    CDialogOpeners::Install(ShellDialog::LoggerSettings, [](const DialogRequest& request) {
        if (request.connected == nullptr)
            return static_cast<int>(QDialog::Rejected);
        CDialogLoggerSettings sheet(request.connected, request.parent);
        return sheet.DoModal();
    });
    CDialogOpeners::Install(ShellDialog::KX5Settings, [](const DialogRequest& request) {
        if (request.connected == nullptr)
            return static_cast<int>(QDialog::Rejected);
        CDialogKX5Settings sheet(request.connected, request.parent);
        return sheet.DoModal();
    });
    CDialogOpeners::Install(ShellDialog::Factory, LoggerDialogOpener<CDialogLoggerFactorySettings>());
    CDialogOpeners::Install(ShellDialog::ConnectedLoggers, [](const DialogRequest& request) {
        CDialogLoggerOnlineList dialog(request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    });
    CDialogOpeners::Install(ShellDialog::Calibration, LoggerDialogOpener<CDialogChannelCalibration>());
    CDialogOpeners::Install(ShellDialog::Battery, LoggerDialogOpener<CDialogChangeBattery>());
    CDialogOpeners::Install(ShellDialog::Clock, LoggerDialogOpener<CDialogClockCalibration>());
}
