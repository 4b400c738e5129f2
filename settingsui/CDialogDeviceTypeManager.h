// The list of device types known to the database, with the commands on their variables, templates and loggers.
#pragma once

#include "app/grids/MyDgDeviceType.h"
#include "settingsui/CatalogueDialogs_p.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class CDeviceSynchronizeTool;
class QShowEvent;

// Dialog 355, resizable. The type grid is loaded at the first idle moment (again at the next one after a
// failure). Each handler answers the grid as CDGResizingCtrl's host answers say: done, nothing to do (also when
// the operator declined to create a missing part), aborted, a row without database id, a database failure.
// User-interface thread only.
class CDialogDeviceTypeManager : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 355;

    explicit CDialogDeviceTypeManager(QWidget* parent = nullptr);

    MyDgDeviceType& Grid() { return m_grid; }
    bool IsLoaded() const { return m_loader.Loaded(); }

    // Deletes the type after one question (two when loggers of the type exist); the database takes the type's
    // loggers, variables and template with it, and the document lets go of those loggers.
    long OnDeleteType(std::int32_t row);
    // Offers to create a missing variable list or template, then opens its dialog.
    long OnVariables(std::int32_t row);
    long OnTemplate(std::int32_t row);
    // Delete the template, or the variable list with the template, after the questions; refused while
    // loggers of the type exist (variables only). The flags change with the rows in one transaction.
    long OnDeleteTemplate(std::int32_t row);
    long OnDeleteVariables(std::int32_t row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    catalogue::LoadResult Load();
    long OnGridMessage(unsigned message, std::intptr_t row);
    // The row's type, or false (the answer in `answer`) for a row without database id.
    bool RowType(std::int32_t row, CDBDeviceTypeDescr& type, long& answer) const;

    // A list of a type (its variables or its template): the flag telling that the type has it, the question
    // before it is made, the user event once it is, how it is made and the dialog that edits it.
    struct TypeList {
        std::int32_t CDBDeviceTypeDescr::*present;
        std::uint32_t question;
        std::uint32_t event;
        std::function<bool(CDeviceSynchronizeTool&, CDBDeviceTypeDescr&)> make;
        std::function<void(CDBDeviceTypeDescr&)> edit;
    };
    // Makes the row's list when its type lacks it and the operator agrees, then opens its dialog.
    long OpenTypeList(std::int32_t row, const TypeList& list);

    MyDgDeviceType m_grid;
    catalogue::IdleLoader m_loader;
};
