// The device-type list: loading it, making and opening variables and templates, deleting types and their parts.
#include "settingsui/CDialogDeviceTypeManager.h"

#include "app/document/CKelvaroDoc.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "database/CdbLoggers.h"
#include "devices/CApplicationServices.h"
#include "devices/CDevice.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CUserInterface.h"
#include "settingsui/CDialogDeviceTemplate.h"
#include "settingsui/CDialogDeviceVariables.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace catalogue;

namespace {

constexpr std::uint32_t IDS_TITLE = 48300;
constexpr std::uint32_t IDS_CLOSE = 48309;

// Returns true only when the operator picks Yes; No is the default button, so simply confirming
// the box declines.
bool AskYesNo(QWidget* parent, const std::wstring& text, QMessageBox::Icon icon)
{
    return CShellHooks::Current().ShowMessageBox(parent, Q(text), icon, QMessageBox::Yes | QMessageBox::No,
                                                 QMessageBox::No) == QMessageBox::Yes;
}

// Lines of one box, each from the string table, the type's name and version filled in where asked for.
std::wstring Lines(const CDBDeviceTypeDescr& type, std::initializer_list<std::uint32_t> ids)
{
    // The texts are joined with one newline between them and none at either end, so ids {a, b, c}
    // give "A\nB\nC".
    std::wstring text;
    for (const std::uint32_t id : ids) {
        if (!text.empty())
            text += L'\n';
        text += TypeText(id, type);
    }
    return text;
}

}

// The loader calls Load once it is armed and the dialog is idle; Load's result decides whether it
// tries again later.
CDialogDeviceTypeManager::CDialogDeviceTypeManager(QWidget* parent)
    : QDialog(parent), m_loader(*this, [this] { return Load(); })
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Q(LoadResourceString(IDS_TITLE)));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(Q(LoadResourceString(IDS_CLOSE)), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The buttons are put into the layout before the grid is placed in it.
    PlaceGrid(*this, m_grid, *layout);
    // Every command the grid raises comes here as a message number plus a row passed as an
    // integer.
    m_grid.SetHost([this](unsigned message, std::intptr_t row) { return OnGridMessage(message, row); });
    resize(kMinWidth, kMinHeight);
}

void CDialogDeviceTypeManager::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Arming happens after the base class has shown the window, so the first load runs with the
    // dialog already on screen.
    m_loader.Arm();
}

LoadResult CDialogDeviceTypeManager::Load()
{
    CdbLoggers* db = Database();
    CDBRowList<CDBDeviceTypeDescr> types;
    // A missing database and a failed query are handled alike: the failure is reported, the grid
    // keeps what it showed, and Retry asks the loader to try at the next idle moment.
    if (db == nullptr || !db->GetDeviceTypes(types)) {
        ReportDatabaseError();
        return LoadResult::Retry;
    }
    m_grid.SetDeviceTypeList(types);
    return LoadResult::Loaded;
}

long CDialogDeviceTypeManager::OnGridMessage(unsigned message, std::intptr_t parameter)
{
    // The grid passes the row as an intptr_t, but the handlers take a 32-bit row.
    const auto row = static_cast<std::int32_t>(parameter);
    switch (message) {
    case MyDgCatalogueBase::kMsgDeleteDeviceType: return OnDeleteType(row);
    case MyDgCatalogueBase::kMsgEditTemplate: return OnTemplate(row);
    case MyDgCatalogueBase::kMsgDeleteTemplate: return OnDeleteTemplate(row);
    case MyDgCatalogueBase::kMsgEditVariables: return OnVariables(row);
    case MyDgCatalogueBase::kMsgDeleteVariables: return OnDeleteVariables(row);
    // Any other message is not handled by this dialog.
    default: return CDGResizingCtrl::kHostNothingToDo;
    }
}

bool CDialogDeviceTypeManager::RowType(std::int32_t row, CDBDeviceTypeDescr& type, long& answer) const
{
    type = m_grid.GetDeviceType(row);
    // The answer is set even when the row is valid; callers read it only when false is returned.
    answer = CDGResizingCtrl::kHostInvalidRow;
    return type.m_id != 0;
}

