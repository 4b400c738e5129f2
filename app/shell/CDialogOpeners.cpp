// The table of installed dialog openers and the report view's maker; a missing one is logged as a warning.
#include "app/shell/CDialogOpeners.h"

#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"

#include <QDialog>

#include <map>

namespace {

// The string-table id of the warning text; WarnMissing formats it with the name of the dialog or
// view that has nothing installed.
constexpr std::uint32_t IDS_DIALOG_NOT_INSTALLED = 46504;

// A function-local static, built on its first call, so the table exists whenever an opener is
// installed, whatever order static objects start in.
std::map<ShellDialog, DialogOpener>& Openers()
{
    static std::map<ShellDialog, DialogOpener> openers;
    return openers;
}

ReportViewMaker& ReportMaker()
{
    static ReportViewMaker maker;
    return maker;
}

// Writes one Warning-level line to the shell log; Open and MakeReportView both call it before they
// return their empty result.
void WarnMissing(const QString& name)
{
    ShellLog(ShellLogLevel::Warning,
             QString::fromStdWString(FormatResourceString(IDS_DIALOG_NOT_INSTALLED, name.toStdWString())));
}

}

void CDialogOpeners::Install(ShellDialog dialog, DialogOpener opener)
{
    // An empty std::function tests false, so it erases the entry; storing it instead would make
    // Open call an empty function, which throws std::bad_function_call.
    if (opener)
        Openers()[dialog] = std::move(opener);
    else
        Openers().erase(dialog);
}

void CDialogOpeners::InstallReportView(ReportViewMaker maker)
{
    ReportMaker() = std::move(maker);
}

bool CDialogOpeners::HasReportView()
{
    return static_cast<bool>(ReportMaker());
}

void CDialogOpeners::Clear()
{
    Openers().clear();
    // An empty maker makes HasReportView false and makes MakeReportView warn and return null.
    ReportMaker() = nullptr;
}

int CDialogOpeners::Open(ShellDialog dialog, const DialogRequest& request)
{
    const auto found = Openers().find(dialog);
    // No entry at all, e.g. after Clear or an Install with an empty function, gives the warning
    // and Rejected without opening anything.
    if (found == Openers().end()) {
        WarnMissing(Name(dialog));
        return QDialog::Rejected;
    }
    // A copy: the dialog may install or remove openers while it runs.
    const DialogOpener opener = found->second;
    return opener(request);
}

QWidget* CDialogOpeners::MakeReportView(QWidget* parent, CKelvaroDoc* document)
{
    if (!ReportMaker()) {
        WarnMissing(QStringLiteral("Report"));
        return nullptr;
    }
    return ReportMaker()(parent, document);
}

// The enumerator's own spelling, used in the warning lines.
QString CDialogOpeners::Name(ShellDialog dialog)
{
    switch (dialog) {
    case ShellDialog::Login:
        return QStringLiteral("Login");
    case ShellDialog::ConfirmLogin:
        return QStringLiteral("ConfirmLogin");
    case ShellDialog::ChangePassword:
        return QStringLiteral("ChangePassword");
    case ShellDialog::Download:
        return QStringLiteral("Download");
    case ShellDialog::LoggerSettings:
        return QStringLiteral("LoggerSettings");
    case ShellDialog::KX5Settings:
        return QStringLiteral("KX5Settings");
    case ShellDialog::Factory:
        return QStringLiteral("Factory");
    case ShellDialog::Calibration:
        return QStringLiteral("Calibration");
    case ShellDialog::Battery:
        return QStringLiteral("Battery");
    case ShellDialog::Clock:
        return QStringLiteral("Clock");
    case ShellDialog::ConnectedLoggers:
        return QStringLiteral("ConnectedLoggers");
    case ShellDialog::Rights:
        return QStringLiteral("Rights");
    case ShellDialog::EventLog:
        return QStringLiteral("EventLog");
    case ShellDialog::DeviceTypes:
        return QStringLiteral("DeviceTypes");
    case ShellDialog::DeviceLogic:
        return QStringLiteral("DeviceLogic");
    case ShellDialog::InputValue:
        return QStringLiteral("InputValue");
    }
    // Reached only by a value outside the enumerators, such as an integer cast to ShellDialog.
    return QStringLiteral("?");
}
