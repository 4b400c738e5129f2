// The logical parameters of one data logger.
#pragma once

#include "app/grids/MyDgDeviceLogic.h"
#include "settingsui/CatalogueDialogs_p.h"

#include <QDialog>

#include <cstdint>

class CDevice;
class QShowEvent;

// Dialog 357, resizable, on the logger's database record (not owned, must outlive the dialog). The parameters
// are loaded at the first idle moment, all or nothing (again at the next one after a failure, which is
// reported; a type without extended information closes the dialog after its box). An edited row is written and
// committed at once. User-interface thread only.
class CDialogDeviceLogic : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 357;

    explicit CDialogDeviceLogic(CDevice* device, QWidget* parent = nullptr);

    MyDgDeviceLogic& Grid() { return m_grid; }
    bool IsLoaded() const { return m_loader.Loaded(); }

    // The grid's edited row: 0, a row without id, or a database failure (logged and reported; the grid shows
    // the old row again).
    long OnSaveLogic(std::int32_t row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    catalogue::LoadResult Load();

    CDevice* m_device;
    MyDgDeviceLogic m_grid;
    catalogue::IdleLoader m_loader;
};
