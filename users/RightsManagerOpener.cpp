// Opening the rights manager on the application object; a warning in the log when there is none.
#include "users/RightsManagerOpener.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "devices/CUserInterface.h"
#include "foundation/ResourceStrings.h"
#include "users/CDialogUserRightManager.h"

#include <QDialog>

#include <cstdint>

namespace {

constexpr std::uint32_t IDS_NO_APPLICATION = 46711;

}

int OpenRightsManager(const DialogRequest& request)
{
    // The cast gives null when the interface's application object is not a CKelvaroApp, which the
    // rights dialog needs by reference.
    auto* application = dynamic_cast<CKelvaroApp*>(&CUserInterface::Application());
    if (!application) {
        ShellLog(ShellLogLevel::Warning,
                 QString::fromStdWString(FormatResourceString(
                     IDS_NO_APPLICATION, CDialogOpeners::Name(ShellDialog::Rights).toStdWString())));
        // In that case no dialog is built, and the caller gets the same result as a cancelled
        // dialog.
        return QDialog::Rejected;
    }
    CDialogUserRightManager dialog(*application, request.parent);
    // The modal run goes through the current shell hooks, so a scripted hooks object can drive or
    // replace it.
    return CShellHooks::Current().ExecDialog(dialog);
}
