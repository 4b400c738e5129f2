// The template dialog: a device type's template loaded with its variables, each changed row saved.
#include "settingsui/CDialogDeviceTemplate.h"

#include "database/CdbLoggers.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CDeviceType.h"
#include "settingsui/CatalogueBinding_p.h"

#include <QVBoxLayout>

using namespace catalogue;

CDialogDeviceTemplate::CDialogDeviceTemplate(const CDBDeviceTypeDescr& type, QWidget* parent)
    : QDialog(parent), m_loader(*this, [this] { return Load(); })
{
    // Load builds a fresh CDeviceType from this copy on each attempt.
    m_type = type;
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Q(TypeText(40670, m_type)));
    auto* layout = new QVBoxLayout(this);
    PlaceGrid(*this, m_grid, *layout);
    // Only the grid's row-changed message is handled; every other message is answered as nothing
    // to do.
    m_grid.SetHost([this](unsigned message, std::intptr_t row) {
        return message == MyDgCatalogueBase::kMsgRowChanged ? OnSaveTemplate(static_cast<std::int32_t>(row))
                                                            : CDGResizingCtrl::kHostNothingToDo;
    });
    resize(kMinWidth, kMinHeight);
}

void CDialogDeviceTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Armed on every showing; the loader calls Load.
    m_loader.Arm();
}

LoadResult CDialogDeviceTemplate::Load()
{
    CDeviceType type(m_type);
    CDeviceSynchronizeTool tool;
    // The sync runs before the database is checked, so a type-information failure is reported
    // first.
    if (!tool.SyncTypeInfo(type))
        return TypeInfoFailure(tool);
    // The synchronisation has read the type's variables with its information.
    CdbLoggers* db = Database();
    CDBRowList<CDBDevTemplateDescr> templates;
    // A missing database or failed template read is reported and the load is retried.
    if (db == nullptr || !db->GetDevTemplates(m_type.m_id, templates)) {
        ReportDatabaseError();
        return LoadResult::Retry;
    }
    // The unit mode is set before BuildUnitChoiceList, which builds the list for it.
    m_grid.m_unitMode = type.GetTypeInfo()->m_unitSet;
    m_grid.BuildUnitChoiceList();
    // Each template row is bound to the type's variables read during the sync.
    m_grid.SetTemplateList(BindToVariables<CDeviceLogicTemplate>(templates, type.m_variables));
    return LoadResult::Loaded;
}

long CDialogDeviceTemplate::OnSaveTemplate(std::int32_t row)
{
    const CDeviceLogicTemplate item = m_grid.GetTemplate(row);
    // A row without id is refused without touching the database.
    if (item.m_id == 0)
        return CDGResizingCtrl::kHostInvalidRow;
    CdbLoggers* db = Database();
    // A non-zero result counts as saved.
    if (db != nullptr && db->UpdateDevTemplate(item) != 0)
        return CDGResizingCtrl::kHostDone;
    // A missing database and a failed update both end here: logged with the type, variable name
    // and index, then reported.
    LogError(TypeText(45170, m_type, item.GetVariable().m_varName, item.m_devVarIndex));
    ReportDatabaseError();
    return CDGResizingCtrl::kHostFailed;
}
