// The in-place cell editors of the tree list control and the delegate that makes them.
#pragma once

#include "toolkit/CTkCalendar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>

class CTkTreeCtrl;

// The text editor: over the cell's text, growing with the text up to the view's right edge unless it is limited to
// the cell.
class CTkTreeEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CTkTreeEdit(QWidget* parent);
    // rect: the cell's text area; maxRight: the furthest right edge when not limited to the cell.
    void Place(const QRect& rect, int maxRight, bool limitToCell);

private:
    void Fit();

    QRect m_cell;
    int m_maxRight = 0;
    bool m_limitToCell = true;
};

// The list editor: the cell's value list, dropping five rows, with the entry equal to the cell's text chosen.
class CTkTreeCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit CTkTreeCombo(QWidget* parent);
    void Fill(const QStringList& values, const QString& text);
};

// The date editor: a calendar whose limits are the first two entries of the cell's value list.
class CTkTreeCal : public CTkCalendar
{
    Q_OBJECT

public:
    explicit CTkTreeCal(QWidget* parent);
    void Fill(const QStringList& values, const QString& text);
    // The text the cell keeps: read, moved into the limits and shown again when it is a date, else as typed.
    QString ResultText();
};

// Makes the editor of the edited cell's mode, places it and reads its text; the control stores the text itself.
class CTkTreeEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CTkTreeEditDelegate(CTkTreeCtrl* tree);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    static QString EditorText(QWidget* editor);

private:
    CTkTreeCtrl* m_tree;
};
