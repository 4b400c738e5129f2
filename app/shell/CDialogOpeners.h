// How the shell reaches the dialogs and the report of the folders above it.
#pragma once

#include <QString>

#include <functional>
#include <string>

class CDBUserDescr;
class CDetectedDevice;
class CDevice;
class CKelvaroDoc;
class QWidget;

// The dialogs that the shell opens but other folders build.
enum class ShellDialog {
    Login,
    ConfirmLogin,
    ChangePassword,
    Download,
    LoggerSettings,
    KX5Settings,
    Factory,
    Calibration,
    Battery,
    Clock,
    ConnectedLoggers,
    Rights,
    EventLog,
    DeviceTypes,
    // The logical parameters of the request's data logger.
    DeviceLogic,
    InputValue,
};

// What a dialog is opened for; each dialog reads what it needs.
struct DialogRequest {
    QWidget* parent = nullptr;
    // The connected logger a logger command acts on.
    CDetectedDevice* connected = nullptr;
    // The data logger of the database the command concerns.
    CDevice* device = nullptr;
    // The login dialog puts the user it accepted here.
    CDBUserDescr* user = nullptr;
    // The change-password dialog puts the code of the new password here.
    std::wstring* passwordCode = nullptr;
    // The input dialog of one text: its caption and prompt, and the value shown first and, after OK, the value
    // entered.
    QString caption{};
    QString prompt{};
    QString* value = nullptr;
    // The download dialog sets it true when the logger on the port failed its identity check.
    bool* identityCheckFailed = nullptr;
};

// Runs the dialog modally and returns its result code (QDialog::Accepted or Rejected, or the dialog's own).
using DialogOpener = std::function<int(const DialogRequest& request)>;
// Makes the report view of `document` (may be null) as a child of `parent`.
using ReportViewMaker = std::function<QWidget*(QWidget* parent, CKelvaroDoc* document)>;

// The executable installs the real openers at start-up, tests install fakes. User-interface thread only.
class CDialogOpeners
{
public:
    // An empty function removes the opener.
    static void Install(ShellDialog dialog, DialogOpener opener);
    static void InstallReportView(ReportViewMaker maker);
    // Removes every opener.
    static void Clear();

    // Runs the installed opener; without one nothing opens, one WARNING line names the dialog, and the result is
    // QDialog::Rejected.
    static int Open(ShellDialog dialog, const DialogRequest& request);
    // The report view; without a maker one WARNING line and null.
    static QWidget* MakeReportView(QWidget* parent, CKelvaroDoc* document);
    static bool HasReportView();

    // The dialog's name in log lines ("Download").
    static QString Name(ShellDialog dialog);
};
