// The sensor-type dialog: available and allowed lists, moves between them by button or double click, the result on OK.
#include "settingsui/CDialogSelectSensorTypeList.h"

#include "app/shell/ShellText.h"
#include "devices/CDeviceChannelSettings.h"
#include "settingsui/ChannelDialogs_p.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using namespace channel_dialogs;

namespace {

// Text identifiers handed to ShellText for the title, the two group captions and the four move
// buttons.
constexpr std::uint32_t IDS_TITLE = 47840;
constexpr std::uint32_t IDS_AVAILABLE_GROUP = 47841;
constexpr std::uint32_t IDS_ALLOWED_GROUP = 47842;
constexpr std::uint32_t IDS_ADD = 47843;
constexpr std::uint32_t IDS_REMOVE = 47844;
constexpr std::uint32_t IDS_ADD_ALL = 47845;
constexpr std::uint32_t IDS_REMOVE_ALL = 47846;

// The reserved code stands several times in the table and is never offered.
constexpr int kReservedCode = 254;

// The code travels in the item's Qt::UserRole data; the shown text is only for reading, so every
// move and search goes by this number.
int CodeOf(const QListWidgetItem& item)
{
    return item.data(Qt::UserRole).toInt();
}

// The new item belongs to the caller until a list takes it with addItem.
QListWidgetItem* MakeItem(int code)
{
    auto* item = new QListWidgetItem(SensorTypeText(code));
    item->setData(Qt::UserRole, code);
    return item;
}

}

// m_result keeps the caller's list untouched until accept copies the working list over it, so
// Cancel leaves it as given.
CDialogSelectSensorTypeList::CDialogSelectSensorTypeList(std::vector<int> allowed, QWidget* parent)
    : QDialog(parent), m_result(std::move(allowed))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));

    // m_allowed is the working copy; m_available gets each table code that is neither reserved nor
    // allowed. For a table {1, 2, 254, 3} and allowed {2, 9}, available becomes {1, 3}, while 9
    // stays on the allowed side though no table entry names it.
    m_allowed = m_result;
    for (const int code : CDeviceChannelSettings::SensorTypeCodeTable) {
        if (code != kReservedCode && std::find(m_allowed.begin(), m_allowed.end(), code) == m_allowed.end())
            m_available.push_back(code);
    }

    auto* availableGroup = new QGroupBox(ShellText(IDS_AVAILABLE_GROUP), this);
    availableGroup->setObjectName(QString::number(kAvailableGroup));
    m_availableList = MakeList(kAvailableList);
    (new QVBoxLayout(availableGroup))->addWidget(m_availableList);
    auto* allowedGroup = new QGroupBox(ShellText(IDS_ALLOWED_GROUP), this);
    allowedGroup->setObjectName(QString::number(kAllowedGroup));
    m_allowedList = MakeList(kAllowedList);
    (new QVBoxLayout(allowedGroup))->addWidget(m_allowedList);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    struct MoveButton {
        int number;
        std::uint32_t text;
        void (CDialogSelectSensorTypeList::*command)();
    };
    // One row per move button: its object name, its text and the member it calls when clicked.
    const MoveButton buttons[] = {{kAddButton, IDS_ADD, &CDialogSelectSensorTypeList::OnAdd},
                                  {kRemoveButton, IDS_REMOVE, &CDialogSelectSensorTypeList::OnRemove},
                                  {kAddAllButton, IDS_ADD_ALL, &CDialogSelectSensorTypeList::OnAddAll},
                                  {kRemoveAllButton, IDS_REMOVE_ALL, &CDialogSelectSensorTypeList::OnRemoveAll}};
    for (const MoveButton& move : buttons) {
        auto* button = new QPushButton(ShellText(move.text), this);
        button->setObjectName(QString::number(move.number));
        // Without auto-default a focused move button never becomes the dialog's default and takes
        // the Enter key.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, move.command);
        moves->addWidget(button);
    }
    moves->addStretch();
    // Each lambda passes its own list, so OnDoubleClicked knows which way to move.
    connect(m_availableList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnDoubleClicked(*m_availableList, item); });
    connect(m_allowedList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnDoubleClicked(*m_allowedList, item); });

    // Both groups get stretch factor 1 and so share the width equally, with the button column
    // between them.
    auto* lists = new QHBoxLayout;
    lists->addWidget(availableGroup, 1);
    lists->addLayout(moves);
    lists->addWidget(allowedGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(MakeOkCancel(*this));

    // The lists sort themselves, so the vectors' order, which is append order, never shows.
    Fill(*m_availableList, m_available);
    Fill(*m_allowedList, m_allowed);
}

