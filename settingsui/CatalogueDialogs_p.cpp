// The catalogue dialogs' grid placing, the load run when idle and retried or given up, their database and log calls.
#include "settingsui/CatalogueDialogs_p.h"

#include "app/shell/CKelvaroApp.h"
#include "devices/CApplicationServices.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CUserInterface.h"
#include "foundation/CLogger.h"

#include <QBoxLayout>
#include <QPointer>
#include <QTimer>

namespace catalogue {

// The placeholder is named by the grid number and takes index 0 with stretch 1, so the grid sits
// above the layout's other items and takes its spare height. AttachGrid is given the same number.
void PlaceGrid(QDialog& dialog, CDGResizingCtrl& grid, QBoxLayout& layout)
{
    dialog.setMinimumSize(kMinWidth, kMinHeight);
    dialog.setSizeGripEnabled(true);
    auto* placeholder = new QWidget(&dialog);
    placeholder->setObjectName(QString::number(kGridId));
    layout.insertWidget(0, placeholder, 1);
    grid.AttachGrid(&dialog, kGridId);
}

void IdleLoader::Arm()
{
    // A finished load is not armed again, and m_armed keeps at most one zero-timer pending.
    if (m_loaded || m_armed)
        return;
    m_armed = true;
    // The dialog is the timer's context, so the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &m_dialog, [this] { Run(); });
}

void IdleLoader::Run()
{
    // Cleared first so that a Retry below can arm again.
    m_armed = false;
    // If the dialog was hidden before the idle moment, the load is skipped until a later Arm.
    if (m_loaded || !m_dialog.isVisible())
        return;
    switch (m_load()) {
    case LoadResult::Loaded:
        m_loaded = true;
        break;
    case LoadResult::Retry:
        if (m_dialog.isVisible())
            Arm();
        break;
    case LoadResult::Close:
        m_dialog.reject();
        break;
    }
}

LoadResult TypeInfoFailure(const CDeviceSynchronizeTool& tool)
{
    // Missing type information lasts, so the dialog closes; any other failure is tried again.
    return tool.IsTypeInfoMissing() ? LoadResult::Close : LoadResult::Retry;
}

CdbLoggers* Database()
{
    return CUserInterface::Application().GetDatabase();
}

void LogInfo(const std::wstring& text)
{
    // Level 1 for information and 3 for errors. Without a program log the line is dropped.
    if (CLogger* log = CUserInterface::Application().GetProgramLog())
        log->Log(1, text);
}

void LogError(const std::wstring& text)
{
    if (CLogger* log = CUserInterface::Application().GetProgramLog())
        log->Log(3, text);
}

void ReportDatabaseError()
{
    CUserInterface::Application().ReportDatabaseError(true);
}

void LogUserEvent(const std::wstring& text)
{
    CUserInterface::Application().LogUserEvent(ActionKey::kDbConfig, text);
}

}  // namespace catalogue
