// CDeviceSynchronizeTool: deleting loggers, their logical parameters, type information and logging periods.
#include "devices/CDeviceSynchronizeTool.h"

#include "database/CDBArchPeriodDescr.h"
#include "database/CDBDevLogicDescr.h"
#include "database/CdbLoggers.h"
#include "devices/CApplicationServices.h"
#include "devices/CDevice.h"
#include "devices/CDeviceType.h"
#include "devices/CDocumentServices.h"
#include "devices/CLogicEditor.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "devices/DatabaseAnswer.h"
#include "foundation/ResourceStrings.h"

namespace {

// The right that DeleteLogger and CreateLogicByTemplate check, and the action under which they log
// their user events.
const wchar_t kConfigAction[] = L"DB_CONFIG";

}

bool CDeviceSynchronizeTool::DeleteLogger(CDevice& device)
{
    CApplicationServices& application = CUserInterface::Application();
    if (!application.IsActionAllowed(kConfigAction, false))
        return false;
    CMessageBoxes& boxes = CUserInterface::MessageBoxes();
    // A logger with a detected device is connected, so deleting it is refused with an information
    // box before the user is asked.
    if (device.GetDetectedDevice() != nullptr) {
        boxes.ShowMessage(LoadResourceString(40690), MessageBoxIcon::Information);
        return false;
    }
    // The document deletes the device: keep what is needed afterwards.
    const std::wstring serialNo = device.m_serialNo;
    if (!boxes.AskYesNo(LoadResourceString(40700) + L"\n\n" + FormatResourceString(40701, serialNo)))
        return false;
    LogInfo(FormatResourceString(45312, serialNo));
    // When there is no data-access object or the delete fails, the document keeps the device, no
    // user event is logged, and the box reports a database error.
    if (!HaveDatabase() || !m_database->DeleteDevice(device.m_id))
        return ShowError(LoadResourceString(40003), true);

    application.LogUserEvent(kConfigAction, FormatResourceString(40702, serialNo));
    // From here on `device` may be gone, so only the copied serial number is used.
    if (CDocumentServices* document = application.GetCurrentDocument())
        document->RemoveDevice(&device);
    LogInfo(LoadResourceString(45313));
    return true;
}

void CDeviceSynchronizeTool::CreateLogicByTemplate(CDevice& device)
{
    CApplicationServices& application = CUserInterface::Application();
    if (!application.IsActionAllowed(kConfigAction, false))
        return;
    CDBDeviceDescr row;
    // A successful read that yields ID 0 means the logger is not stored, and it is reported as the
    // same database error.
    if (!HaveDatabase() || !m_database->GetDevice(device.m_id, row) || row.m_id == 0) {
        ShowError(LoadResourceString(40003), true);
        return;
    }
    // The stored row decides, not the document's copy; declining leaves without opening the
    // editor.
    if (row.m_hasLogic == 0) {
        if (!CUserInterface::MessageBoxes().AskYesNo(FormatResourceString(40703, device.m_serialNo)))
            return;
        CDBDeviceTypeDescr type;
        if (!m_database->GetDeviceType(row.m_devTypeId, type)) {
            ShowError(LoadResourceString(40003), true);
            return;
        }
        // CreateLogicFromTemplates shows no box of its own: its error text is shown here together
        // with the database's answer.
        if (!CreateLogicFromTemplates(device.GetDetectedDevice(), type, row)) {
            application.ReportDatabaseError(true);
            CUserInterface::MessageBoxes().ShowMessage(WithDatabaseAnswer(m_errorText, m_database),
                                                       MessageBoxIcon::Error);
            return;
        }
        // Keeps the document's flag equal to the stored row.
        device.m_hasLogic = row.m_hasLogic;
        application.LogUserEvent(kConfigAction, FormatResourceString(40704, device.m_serialNo));
    }

    // The editor opens both when the parameters were just created and when they already existed.
    CUserInterface::LogicEditor().EditDeviceLogic(device);

    // Unloading makes the next LoadDeviceLogic read what the editor stored; views are refreshed
    // only when this device is the current one.
    device.ClearLogic();
    CDocumentServices* document = application.GetCurrentDocument();
    if (document != nullptr && document->GetCurrentDevice() == &device)
        document->UpdateAllViews(CDocumentServices::kHintCurrentDataReset, &device);
}

