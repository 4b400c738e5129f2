// The logger tree both logger panes share: its items, context menus, logger commands and the double-click.
#include "app/frame/CLoggerPaneView.h"

#include "app/shell/CBusyState.h"
#include "app/frame/CFrameIcons.h"
#include "app/document/CKelvaroDoc.h"
#include "app/shell/CShellHooks.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceSynchronizeTool.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Title text ids of the two context menus.
constexpr std::uint32_t IDS_LABEL_MENU = 47560;
constexpr std::uint32_t IDS_LOGGERS_MENU = 47563;

// The entries of the two context menus, in order, with their texts.
struct MenuEntry {
    int command;
    std::uint32_t text;
};
// The order here is the order of the menu. The delete entry shares text 47562 with the logger
// menu's delete entry.
constexpr MenuEntry kLabelMenuEntries[] = {
    {CLoggerPaneView::kCommandCreateLabel, 47561},
    {CLoggerPaneView::kCommandDeleteLabel, 47562},
};
// FillMenu puts a separator before the delete-logger entry. CommandName searches this table before
// the label table for its log names.
constexpr MenuEntry kLoggersMenuEntries[] = {
    {CLoggerPaneView::kCommandDownload, 47564},
    {CLoggerPaneView::kCommandSettings, 47565},
    {CLoggerPaneView::kCommandTimeSynchronization, 47566},
    {CLoggerPaneView::kCommandLogicalParameters, 47567},
    {CLoggerPaneView::kCommandBatteryReplacement, 47568},
    {CLoggerPaneView::kCommandClockCalibration, 47569},
    {CLoggerPaneView::kCommandChannelCalibration, 47570},
    {CLoggerPaneView::kCommandDeleteLogger, 47562},
};

// The message of a logger command, and whether the KX5 model is refused it; message 0 for another command.
struct LoggerMessage {
    int command;
    int message;
    bool notKX5;
};
// Commands listed here go to the main frame through the sink as their message. The entries marked
// true are refused for a KX5 logger. Delete-logger and logical parameters are not listed, so
// RunCommand runs them itself.
constexpr LoggerMessage kLoggerMessages[] = {
    {CLoggerPaneView::kCommandSettings, CLoggerPaneView::kMessageSettings, false},
    {CLoggerPaneView::kCommandDownload, CLoggerPaneView::kMessageDownload, false},
    {CLoggerPaneView::kCommandTimeSynchronization, CLoggerPaneView::kMessageTimeSynchronization, false},
    {CLoggerPaneView::kCommandBatteryReplacement, CLoggerPaneView::kMessageBatteryReplacement, true},
    {CLoggerPaneView::kCommandClockCalibration, CLoggerPaneView::kMessageClockCalibration, true},
    {CLoggerPaneView::kCommandChannelCalibration, CLoggerPaneView::kMessageChannelCalibration, true},
};

// A linear search of six entries; null for any command not passed on by message.
const LoggerMessage* FindLoggerMessage(int command)
{
    for (const LoggerMessage& entry : kLoggerMessages) {
        if (entry.command == command)
            return &entry;
    }
    return nullptr;
}

// The command's menu text without its mnemonic, for log lines.
QString CommandName(int command)
{
    // The '&' marking a mnemonic is removed from the menu text. A command in neither table is
    // logged by its number.
    for (const MenuEntry& entry : kLoggersMenuEntries) {
        if (entry.command == command)
            return ShellText(entry.text).remove(QLatin1Char('&'));
    }
    for (const MenuEntry& entry : kLabelMenuEntries) {
        if (entry.command == command)
            return ShellText(entry.text).remove(QLatin1Char('&'));
    }
    return QString::number(command);
}

}

CLoggerPaneView::CLoggerPaneView(CKelvaroDoc& document, int number, const char* windowName, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setObjectName(QString::number(number));
    setProperty("windowName", QString::fromLatin1(windowName));
    m_tree = new CTkTreeCtrl(this);
    m_tree->setObjectName(QString::number(kTreeNumber));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    // The order must match the Image enum: the first icon is ImageNotConnected (index 0) and the
    // last is ImageNoLabel (index 3).
    for (int bitmap : {348, 351, 346, 347})
        m_images.append(FrameCommandIcon(bitmap).pixmap(16, 16));
    m_tree->SetImageList(&m_images, 0);

    // Context-menu requests may reach the viewport or the tree itself, so both are filtered.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    connect(m_tree, &QAbstractItemView::doubleClicked, this, [this] { OnDoubleClick(); });
}

CLoggerPaneView::~CLoggerPaneView()
{
    // The tree goes with this widget's children; its image list is this object's.
    m_tree->SetImageList(nullptr, 0);
}