long CDialogDeviceTypeManager::OnDeleteType(std::int32_t row)
{
    CDBDeviceTypeDescr type;
    long answer = 0;
    if (!RowType(row, type, answer))
        return answer;
    // First question: delete the type at all.
    if (!AskYesNo(this, TypeText(40640, type), QMessageBox::Question))
        return CDGResizingCtrl::kHostAborted;
    CdbLoggers* db = Database();
    CDBRowList<CDBDeviceDescr> loggers;
    // The type's loggers are read before the type is deleted, because the loop below needs their
    // ids after the database has removed them along with the type.
    if (db == nullptr || !db->GetDevicesByType(type.m_id, loggers)) {
        LogError(TypeText(45053, type));
        ReportDatabaseError();
        return CDGResizingCtrl::kHostFailed;
    }
    // A second, warning-level question comes only when loggers of this type exist; with none, the
    // single question suffices.
    if (!loggers.IsEmpty() && !AskYesNo(this, Lines(type, {40641, 40642, 40643}), QMessageBox::Warning))
        return CDGResizingCtrl::kHostAborted;

    // The start is logged before the deletion so that a failed deletion leaves a start entry
    // followed by the error entry.
    LogInfo(TypeText(45152, type));
    if (!db->DeleteDeviceType(type.m_id)) {
        LogError(TypeText(45153, type));
        ReportDatabaseError();
        return CDGResizingCtrl::kHostFailed;
    }
    // Without a current document no device is found and the loop only skips, so only the database
    // side is cleaned.
    CDocumentServices* document = CUserInterface::Application().GetCurrentDocument();
    for (const CDBDeviceDescr& logger : loggers) {
        CDevice* device = document != nullptr ? document->FindDevice(logger.m_id) : nullptr;
        if (device == nullptr)
            continue;
        LogInfo(FormatResourceString(45155, device->m_serialNo));
        // A device still tied to a detected device is unlinked first, and only when the document
        // is a CKelvaroDoc; then it is removed from the document.
        if (device->GetDetectedDevice() != nullptr) {
            if (auto* kelvaroDoc = dynamic_cast<CKelvaroDoc*>(document))
                kelvaroDoc->UnlinkDetectedDevice(device);
        }
        // The document is not null here, because a null document would have left the device null
        // and skipped this iteration.
        document->RemoveDevice(device);
    }
    LogInfo(LoadResourceString(45154));
    LogUserEvent(TypeText(40644, type));
    return CDGResizingCtrl::kHostDone;
}

long CDialogDeviceTypeManager::OnVariables(std::int32_t row)
{
    // Variables: the flag is m_hasVars, question 40650 is asked before creating the list, and
    // event 40659 is logged once the list exists.
    return OpenTypeList(row, {&CDBDeviceTypeDescr::m_hasVars, 40650, 40659,
                              [](CDeviceSynchronizeTool& tool, CDBDeviceTypeDescr& type) {
                                  return tool.SyncVariableSpecification(type, nullptr);
                              },
                              [this](CDBDeviceTypeDescr& type) {
                                  // The variables dialog runs modally on a copy of the type. Its
                                  // result is ignored, because its edits are written by the dialog
                                  // itself.
                                  CDialogDeviceVariables dialog(type, this);
                                  CShellHooks::Current().ExecDialog(dialog);
                              }});
}

long CDialogDeviceTypeManager::OnTemplate(std::int32_t row)
{
    // Template: the same steps as for variables, driven by the m_hasTemplate flag and strings
    // 40651 and 40660.
    return OpenTypeList(row, {&CDBDeviceTypeDescr::m_hasTemplate, 40651, 40660,
                              [](CDeviceSynchronizeTool& tool, CDBDeviceTypeDescr& type) {
                                  return tool.SyncLogicTemplates(type);
                              },
                              [this](CDBDeviceTypeDescr& type) {
                                  CDialogDeviceTemplate dialog(type, this);
                                  CShellHooks::Current().ExecDialog(dialog);
                              }});
}

