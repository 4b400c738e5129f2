// What the dialogs of the device-type catalogue share: the resizable grid layout, the first-idle load, the
// program log, the database and its reporter, and the texts naming a type.
#pragma once

#include "app/grids/CDGResizingCtrl.h"
#include "database/CDBDeviceTypeDescr.h"
#include "foundation/ResourceStrings.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class CDeviceSynchronizeTool;
class CdbLoggers;
class QBoxLayout;

namespace catalogue {

inline constexpr int kGridId = 1036;
inline constexpr int kMinWidth = 700;
inline constexpr int kMinHeight = 400;

// Gives the dialog its minimum size and puts the grid, tied to every side, in a placeholder numbered 1036 at the
// top of `layout`, which the dialog owns.
void PlaceGrid(QDialog& dialog, CDGResizingCtrl& grid, QBoxLayout& layout);

enum class LoadResult {
    Loaded,
    // A failure that may pass (the database): tried again at the next idle moment.
    Retry,
    // A failure that lasts (the type has no extended information): the dialog closes after its one box.
    Close,
};

// The first-idle load of a dialog: Arm from showEvent starts a zero-timer; `load` answering Retry re-arms it for
// the next idle moment while the dialog is visible, Close rejects the dialog. Loaded() is set only by a load that
// succeeded.
class IdleLoader
{
public:
    IdleLoader(QDialog& dialog, std::function<LoadResult()> load) : m_dialog(dialog), m_load(std::move(load)) {}
    void Arm();
    bool Loaded() const { return m_loaded; }

private:
    void Run();

    QDialog& m_dialog;
    std::function<LoadResult()> m_load;
    bool m_loaded = false;
    bool m_armed = false;
};

// The application's data-access object; null when there is none.
CdbLoggers* Database();
// Program log lines at information and at error level.
void LogInfo(const std::wstring& text);
void LogError(const std::wstring& text);
// The application's database reporter, with its reconnect flag set.
void ReportDatabaseError();
// One user event of the catalogue's action ("DB_CONFIG").
void LogUserEvent(const std::wstring& text);

template <typename... Args>
std::wstring TypeText(std::uint32_t id, const CDBDeviceTypeDescr& type, const Args&... args)
{
    return FormatResourceString(id, type.m_devName, type.m_devVers, args...);
}

// The failure of CDeviceSynchronizeTool::SyncTypeInfo as a load result.
LoadResult TypeInfoFailure(const CDeviceSynchronizeTool& tool);

inline QString Q(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

}  // namespace catalogue