void CLoggerPaneView::SetUpTree(const std::vector<Column>& columns)
{
    // Header, full-row and tip styles are added and multiple selection is removed, so
    // GetFirstSelectedItem names the one selected item.
    m_tree->ModifyExTreeStyle(0, TREE_EX_HEADER);
    for (std::uint32_t style : {TVS_HASBUTTONS, TVS_HASLINES, TVS_LINESATROOT, TVS_SHOWSELALWAYS})
        m_tree->ModifyTreeStyle(0, style);
    m_tree->ModifyExTreeStyle(0, TREE_EX_FULLROW);
    m_tree->ModifyExTreeStyle(0, TREE_EX_ITEMTIPS);
    m_tree->ModifyExTreeStyle(0, TREE_EX_ROWCLICK);
    m_tree->ModifyExTreeStyle(TREE_EX_MULTISELECT, 0);
    m_tree->DeleteColumn(0);
    // The device maps are emptied here because they would otherwise name items of the tree being
    // set up again.
    ForgetAllDevices();
    for (std::size_t i = 0; i < columns.size(); ++i)
        m_tree->InsertColumn(static_cast<int>(i), ShellText(columns[i].heading), LVCFMT_LEFT, columns[i].width);
    WidenColumnsToHeadings();
}

void CLoggerPaneView::SetColumnHeadings(const std::vector<Column>& columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        m_tree->SetColumnHeading(static_cast<int>(i), ShellText(columns[i].heading));
    WidenColumnsToHeadings();
}

void CLoggerPaneView::WidenColumnsToHeadings()
{
    // Any column may become the sorted one, so each makes room for the arrow.
    for (int column = 0; column < m_tree->GetColumnCount(); ++column) {
        // The heading's width at the tree's font, with room for the sort arrow. A column already
        // wider keeps its width.
        const int needed = m_tree->GetHeader()->HeadingWidth(column);
        if (m_tree->GetColumnWidth(column) < needed)
            m_tree->SetColumnWidth(column, needed);
    }
}

void CLoggerPaneView::SuspendRedraw()
{
    // The counter lets loads nest. For example, two suspends followed by one resume leave
    // redrawing off, and the second resume turns it on.
    if (m_redrawCount++ == 0)
        m_tree->LockRedraw();
}

void CLoggerPaneView::ResumeRedraw()
{
    // A resume without a matching suspend leaves the counter at 0. The viewport is repainted in
    // every case.
    if (m_redrawCount > 0 && --m_redrawCount == 0)
        m_tree->UnlockRedraw();
    m_tree->viewport()->update();
}

CDevice* CLoggerPaneView::DeviceOfItem(HTREEITEM item) const
{
    const auto found = m_itemDevices.find(item);
    return found != m_itemDevices.end() ? found->second : nullptr;
}

HTREEITEM CLoggerPaneView::ItemOfDevice(const CDevice* device) const
{
    const auto found = m_deviceItems.find(device);
    return found != m_deviceItems.end() ? found->second : nullptr;
}

CDevice* CLoggerPaneView::GetSelectedDevice() const
{
    HTREEITEM selected = m_tree->GetFirstSelectedItem();
    return selected != nullptr ? DeviceOfItem(selected) : nullptr;
}

void CLoggerPaneView::RememberDevice(CDevice* device, HTREEITEM item)
{
    m_deviceItems[device] = item;
    m_itemDevices[item] = device;
}

void CLoggerPaneView::ForgetDevice(const CDevice* device)
{
    const auto found = m_deviceItems.find(device);
    if (found == m_deviceItems.end())
        return;
    // The item entry is erased through `found` before `found` itself is erased, since its value
    // cannot be read afterwards.
    m_itemDevices.erase(found->second);
    m_deviceItems.erase(found);
}

void CLoggerPaneView::DeleteDeviceItem(const CDevice* device)
{
    HTREEITEM item = ItemOfDevice(device);
    if (item == nullptr)
        return;
    // The maps drop the device before its item is deleted, so they never hold a deleted item.
    ForgetDevice(device);
    m_tree->DeleteItem(item);
}

void CLoggerPaneView::ForgetAllDevices()
{
    m_deviceItems.clear();
    m_itemDevices.clear();
}

std::vector<CDevice*> CLoggerPaneView::ForgetDevicesUnder(HTREEITEM item)
{
    std::vector<CDevice*> devices;
    // A stack instead of recursion. The item itself is checked too, and every descendant is
    // visited, not only direct children.
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM node = pending.back();
        pending.pop_back();
        if (CDevice* device = DeviceOfItem(node)) {
            devices.push_back(device);
            ForgetDevice(device);
        }
        for (HTREEITEM child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            pending.push_back(child);
    }
    return devices;
}

