// Installing the settings dialogs' openers; a download's period posted to the main frame after the dialog has closed.
#include "settingsui/RegisterSettingsOpeners.h"

#include "app/shell/CDialogOpeners.h"
#include "app/frame/CMainFrame.h"
#include "app/shell/CShellHooks.h"
#include "devices/CApplicationServices.h"
#include "settingsui/CDialogChangeBattery.h"
#include "settingsui/CDialogChannelCalibration.h"
#include "settingsui/CDialogClockCalibration.h"
#include "settingsui/CDialogDeviceLogic.h"
#include "settingsui/CDialogDeviceTypeManager.h"
#include "settingsui/CDialogInputValue.h"
#include "settingsui/CDialogKX5Settings.h"
#include "settingsui/CDialogLoggerFactorySettings.h"
#include "settingsui/CDialogLoggerOnlineList.h"
#include "settingsui/CDialogLoggerReadArchive.h"
#include "settingsui/CDialogLoggerSettings.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>

#include <memory>

namespace {

// An opener of a dialog on the request's connected logger; nothing opens without one.
template <typename Dialog>
DialogOpener LoggerDialogOpener()
{
    // The static_cast gives both returns the int that ExecDialog returns, so the lambda has a
    // single return type.
    return [](const DialogRequest& request) {
        if (request.connected == nullptr)
            return static_cast<int>(QDialog::Rejected);
        Dialog dialog(request.connected, request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    };
}

DownloadPeriodReceiver& PeriodReceiver()
{
    // Function-local static, created on first use and empty until SetDownloadPeriodReceiver sets
    // it.
    static DownloadPeriodReceiver receiver;
    return receiver;
}

CMainFrame* FindMainFrame()
{
    // The first top-level widget that is a CMainFrame, or null when there is none.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* frame = qobject_cast<CMainFrame*>(window))
            return frame;
    }
    return nullptr;
}

// Posted to the user-interface thread, so the load runs in the loop the opener returns to, after the dialog and
// its last box have closed, never inside their loops.
void PostPeriod(CTime from, CTime to)
{
    // Queued on the application object, the lambda runs once the event loop regains control, with
    // its own copies of the two times.
    QMetaObject::invokeMethod(
        qApp,
        [from, to] {
            auto period = std::make_unique<MsgParamLoadArchData>();
            period->m_from = from;
            period->m_to = to;
            // A set receiver takes the period instead of the main frame. With neither, the period
            // is dropped.
            if (PeriodReceiver()) {
                PeriodReceiver()(std::move(period));
                return;
            }
            if (CMainFrame* frame = FindMainFrame())
                frame->OnLoadArchData(std::move(period));
        },
        Qt::QueuedConnection);
}

int OpenDownload(const DialogRequest& request)
{
    if (request.connected == nullptr)
        return QDialog::Rejected;
    int result = QDialog::Rejected;
    bool identityFailed = false;
    {
        // The dialog lives only in this scope. Its flags are read before it is destroyed, and the
        // period posted here runs later, after it is gone.
        CDialogLoggerReadArchive dialog(request.connected, request.parent);
        result = CShellHooks::Current().ExecDialog(dialog);
        identityFailed = dialog.IsIdentityFailed();
        if (result == QDialog::Accepted && dialog.IsDownloaded())
            PostPeriod(dialog.GetTimeFrom(), dialog.GetTimeTo());
    }
    // Another logger answers at the port: the caller drops the connected loggers, the operator searches again.
    if (request.identityCheckFailed != nullptr)
        *request.identityCheckFailed = identityFailed;
    // The dialog's own result, whether or not anything was downloaded.
    return result;
}

}

void SetDownloadPeriodReceiver(DownloadPeriodReceiver receiver)
{
    // Replaces any earlier receiver; an empty one hands periods back to the main frame.
    PeriodReceiver() = std::move(receiver);
}

void RegisterSettingsOpeners()
{
    CDialogOpeners::Install(ShellDialog::Download, OpenDownload);
    // The two settings sheets run through their own DoModal instead of ExecDialog, and each still
    // needs a connected logger.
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
    // The connected-logger list and the type manager need no logger, so they open even without
    // one.
    CDialogOpeners::Install(ShellDialog::ConnectedLoggers, [](const DialogRequest& request) {
        CDialogLoggerOnlineList dialog(request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    });
    CDialogOpeners::Install(ShellDialog::Calibration, LoggerDialogOpener<CDialogChannelCalibration>());
    CDialogOpeners::Install(ShellDialog::Battery, LoggerDialogOpener<CDialogChangeBattery>());
    CDialogOpeners::Install(ShellDialog::Clock, LoggerDialogOpener<CDialogClockCalibration>());
    CDialogOpeners::Install(ShellDialog::DeviceTypes, [](const DialogRequest& request) {
        CDialogDeviceTypeManager dialog(request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    });
    CDialogOpeners::Install(ShellDialog::DeviceLogic, [](const DialogRequest& request) {
        // The logic dialog needs the request's device rather than a connected logger.
        if (request.device == nullptr)
            return static_cast<int>(QDialog::Rejected);
        CDialogDeviceLogic dialog(request.device, request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    });
    CDialogOpeners::Install(ShellDialog::InputValue, [](const DialogRequest& request) {
        if (request.value == nullptr)
            return static_cast<int>(QDialog::Rejected);
        CDialogInputValue dialog(request.caption, request.parent);
        dialog.SetPrompt(request.prompt);
        dialog.SetValue(*request.value);
        const int result = CShellHooks::Current().ExecDialog(dialog);
        // The value is written back only on OK; otherwise the caller's value stays as it was.
        if (result == QDialog::Accepted)
            *request.value = dialog.GetValue();
        return result;
    });
}
