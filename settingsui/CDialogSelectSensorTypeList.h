// The dialog in which the operator chooses the sensor types a measuring channel accepts.
#pragma once

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>

#include <vector>

class QListWidget;
class QListWidgetItem;

// Dialog 387: the known sensor types not allowed on the left, the allowed ones on the right, each list ordered
// by its "%.3d - %s" texts, so by code. ">" and a double click on the left move the selected types right, "<" and
// a double click on the right move them back, ">>" and "<<" move everything. An allowed code that is not among
// the known ones stays allowed. The allowed list given to the constructor is what AllowedSensorTypes returns
// until OK takes the dialog's list; Cancel leaves it. User-interface thread only.
class CDialogSelectSensorTypeList : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 387;
    static constexpr int kAvailableList = 1231;
    static constexpr int kAllowedList = 1232;
    static constexpr int kAvailableGroup = 1016;
    static constexpr int kAllowedGroup = 1017;
    static constexpr int kAddButton = 1011;
    static constexpr int kRemoveButton = 1012;
    static constexpr int kAddAllButton = 1013;
    static constexpr int kRemoveAllButton = 1014;

    explicit CDialogSelectSensorTypeList(std::vector<int> allowed, QWidget* parent = nullptr);

    // The caller's list, replaced by the dialog's when OK is pressed.
    const std::vector<int>& AllowedSensorTypes() const { return m_result; }

    void accept() override;

    void OnAdd();
    void OnRemove();
    void OnAddAll();
    void OnRemoveAll();

protected:
    // Remembers a list's selection as a click begins: the first click of a double click would narrow it to the
    // clicked item, while the double click moves every item that was selected.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves every selected item of `from`, in list order, and its code from `fromCodes` to the end of `toCodes`.
    static void MoveSelected(QListWidget& from, std::vector<int>& fromCodes, QListWidget& to,
                             std::vector<int>& toCodes);
    static void Fill(QListWidget& list, const std::vector<int>& codes);
    QListWidget* MakeList(int number);
    void OnDoubleClicked(QListWidget& list, QListWidgetItem* item);

    std::vector<int> m_result;
    std::vector<int> m_allowed;
    std::vector<int> m_available;
    QListWidget* m_availableList = nullptr;
    QListWidget* m_allowedList = nullptr;
    QListWidget* m_pressedList = nullptr;
    // Indexes stay valid (or become invalid) whatever is moved meanwhile.
    QList<QPersistentModelIndex> m_selectionAtPress;
};
