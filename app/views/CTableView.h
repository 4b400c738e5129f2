// The table view: one row per time stamp of the loaded period, one column per archival logical parameter.
#pragma once

#include "app/views/CPaneChild.h"
#include "app/views/CTableColumnValues.h"
#include "app/views/CTableRows.h"
#include "app/grids/MyDgTableView.h"

#include <QWidget>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CDBArchRecord;
class CDevice;
class CKelvaroDoc;
class CUpdateHint;

// The table grid's rows are virtual: it keeps the loaded values compactly and makes a cell's text when the cell is
// drawn, exported or printed.
class CTableGrid : public MyDgTableView
{
    Q_OBJECT

public:
    CTableGrid();

    CTableRows& Rows() { return m_rows; }
    const CTableRows& Rows() const { return m_rows; }
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;
    // The corner heading and the texts of the states 11 and 12 and of unknown states, in the current language.
    void SetTexts();

private:
    CTableRows m_rows;
    CTableRows::StateTexts m_stateTexts;
};

// Its grid (number 322) fills the view. Columns follow the document's current data logger (hint 10111); rows
// follow period loads: emptied at the period's start, values gathered until its end and shown then. A language
// change (hint 10002) sets the headings and state texts again and keeps the rows. Prints all rows with the headings
// on every page. User-interface thread only.
class CTableView : public QWidget, public CPaneChild
{
    Q_OBJECT

public:
    static constexpr int kGridId = 322;

    // `document` may be null (no columns are ever built then); it must outlive the view.
    explicit CTableView(CKelvaroDoc* document, QWidget* parent = nullptr);
    ~CTableView() override;

    CTableGrid& Grid() { return *m_grid; }
    // The column of a logical parameter (the PARAM_ID of its values); -1 when it has none.
    int ColumnOf(std::int32_t paramId) const;

    // Drops the rows, the columns, the column map and the values gathered, then gives `device`'s archival
    // parameters their columns headed "name, unit"; nothing more without a device or when its parameters cannot be
    // loaded.
    void BuildColumns(CDevice* device);
    // Forgets the values gathered so far.
    void ClearTable();
    // One value of the period being loaded; a value of a parameter without a column is dropped.
    void AddRecord(const CDBArchRecord& record);
    // Shows the values gathered as the grid's rows and forgets them.
    void FillGrid();

    void InitialUpdate() override;
    void BeginPeriod(CTime from, CTime to) override;
    void EndPeriod() override;

    // The print dialog, then every page on the printer chosen.
    void Print() override;
    // Every page on the default printer, without a dialog.
    void PrintDirect();
    void PrintPreview() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a column's heading "name, unit" is made of.
    struct ColumnHeading {
        QString name;
        std::uint16_t unitCode;
    };

    void OnUpdate(const CUpdateHint& hint);
    long OnGridReport(unsigned message, std::intptr_t parameter);
    // Every text of the grid in the current language; the rows stay.
    void SetHeadingTexts();

    CKelvaroDoc* m_document;
    CTableGrid* m_grid;
    CTableColumnValues m_gathered;
    std::unordered_map<std::int32_t, int> m_columnMap;
    std::vector<ColumnHeading> m_headings;
};
