// The device-variable dialog: the type's variables loaded and saved row by row, their role state, the role dialog.
#include "settingsui/CDialogDeviceVariables.h"

#include "app/shell/CShellHooks.h"
#include "database/CdbLoggers.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "settingsui/CDialogDeviceTypeSettings.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace catalogue;

namespace {

constexpr std::uint32_t IDS_USE_OF_VARIABLES = 48301;
constexpr std::uint32_t IDS_STILL_LOADING = 48308;

}

// The loader runs Load at the first idle moment after Arm and repeats it when Load answers Retry.
CDialogDeviceVariables::CDialogDeviceVariables(const CDBDeviceTypeDescr& type, QWidget* parent)
    : QDialog(parent), m_type(type), m_loader(*this, [this] { return Load(); })
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Q(TypeText(40620, m_type)));
    m_state.setObjectName(QString::number(kStateText));
    m_state.setWordWrap(true);
    m_useOfVariables.setObjectName(QString::number(kUseOfVariables));
    m_useOfVariables.setText(Q(LoadResourceString(IDS_USE_OF_VARIABLES)));
    m_useOfVariables.setAutoDefault(false);
    connect(&m_useOfVariables, &QPushButton::clicked, this, &CDialogDeviceVariables::OnUseOfVariables);

    auto* layout = new QVBoxLayout(this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(&m_useOfVariables);
    bottom->addWidget(&m_state, 1);
    layout->addLayout(bottom);
    PlaceGrid(*this, m_grid, *layout);
    // Only row-changed messages are acted on, each writing its row at once; every other message
    // answers "nothing to do".
    m_grid.SetHost([this](unsigned message, std::intptr_t row) {
        return message == MyDgCatalogueBase::kMsgRowChanged ? OnSaveVariable(static_cast<std::int32_t>(row))
                                                            : CDGResizingCtrl::kHostNothingToDo;
    });
    resize(kMinWidth, kMinHeight);
    // Before the load, m_shown is false, so the state label shows the "not loaded" text.
    ShowSettingsState();
}

void CDialogDeviceVariables::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_loader.Arm();
}

LoadResult CDialogDeviceVariables::Load()
{
    CDeviceSynchronizeTool tool;
    // The synchronisation fills the copy's variables and extended information; on failure,
    // TypeInfoFailure decides the loader's answer.
    if (!tool.SyncTypeInfo(m_type))
        return TypeInfoFailure(tool);
    m_grid.SetVariableList(m_type.m_variables);
    // m_shown is set before the state is shown, so the label changes from the "not loaded" text to
    // the real state.
    m_shown = true;
    ShowSettingsState();
    return LoadResult::Loaded;
}

void CDialogDeviceVariables::ShowSettingsState()
{
    const CDeviceTypeInfo* info = m_type.GetTypeInfo();
    if (!m_shown || info == nullptr) {
        m_state.setText(Q(LoadResourceString(40621)));
        return;
    }
    // The state is incomplete when the label has no variable, when 6-byte time is supported
    // without a date-time variable, or when time zones are supported without both a zone and a
    // daylight-saving variable.
    const bool missing = info->m_labelVariableId == 0 ||
                         (info->m_dateTime6ByteSupported != 0 && info->m_dateTimeVariableId == 0) ||
                         (info->m_timeZoneSupported != 0 &&
                          (info->m_timeZoneVariableId == 0 || info->m_dstVariableId == 0));
    std::wstring text = LoadResourceString(missing ? 40623 : 40622);
    // A pending unsaved change adds a further text to the state.
    if (info->m_modified != 0)
        text += LoadResourceString(40624);
    m_state.setText(Q(text));
}

long CDialogDeviceVariables::OnSaveVariable(std::int32_t row)
{
    const CDBDevVarDescr variable = m_grid.GetVariable(row);
    if (variable.m_id == 0)
        return CDGResizingCtrl::kHostInvalidRow;
    CdbLoggers* db = Database();
    // A non-zero result from UpdateDevVar counts as success; a missing database takes the failure
    // path.
    if (db != nullptr && db->UpdateDevVar(variable) != 0)
        return CDGResizingCtrl::kHostDone;
    LogError(FormatResourceString(45150, variable.m_varName));
    ReportDatabaseError();
    return CDGResizingCtrl::kHostFailed;
}

void CDialogDeviceVariables::OnUseOfVariables()
{
    // Before the load ends, or without extended information, only a box is shown.
    if (!m_shown || m_type.GetTypeInfo() == nullptr) {
        ShellMessage(this, Q(LoadResourceString(IDS_STILL_LOADING)), QMessageBox::Information);
        return;
    }
    CDialogDeviceTypeSettings settings(m_type, this);
    // The variables are read from the grid rows, so names edited in the grid reach the role
    // dialog.
    for (std::int32_t row = 0; row < m_grid.GetRowCount(); ++row)
        settings.AddVariable(m_grid.GetVariable(row));
    if (CShellHooks::Current().ExecDialog(settings) == QDialog::Accepted) {
        // The variables are cleared before the information and variables are copied back from the
        // dialog's type.
        m_type.m_variables.clear();
        m_type.CopyInfoAndVariables(settings.Type());
    }
    CDeviceTypeInfo* info = m_type.GetTypeInfo();
    // Storing also runs after Cancel, because the information may still be marked changed from an
    // earlier save that failed.
    if (info != nullptr && info->m_modified != 0) {
        m_type.StoreTypeInfo();
        CdbLoggers* db = Database();
        if (db != nullptr && db->SaveDeviceType(m_type) != 0)
            info->m_modified = 0;
        else
            ReportDatabaseError();
    }
    ShowSettingsState();
}
