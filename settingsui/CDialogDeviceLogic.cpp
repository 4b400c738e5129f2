// The logical-parameter dialog: a logger's parameters loaded with its type's variables, each changed row saved.
#include "settingsui/CDialogDeviceLogic.h"

#include "database/CdbLoggers.h"
#include "devices/CDevice.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CDeviceType.h"
#include "settingsui/CatalogueBinding_p.h"

#include <QVBoxLayout>

using namespace catalogue;

CDialogDeviceLogic::CDialogDeviceLogic(CDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device), m_loader(*this, [this] { return Load(); })
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Q(FormatResourceString(40672, m_device->m_serialNo)));
    auto* layout = new QVBoxLayout(this);
    PlaceGrid(*this, m_grid, *layout);
    // Only the grid's row-changed message is handled; every other message is answered as nothing
    // to do.
    m_grid.SetHost([this](unsigned message, std::intptr_t row) {
        return message == MyDgCatalogueBase::kMsgRowChanged ? OnSaveLogic(static_cast<std::int32_t>(row))
                                                            : CDGResizingCtrl::kHostNothingToDo;
    });
    resize(kMinWidth, kMinHeight);
}

void CDialogDeviceLogic::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Armed on every showing; IsLoaded reports whether a load has succeeded.
    m_loader.Arm();
}

LoadResult CDialogDeviceLogic::Load()
{
    CdbLoggers* db = Database();
    CDBDeviceTypeDescr row;
    // A missing database or device type is reported and the load is retried rather than abandoned.
    if (db == nullptr || !db->GetDeviceType(m_device->m_devTypeId, row)) {
        ReportDatabaseError();
        return LoadResult::Retry;
    }
    CDeviceType type(row);
    CDeviceSynchronizeTool tool;
    // A failed type-information sync decides the outcome through TypeInfoFailure.
    if (!tool.SyncTypeInfo(type))
        return TypeInfoFailure(tool);
    // The unit mode is set before BuildUnitChoiceList, which builds the list for it.
    m_grid.m_unitMode = type.GetTypeInfo()->m_unitSet;
    m_grid.BuildUnitChoiceList();
    // Once the type is known, the title grows to show its name and version.
    setWindowTitle(Q(FormatResourceString(40673, m_device->m_serialNo, type.m_devName, type.m_devVers)));
    // The synchronisation has read the type's variables with its information.
    CDBRowList<CDBDevLogicDescr> logics;
    if (!db->GetDevLogics(m_device->m_id, logics)) {
        ReportDatabaseError();
        return LoadResult::Retry;
    }
    // Each stored logic row is bound to the type's variables read during the sync.
    m_grid.SetDeviceLogicList(BindToVariables<CDeviceLogic>(logics, type.m_variables));
    return LoadResult::Loaded;
}

long CDialogDeviceLogic::OnSaveLogic(std::int32_t row)
{
    const CDeviceLogic item = m_grid.GetDeviceLogic(row);
    // A row without id is refused without touching the database.
    if (item.m_id == 0)
        return CDGResizingCtrl::kHostInvalidRow;
    CdbLoggers* db = Database();
    if (db != nullptr && db->UpdateDevLogic(item, true) != 0)
        return CDGResizingCtrl::kHostDone;
    // A missing database and a failed update both end here: logged with the serial number,
    // variable name and index, then reported.
    LogError(FormatResourceString(45171, m_device->m_serialNo, item.GetVariable().m_varName, item.m_devVarIndex));
    ReportDatabaseError();
    return CDGResizingCtrl::kHostFailed;
}
