// Installing the openers of the login, confirm-login, change-password, event log and rights dialogs.
#include "users/RegisterUserOpeners.h"

#include "app/shell/CDialogOpeners.h"
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "devices/CUserInterface.h"
#include "foundation/ResourceStrings.h"
#include "users/CDialogChangePassword.h"
#include "users/CDialogConfirmLogin.h"
#include "users/CDialogLogin.h"
#include "users/CDialogUserLogBrowse.h"
#include "users/RightsManagerOpener.h"

#include <QDialog>

#include <cstdint>

namespace {

constexpr std::uint32_t IDS_NO_APPLICATION = 46711;

// The application object, when the installed application services are one.
CKelvaroApp* Application(ShellDialog dialog)
{
    // The cast yields null when the installed application services are not a CKelvaroApp. That
    // case logs a warning naming the dialog, and each opener then rejects without showing
    // anything.
    auto* application = dynamic_cast<CKelvaroApp*>(&CUserInterface::Application());
    if (!application)
        ShellLog(ShellLogLevel::Warning, QString::fromStdWString(FormatResourceString(
                                             IDS_NO_APPLICATION, CDialogOpeners::Name(dialog).toStdWString())));
    return application;
}

int OpenLogin(const DialogRequest& request)
{
    CKelvaroApp* application = Application(ShellDialog::Login);
    if (!application)
        return QDialog::Rejected;
    CDialogLogin dialog(*application, request.parent);
    const int result = CShellHooks::Current().ExecDialog(dialog);
    // request.user is optional and is filled only when the dialog is accepted.
    if (result == QDialog::Accepted && request.user)
        *request.user = dialog.GetResultUser();
    return result;
}

// Accepted only when the logged-in user's password was confirmed.
int OpenConfirmLogin(const DialogRequest& request)
{
    CKelvaroApp* application = Application(ShellDialog::ConfirmLogin);
    // With no logged-in user, there is nobody to confirm, so the request is rejected without a
    // dialog.
    if (!application || !application->GetCurrentUser())
        return QDialog::Rejected;
    CDialogConfirmLogin dialog(*application, *application->GetCurrentUser(), request.parent);
    const int result = CShellHooks::Current().ExecDialog(dialog);
    // Closing with OK is not enough: the dialog must also report the confirmation as 1.
    return result == QDialog::Accepted && dialog.GetConfirmed() == 1 ? QDialog::Accepted : QDialog::Rejected;
}

int OpenChangePassword(const DialogRequest& request)
{
    // This dialog needs no application object, so it opens even when Application would fail.
    CDialogChangePassword dialog(request.parent);
    const int result = CShellHooks::Current().ExecDialog(dialog);
    // The caller gets only the password code, and only on acceptance.
    if (result == QDialog::Accepted && request.passwordCode)
        *request.passwordCode = dialog.GetPasswordCode();
    return result;
}

}

void RegisterUserOpeners()
{
    CDialogOpeners::Install(ShellDialog::Login, &OpenLogin);
    CDialogOpeners::Install(ShellDialog::ConfirmLogin, &OpenConfirmLogin);
    CDialogOpeners::Install(ShellDialog::ChangePassword, &OpenChangePassword);
    // The cast gives both returns of the lambda one type, the int of ExecDialog.
    CDialogOpeners::Install(ShellDialog::EventLog, [](const DialogRequest& request) {
        CKelvaroApp* application = Application(ShellDialog::EventLog);
        if (!application)
            return static_cast<int>(QDialog::Rejected);
        CDialogUserLogBrowse dialog(*application, request.parent);
        return CShellHooks::Current().ExecDialog(dialog);
    });
    // The rights opener is installed as it is, without the application check done here.
    CDialogOpeners::Install(ShellDialog::Rights, &OpenRightsManager);
}