// Mouse presses arrive at the viewport, not the list widget, so the filter goes there. Extended
// selection lets one move carry several items.
QListWidget* CDialogSelectSensorTypeList::MakeList(int number)
{
    auto* list = new QListWidget(this);
    list->setObjectName(QString::number(number));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    list->setMinimumSize(280, 300);
    list->viewport()->installEventFilter(this);
    return list;
}

void CDialogSelectSensorTypeList::Fill(QListWidget& list, const std::vector<int>& codes)
{
    // clear deletes the old items, so a refill leaves nothing behind.
    list.clear();
    for (const int code : codes)
        list.addItem(MakeItem(code));
}

// The row is not advanced after takeItem, because the next item moves up into that row. With rows
// A (selected), B, C (selected): row 0 takes A, B is now row 0 and unselected, row 1 takes C, and
// the loop ends.
void CDialogSelectSensorTypeList::MoveSelected(QListWidget& from, std::vector<int>& fromCodes, QListWidget& to,
                                               std::vector<int>& toCodes)
{
    for (int row = 0; row < from.count();) {
        if (!from.item(row)->isSelected()) {
            ++row;
            continue;
        }
        // The taken item is deleted when this scope ends; the target list gets a fresh item with
        // the same code.
        const std::unique_ptr<QListWidgetItem> item(from.takeItem(row));
        const int code = CodeOf(*item);
        // Only the first matching code is erased; the code is pushed to `toCodes` even when none
        // was found.
        if (const auto found = std::find(fromCodes.begin(), fromCodes.end(), code); found != fromCodes.end())
            fromCodes.erase(found);
        toCodes.push_back(code);
        to.addItem(MakeItem(code));
    }
}

void CDialogSelectSensorTypeList::OnAdd()
{
    MoveSelected(*m_availableList, m_available, *m_allowedList, m_allowed);
}

void CDialogSelectSensorTypeList::OnRemove()
{
    MoveSelected(*m_allowedList, m_allowed, *m_availableList, m_available);
}

// Both vectors are changed first and then both lists are rebuilt from them, so lists and vectors
// agree again.
void CDialogSelectSensorTypeList::OnAddAll()
{
    m_allowed.insert(m_allowed.end(), m_available.begin(), m_available.end());
    m_available.clear();
    Fill(*m_availableList, m_available);
    Fill(*m_allowedList, m_allowed);
}

void CDialogSelectSensorTypeList::OnRemoveAll()
{
    // Everything allowed, including codes the table does not know, goes back to the available
    // side.
    m_available.insert(m_available.end(), m_allowed.begin(), m_allowed.end());
    m_allowed.clear();
    Fill(*m_availableList, m_available);
    Fill(*m_allowedList, m_allowed);
}

void CDialogSelectSensorTypeList::accept()
{
    // Only OK copies the working list; reject leaves m_result as the constructor set it.
    m_result = m_allowed;
    QDialog::accept();
}

bool CDialogSelectSensorTypeList::eventFilter(QObject* watched, QEvent* event)
{
    // Every press on either viewport replaces the snapshot, so it always belongs to the last
    // press.
    if (event->type() == QEvent::MouseButtonPress) {
        for (QListWidget* list : {m_availableList, m_allowedList}) {
            if (watched == list->viewport()) {
                m_pressedList = list;
                m_selectionAtPress.clear();
                // The filter runs before the viewport handles the press, so this is still the
                // selection from before the click.
                for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
                    m_selectionAtPress.append(QPersistentModelIndex(index));
            }
        }
    }
    // The event is always passed on, so the list still handles the press and changes its selection
    // as usual.
    return QDialog::eventFilter(watched, event);
}

// Select A and C, then double-click C: the first press stores {A, C}, the click narrows the
// selection to C, and the restore here selects A again, so both move. Persistent indexes whose
// items have since left the list are invalid and are skipped.
void CDialogSelectSensorTypeList::OnDoubleClicked(QListWidget& list, QListWidgetItem* item)
{
    // A double click on an item of the earlier selection moves that whole selection.
    if (&list == m_pressedList && m_selectionAtPress.contains(QPersistentModelIndex(list.indexFromItem(item)))) {
        for (const QPersistentModelIndex& selected : std::as_const(m_selectionAtPress)) {
            if (selected.isValid())
                list.selectionModel()->select(selected, QItemSelectionModel::Select);
        }
    }
    // A double click on the available list adds; one on the allowed list removes.
    if (&list == m_availableList)
        OnAdd();
    else
        OnRemove();
}
