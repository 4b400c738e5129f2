// The item model through which the tree list's view sees its rows and columns.
#pragma once

#include "toolkit/CTkTreeRowList.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <vector>

// Flat rows (the shown nodes, CTkTreeRowList) by columns (heading and format). Owned by its control; UI thread only.
class CTkTreeRowModel : public QAbstractTableModel, public CTkTreeRowList
{
public:
    explicit CTkTreeRowModel(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // column is clamped to the columns there are; returns where it went.
    int InsertColumn(int column, const QString& heading, int format);
    // false for a missing column.
    bool SetColumnHeading(int column, const QString& heading);
    bool RemoveColumn(int column);
    void RemoveAllColumns();
    int GetColumnFormat(int column) const;
    // Every row is as high as the first measurement, taken when the first row comes.
    void SetRowHeightMeasure(std::function<int()> measure) { m_measureRowHeight = std::move(measure); }
    int GetRowHeight() const { return m_rowHeight; }

    void RowChanged(int row) override;

protected:
    void BeginInsertRows(int first, int last) override;
    void EndInsertRows() override;
    void BeginRemoveRows(int first, int last) override;
    void EndRemoveRows() override;
    void BeginRemoveAllRows() override;
    void EndRemoveAllRows() override;

private:
    struct Column
    {
        QString heading;
        int format = 0;
    };

    std::vector<Column> m_columns;
    std::function<int()> m_measureRowHeight;
    int m_rowHeight = 0;
    bool m_removingAll = false;
};