bool CDeviceSynchronizeTool::LoadDeviceLogic(CDevice& device)
{
    if (device.m_logicLoaded)
        return true;
    // Clearing first means that a failure below leaves the parameters empty and not loaded.
    device.ClearLogic();
    if (!HaveDatabase())
        return false;
    CDBRowList<CDBDevVarDescr> variables;
    if (!m_database->GetDevVars(device.m_devTypeId, variables)) {
        const std::wstring text = LoadResourceString(45320);
        return FailWithBox(text, text, true);
    }
    CDBRowList<CDBDevLogicDescr> rows;
    if (!m_database->GetDevLogics(device.m_id, rows)) {
        const std::wstring text = LoadResourceString(45322);
        return FailWithBox(text, text, true);
    }
    for (const CDBDevLogicDescr& row : rows) {
        CDeviceLogic logic(row);
        for (const CDBDevVarDescr& variable : variables) {
            // Linear match by id, for example a row with variable 17 takes the type's variable 17;
            // when the type has no variable 17, the parameter is kept unbound.
            if (variable.m_id == row.m_devVarId) {
                logic.SetVariable(variable);
                break;
            }
        }
        device.m_logic.push_back(logic);
    }
    // Set only after every row has been added, so a failed read is tried again next time.
    device.m_logicLoaded = true;
    return true;
}

bool CDeviceSynchronizeTool::SyncTypeInfo(CDeviceType& type)
{
    const std::wstring& name = type.m_devName;
    const std::wstring& version = type.m_devVers;
    // Reset at the start, so the flag describes only this call.
    m_typeInfoMissing = false;
    if (!HaveDatabase())
        return false;
    // A NULL DATA leaves the bytes as they are: start from none.
    type.GetMemFile().SetLength(0);
    if (!m_database->LoadDeviceTypeData(type))
        return FailWithBox(FormatResourceString(45296, name, version), FormatResourceString(41306, name, version),
                           true);
    type.ReadTypeInfo();
    CDeviceTypeInfo* info = type.GetTypeInfo();
    // ReadTypeInfo leaves no information both for an empty blob and for one that cannot be read,
    // and both cases set the flag.
    if (info == nullptr) {
        m_typeInfoMissing = true;
        return ShowError(LoadResourceString(40710), false);
    }
    CDBRowList<CDBDevVarDescr> variables;
    if (!m_database->GetDevVars(type.m_id, variables))
        return FailWithBox(FormatResourceString(45302, name, version), FormatResourceString(41305, name, version),
                           true);
    // ValidateTypeInfo checks ids against this list, so the list must be filled first.
    type.m_variables.assign(variables.begin(), variables.end());
    type.ValidateTypeInfo();
    // Only a cleared variable id sets m_modified here, so an unchanged type is not written.
    if (info->m_modified == 0)
        return true;
    type.StoreTypeInfo();
    // SaveDeviceType answers the stored id, and any other value counts as failure; m_modified is
    // cleared only after success, so a later call writes again.
    if (m_database->SaveDeviceType(type) != type.m_id)
        return FailWithBox(FormatResourceString(45324, name, version), FormatResourceString(41307, name, version),
                           true);
    info->m_modified = 0;
    return true;
}

std::optional<std::int32_t> CDeviceSynchronizeTool::ReadLoggingPeriod(const CDevice& device, CTime time,
                                                                      const std::function<void()>& onFailed)
{
    // Without a data-access object the answer is 0 ("none recorded") and no box is shown.
    if (!HaveDatabase())
        return 0;
    CDBArchPeriodDescr period;
    CDBArchPeriodDescr first;
    // Periods of 4 recorded at 10:00 and 8 at 12:00: a time of 11:00 gives 4, and 09:00 gives 0
    // from the first read, then 4 from the first period. A failure of either read leads to the
    // box.
    if (m_database->GetArchPeriodAt(device.m_id, time, period)
        && (period.m_period != 0 || m_database->GetFirstArchPeriod(device.m_id, first)))
        return period.m_period != 0 ? period.m_period : first.m_period;
    if (onFailed)
        onFailed();
    FailWithBox(FormatResourceString(45326, device.m_serialNo), FormatResourceString(41304, device.m_serialNo), true);
    return std::nullopt;
}
