// Creating a label under a new, storable name and deleting one no logger carries, each logged as a user event.
#include "app/frame/CLabelManagerTool.h"

#include "app/shell/CDialogOpeners.h"
#include "app/shell/CKelvaroApp.h"
#include "app/document/CKelvaroDoc.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/ShellText.h"
#include "devices/CUserInterface.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <QDialog>

#include <memory>
#include <string>

namespace {

// Resource string IDs. The IDS_LOG_ ones go to the program log and the IDS_EVENT_ ones to the
// user-event log.
constexpr std::uint32_t IDS_DATABASE_ERROR = 40003;
constexpr std::uint32_t IDS_CREATE_CAPTION = 40370;
constexpr std::uint32_t IDS_CREATE_PROMPT = 40371;
constexpr std::uint32_t IDS_CREATE_VALUE = 40372;
constexpr std::uint32_t IDS_LABEL_EXISTS = 40376;
constexpr std::uint32_t IDS_EVENT_LABEL_ADDED = 40377;
constexpr std::uint32_t IDS_LABEL_LINKED = 40380;
constexpr std::uint32_t IDS_DELETE_CAUTION = 40381;
constexpr std::uint32_t IDS_DELETE_QUESTION = 40382;
constexpr std::uint32_t IDS_EVENT_LABEL_DELETED = 40383;
constexpr std::uint32_t IDS_LOG_ADDING = 45074;
constexpr std::uint32_t IDS_LOG_ADDED = 45075;
constexpr std::uint32_t IDS_LOG_DELETING = 45076;
constexpr std::uint32_t IDS_LOG_DELETED = 45077;
constexpr std::uint32_t IDS_LABEL_NOT_STORABLE = 47571;

// The level of every program-log line this class writes.
constexpr int kLevelInfo = 1;

// Formats the resource string with the text and converts the result to a QString for the message
// boxes.
QString Format(std::uint32_t id, const std::wstring& text)
{
    return QString::fromStdWString(FormatResourceString(id, text));
}

// Whether code page 1251 holds every character of the text.
bool IsStorable(const std::wstring& text)
{
    // The converted bytes are thrown away; only whether the conversion succeeded counts.
    std::string bytes;
    return CharacterSetConvertTool().UnicodeToMultiByte(text, bytes);
}

}

// Shows the critical database-error box on m_parent, then tells the application about the error.
// Every database failure in this class goes through here.
void CLabelManagerTool::ReportDatabaseFailure()
{
    ShellMessage(m_parent, DatabaseFailureBox(ShellText(IDS_DATABASE_ERROR)), QMessageBox::Critical);
    CUserInterface::Application().ReportDatabaseError(true);
}

// Permission is checked before any dialog, under the same action key the user event is later
// logged with.
bool CLabelManagerTool::CreateLabel()
{
    CApplicationServices& app = CUserInterface::Application();
    if (!app.IsActionAllowed(ActionKey::kDbConfig, false))
        return false;

    // The dialog writes into value through the pointer, so after a rejected name the loop reopens
    // it showing what the user typed rather than the default.
    QString value = ShellText(IDS_CREATE_VALUE);
    DialogRequest request;
    request.parent = m_parent;
    request.caption = ShellText(IDS_CREATE_CAPTION);
    request.prompt = ShellText(IDS_CREATE_PROMPT);
    request.value = &value;
    // Only a dialog that closes without Accepted ends the loop, returning false. A duplicate name,
    // an unstorable name or a database failure shows a message and asks again.
    while (CDialogOpeners::Open(ShellDialog::InputValue, request) == QDialog::Accepted) {
        const std::wstring text = value.toStdWString();
        // The duplicate check is exact, letter case included, so "Store" and "store" both pass
        // here.
        if (m_document.FindLabelByText(text) != nullptr) {
            ShellMessage(m_parent, Format(IDS_LABEL_EXISTS, text), QMessageBox::Information);
            continue;
        }
        // The database would store '?' for such a character without a word.
        if (!IsStorable(text)) {
            ShellMessage(m_parent, Format(IDS_LABEL_NOT_STORABLE, text), QMessageBox::Warning);
            continue;
        }
        app.GetProgramLog()->Log(kLevelInfo, FormatResourceString(IDS_LOG_ADDING, text));
        // The database row is added first, with ID 0. Its returned ID, which is 0 on failure,
        // becomes the document label's ID, so the document never holds a label the database did
        // not take.
        const std::int32_t id = app.GetDatabase()->AddLabel(CDBLabelDescr(0, text));
        if (id == 0) {
            ReportDatabaseFailure();
            continue;
        }
        // With notify true, hint 10101 goes out and the views show the new label at once.
        m_document.AddLabel(std::make_unique<CLabel>(CDBLabelDescr(id, text)), true);
        app.GetProgramLog()->Log(kLevelInfo, LoadResourceString(IDS_LOG_ADDED));
        app.LogUserEvent(ActionKey::kDbConfig, FormatResourceString(IDS_EVENT_LABEL_ADDED, text));
        return true;
    }
    return false;
}

// Returns true only when the label is gone from both the database and the document.
bool CLabelManagerTool::DeleteLabel(CLabel* label)
{
    CApplicationServices& app = CUserInterface::Application();
    if (label == nullptr || !app.IsActionAllowed(ActionKey::kDbConfig, false))
        return false;

    // Device rows for the label in the database, not the document's own links, decide whether the
    // label may go.
    CDBRowList<CDBDeviceLabelDescr> links;
    if (!app.GetDatabase()->GetLabelDevices(label->m_id, links)) {
        ReportDatabaseFailure();
        return false;
    }
    if (!links.IsEmpty()) {
        ShellMessage(m_parent, ShellText(IDS_LABEL_LINKED), QMessageBox::Information);
        return false;
    }
    // The text is copied because it is needed for the question and for the logs.
    const std::wstring text = label->m_label;
    const QString question = ShellText(IDS_DELETE_CAUTION) + QStringLiteral("\n\n") + Format(IDS_DELETE_QUESTION, text);
    // The default button is No, and only an answer of No stops here.
    if (CShellHooks::Current().ShowMessageBox(m_parent, question, QMessageBox::Question,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::No)
        return false;

    app.GetProgramLog()->Log(kLevelInfo, FormatResourceString(IDS_LOG_DELETING, text));
    // The database row is deleted first; on failure the document keeps the label.
    if (!app.GetDatabase()->DeleteLabel(label->m_id)) {
        ReportDatabaseFailure();
        return false;
    }
    app.LogUserEvent(ActionKey::kDbConfig, FormatResourceString(IDS_EVENT_LABEL_DELETED, text));
    // Sends 10102, clears the device links to the label and deletes it, so the caller's pointer is
    // invalid once this returns true.
    m_document.RemoveLabel(label);
    app.GetProgramLog()->Log(kLevelInfo, LoadResourceString(IDS_LOG_DELETED));
    return true;
}
