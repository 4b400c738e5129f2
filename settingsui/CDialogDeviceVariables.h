// The variables of one device type, with the state of their role assignment.
#pragma once

#include "app/grids/MyDgDeviceVars.h"
#include "devices/CDeviceType.h"
#include "settingsui/CatalogueDialogs_p.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <cstdint>

class QShowEvent;

// Dialog 356, resizable, on its own copy of the type. The variables and the type's extended information are
// loaded at the first idle moment (again at the next one after a failure, which the synchronisation reported; a
// type without extended information closes the dialog after its box).
// An edited display name is written at once; "Use of variables..." (1078) opens the role assignment and stores
// changed information afterwards, whether the assignment was confirmed or not. User-interface thread only.
class CDialogDeviceVariables : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 356;
    static constexpr int kStateText = 1077;
    static constexpr int kUseOfVariables = 1078;

    explicit CDialogDeviceVariables(const CDBDeviceTypeDescr& type, QWidget* parent = nullptr);

    MyDgDeviceVars& Grid() { return m_grid; }
    const CDeviceType& Type() const { return m_type; }
    bool IsLoaded() const { return m_loader.Loaded(); }

    // The grid's edited row: 0, a row without id, or a database failure (logged and reported; the grid shows
    // the old row again).
    long OnSaveVariable(std::int32_t row);
    // Before the load has ended only says that the list is still loading.
    void OnUseOfVariables();
    void ShowSettingsState();

protected:
    void showEvent(QShowEvent* event) override;

private:
    catalogue::LoadResult Load();

    CDeviceType m_type;
    MyDgDeviceVars m_grid;
    QLabel m_state;
    QPushButton m_useOfVariables;
    // The variables and the extended information are loaded and shown.
    bool m_shown = false;
    catalogue::IdleLoader m_loader;
};
