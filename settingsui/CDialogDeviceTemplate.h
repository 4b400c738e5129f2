// The template of logical parameters of one device type.
#pragma once

#include "app/grids/MyDgDeviceTemplate.h"
#include "database/CDBDeviceTypeDescr.h"
#include "settingsui/CatalogueDialogs_p.h"

#include <QDialog>

#include <cstdint>

class QShowEvent;

// Dialog 357, resizable. The template is loaded at the first idle moment, all or nothing (again at the next one
// after a failure, which is reported; a type without extended information closes the dialog after its box). An
// edited row is written at once. User-interface thread only.
class CDialogDeviceTemplate : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 357;

    explicit CDialogDeviceTemplate(const CDBDeviceTypeDescr& type, QWidget* parent = nullptr);

    MyDgDeviceTemplate& Grid() { return m_grid; }
    bool IsLoaded() const { return m_loader.Loaded(); }

    // The grid's edited row: 0, a row without id, or a database failure (logged and reported; the grid shows
    // the old row again).
    long OnSaveTemplate(std::int32_t row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    catalogue::LoadResult Load();

    CDBDeviceTypeDescr m_type;
    MyDgDeviceTemplate m_grid;
    catalogue::IdleLoader m_loader;
};