CDetectedDevice* CLoggerPaneView::SelectedConnected(bool notKX5) const
{
    const CDevice* device = GetSelectedDevice();
    CDetectedDevice* connected = device != nullptr ? device->GetDetectedDevice() : nullptr;
    if (connected == nullptr || (notKX5 && connected->IsKX5()))
        return nullptr;
    return connected;
}

bool CLoggerPaneView::IsCommandEnabled(int command) const
{
    // Busy turns off every command this class handles.
    if (CBusyState::Instance().IsBusy())
        return false;
    if (const LoggerMessage* entry = FindLoggerMessage(command))
        return SelectedConnected(entry->notKX5) != nullptr;
    if (command == kCommandDeleteLogger || command == kCommandLogicalParameters)
        return GetSelectedDevice() != nullptr;
    // Commands this class does not know, such as the label commands, are off unless a derived view
    // enables them.
    return false;
}

void CLoggerPaneView::RunCommand(int command)
{
    // RefuseChange is given the command's readable name for the log. The enabled test is repeated
    // because the menu was built earlier.
    if (CBusyState::Instance().RefuseChange(CommandName(command)) || !IsCommandEnabled(command))
        return;
    if (const LoggerMessage* entry = FindLoggerMessage(command)) {
        // The enabled test just passed, so the logger handed on is connected and, where required,
        // not a KX5.
        if (m_sink)
            m_sink(entry->message, SelectedConnected(entry->notKX5));
        return;
    }
    CDevice* device = GetSelectedDevice();
    if (device == nullptr)
        return;
    CDeviceSynchronizeTool tool;
    if (command == kCommandDeleteLogger)
        tool.DeleteLogger(*device);
    else if (command == kCommandLogicalParameters)
        tool.CreateLogicByTemplate(*device);
}

void CLoggerPaneView::OnDoubleClick()
{
    if (CBusyState::Instance().RefuseChange(QStringLiteral("Current data logger")))
        return;
    CDevice* device = GetSelectedDevice();
    // Nothing happens when the selection already is the current device or the document refuses it.
    // Views are told only of a change that took place.
    if (device == m_document.GetCurrentDevice() || !m_document.SetCurrentDevice(device))
        return;
    m_document.UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintCurrentDataReset, device));
}

void CLoggerPaneView::FillMenu(QMenu& menu, int number) const
{
    menu.setObjectName(QString::number(number));
    menu.setTitle(ShellText(number == kLabelMenu ? IDS_LABEL_MENU : IDS_LOGGERS_MENU));
    auto add = [&](const MenuEntry& entry) {
        QAction* action = menu.addAction(ShellText(entry.text));
        action->setData(entry.command);
        // Each entry's state is read once, as the menu opens.
        action->setEnabled(IsCommandEnabled(entry.command));
    };
    if (number == kLabelMenu) {
        for (const MenuEntry& entry : kLabelMenuEntries)
            add(entry);
    } else {
        for (const MenuEntry& entry : kLoggersMenuEntries) {
            if (entry.command == kCommandDeleteLogger)
                menu.addSeparator();
            add(entry);
        }
    }
}

void CLoggerPaneView::ShowContextMenu(const QPoint& globalPoint, bool byMouse)
{
    if (byMouse) {
        TVHITTESTINFO hit;
        hit.pt = m_tree->viewport()->mapFromGlobal(globalPoint);
        // Selecting the item under the mouse first makes the menu and its commands act on that
        // item.
        if (HTREEITEM item = m_tree->HitTest(hit))
            m_tree->SelectItem(item);
    }
    m_tree->setFocus(Qt::PopupFocusReason);
    const int number = MenuForSelection();
    if (number == 0)
        return;
    QMenu menu(this);
    FillMenu(menu, number);
    QAction* chosen = CShellHooks::Current().ExecPopupMenu(menu, globalPoint);
    // A menu dismissed with no choice returns null and runs nothing.
    if (chosen != nullptr)
        RunCommand(chosen->data().toInt());
}

bool CLoggerPaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && (watched == m_tree || watched == m_tree->viewport())) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        const bool byMouse = request->reason() == QContextMenuEvent::Mouse;
        QPoint point = request->globalPos();
        // A keyboard request places the menu at the bottom left of the selected item, or at the
        // viewport's top left when no item is selected or its rect can't be had.
        if (!byMouse) {
            HTREEITEM selected = m_tree->GetFirstSelectedItem();
            QRect rect;
            point = selected != nullptr && m_tree->GetItemRect(selected, rect, true)
                        ? m_tree->viewport()->mapToGlobal(rect.bottomLeft())
                        : m_tree->viewport()->mapToGlobal(QPoint(0, 0));
        }
        ShowContextMenu(point, byMouse);
        // The request is consumed so no other context menu opens.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
