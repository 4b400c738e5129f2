// Asking for a new label, checking it, writing it to the logger and synchronising the logger with the database.
#include "settingsui/LoggerLabelChange_p.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CUserInterface.h"
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/SettingsText_p.h"

namespace settingsui {

namespace {

// Compared with QString::size, so it counts UTF-16 units.
constexpr int kMaxLabelLength = 20;

}  // namespace

bool ChangeLoggerLabel(QWidget* parent, CDetectedDevice& device)
{
    const QString current = QString::fromStdWString(device.GetLabel());
    CDialogInputLabel dialog(parent);
    dialog.SetLabel(current);
    // The same dialog is reopened after each refusal, so it keeps the text typed last.
    while (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted) {
        const QString label = dialog.GetLabel();
        // An empty label that the operator does not confirm reopens the dialog.
        if (label.isEmpty() && !ShellAskYesNo(parent, Text(40203)))
            continue;
        if (label.size() > kMaxLabelLength) {
            ShellMessage(parent, Format(40204, kMaxLabelLength), QMessageBox::Information);
            continue;
        }
        // This is checked after the length, so an unchanged label ends the loop without any write.
        // An unchanged empty label is still asked about first.
        if (label == current)
            return false;
        CDeviceExchangeService service;
        if (!service.WriteLabel(device, label.toStdWString()))
            continue;
        CDeviceSynchronizeTool tool;
        // A failed synchronisation is reported but still gives true, because the label on the
        // logger has already changed.
        if (!tool.Synchronize(&device)) {
            CUserInterface::Application().ReportDatabaseError(true);
            const std::wstring& error = tool.GetErrorText();
            // With no error text from the tool, a general text fills the box.
            ShellMessage(parent, DatabaseFailureBox(error.empty() ? Text(40003) : QString::fromStdWString(error)),
                         QMessageBox::Critical);
        }
        return true;
    }
    return false;
}

}  // namespace settingsui