long CDialogDeviceTypeManager::OpenTypeList(std::int32_t row, const TypeList& list)
{
    CDBDeviceTypeDescr type;
    long answer = 0;
    if (!RowType(row, type, answer))
        return answer;
    // The pointer to member selects which flag to read, so one body serves both lists; 0 means the
    // type lacks the list.
    if (type.*list.present == 0) {
        if (!AskYesNo(this, TypeText(list.question, type), QMessageBox::Question))
            return CDGResizingCtrl::kHostNothingToDo;
        CDeviceSynchronizeTool tool;
        // make receives the type by reference and can update it. The grid row is refreshed from
        // that updated copy at the next step, so its flags match the database.
        if (!list.make(tool, type)) {
            ReportDatabaseError();
            // The synchronisation tool's own error text goes into the failure box; the editing
            // dialog is not opened.
            ShellMessage(this, DatabaseFailureBox(tool.GetErrorText()), QMessageBox::Critical);
            return CDGResizingCtrl::kHostFailed;
        }
        m_grid.SetDeviceType(row, type);
        LogUserEvent(TypeText(list.event, type));
    }
    // The editor opens both for a list that already existed and for one created a moment ago.
    list.edit(type);
    return CDGResizingCtrl::kHostDone;
}

long CDialogDeviceTypeManager::OnDeleteTemplate(std::int32_t row)
{
    CDBDeviceTypeDescr type;
    long answer = 0;
    if (!RowType(row, type, answer))
        return answer;
    // A type without a template gets no question at all.
    if (type.m_hasTemplate == 0)
        return CDGResizingCtrl::kHostNothingToDo;
    if (!AskYesNo(this, TypeText(40652, type), QMessageBox::Question))
        return CDGResizingCtrl::kHostAborted;
    LogInfo(TypeText(45159, type));
    CdbLoggers* db = Database();
    // A missing database counts as a failed deletion: it is logged and reported the same way.
    if (db == nullptr || !db->DeleteTypeTemplate(type.m_id)) {
        LogError(TypeText(45160, type));
        ReportDatabaseError();
        return CDGResizingCtrl::kHostFailed;
    }
    // The flag is cleared on the local copy and written back to the row, so the grid shows the
    // change without reloading.
    type.m_hasTemplate = 0;
    m_grid.SetDeviceType(row, type);
    LogInfo(LoadResourceString(45161));
    LogUserEvent(TypeText(40661, type));
    return CDGResizingCtrl::kHostDone;
}

long CDialogDeviceTypeManager::OnDeleteVariables(std::int32_t row)
{
    CDBDeviceTypeDescr type;
    long answer = 0;
    if (!RowType(row, type, answer))
        return answer;
    if (type.m_hasVars == 0)
        return CDGResizingCtrl::kHostNothingToDo;
    if (!AskYesNo(this, TypeText(40653, type), QMessageBox::Question))
        return CDGResizingCtrl::kHostAborted;
    CdbLoggers* db = Database();
    CDBRowList<CDBDeviceDescr> loggers;
    if (db == nullptr || !db->GetDevicesByType(type.m_id, loggers)) {
        LogError(TypeText(45053, type));
        ReportDatabaseError();
        return CDGResizingCtrl::kHostFailed;
    }
    // While loggers of the type exist, the variable list is not deleted. An information box
    // explains this, and the command counts as aborted.
    if (!loggers.IsEmpty()) {
        ShellMessage(this, Q(Lines(type, {40641, 40654, 40655})), QMessageBox::Information);
        return CDGResizingCtrl::kHostAborted;
    }
    // The template is deleted together with the variables, so a type that has one gets a further
    // warning that the operator must accept.
    if (type.m_hasTemplate != 0 && !AskYesNo(this, Lines(type, {40656, 40657, 40658}), QMessageBox::Warning))
        return CDGResizingCtrl::kHostAborted;

    LogInfo(TypeText(45163, type));
    if (!db->DeleteTypeVariables(type.m_id)) {
        LogError(TypeText(45164, type));
        ReportDatabaseError();
        return CDGResizingCtrl::kHostFailed;
    }
    // Both flags are cleared because deleting the variables also removed the template.
    type.m_hasVars = 0;
    type.m_hasTemplate = 0;
    m_grid.SetDeviceType(row, type);
    LogInfo(LoadResourceString(45165));
    LogUserEvent(TypeText(40662, type));
    return CDGResizingCtrl::kHostDone;
}
