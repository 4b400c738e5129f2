// The label tree: labels with their loggers under them, kept up to date from the document's hints, and label commands.
#include "app/frame/CLabelView.h"

#include "app/shell/CBusyState.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CLabelManagerTool.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CLabel.h"

namespace {

// Text id of the "<No Label>" item, read again on each language change so the item follows the
// current language.
constexpr std::uint32_t IDS_NO_LABEL = 40050;

// Heading text ids and starting widths of the two columns: column 0 is 150 wide, and column 1,
// which holds each logger's serial number, is 120 wide.
const std::vector<CLoggerPaneView::Column> kColumns = {{40051, 150}, {40042, 120}};

}

CLabelView::CLabelView(CKelvaroDoc& document, QWidget* parent)
    : CLoggerPaneView(document, kNumber, "LabelViewWnd", parent)
{
    resize(205, 120);
    SetUpItems();
}

void CLabelView::SetUpItems()
{
    SetUpTree(kColumns);
    InsertNoLabelItem();
}

void CLabelView::InsertNoLabelItem()
{
    // The label maps are emptied here because this runs only on a tree just emptied, and the old
    // items are gone with it.
    m_labelItems.clear();
    m_itemLabels.clear();
    m_noLabelItem = Tree().InsertItem(ShellText(IDS_NO_LABEL), ImageNoLabel, ImageNoLabel, TVI_ROOT, TVI_LAST);
}

HTREEITEM CLabelView::ItemOfLabel(const CLabel* label) const
{
    const auto found = m_labelItems.find(label);
    return found != m_labelItems.end() ? found->second : nullptr;
}

CLabel* CLabelView::LabelOfItem(HTREEITEM item) const
{
    const auto found = m_itemLabels.find(item);
    return found != m_itemLabels.end() ? found->second : nullptr;
}

// With `single` the root is sorted again at once. Rebuild passes false because the TVI_SORT
// insertion already places each label among the others.
HTREEITEM CLabelView::InsertLabelItem(CLabel* label, bool single)
{
    HTREEITEM item = Tree().InsertItem(QString::fromStdWString(label->m_label), ImageLabel, ImageLabel, TVI_ROOT,
                                       TVI_SORT);
    m_labelItems[label] = item;
    m_itemLabels[item] = label;
    if (single)
        Tree().SortChildren(TVI_ROOT, 0, true);
    return item;
}

HTREEITEM CLabelView::ParentFor(CDevice* device, bool unlabelled)
{
    // The device's own link decides the parent, so a label missing from the tree gets its item
    // here rather than leaving the logger out.
    CLabel* label = device->m_labelLink;
    if (label == nullptr || unlabelled)
        return m_noLabelItem;
    HTREEITEM parent = ItemOfLabel(label);
    return parent != nullptr ? parent : InsertLabelItem(label, true);
}

HTREEITEM CLabelView::AddLoggerItem(CDevice* device, HTREEITEM parent)
{
    // A device has at most one item: a synchronized device that changed label is taken from its
    // old parent before it joins the new one.
    DeleteDeviceItem(device);
    CTkTreeCtrl& tree = Tree();
    HTREEITEM item = tree.InsertItem(QString(), parent, TVI_SORT);
    // Column 0 is left empty; the serial number sits in column 1 with the not-connected image,
    // which a linked logger then replaces.
    tree.SetSubItem(item, 1, TKSUB_TEXT | TKSUB_IMAGE, QString::fromStdWString(device->m_serialNo), ImageNotConnected,
                    nullptr, 0, 0);
    RememberDevice(device, item);
    if (device->GetDetectedDevice() != nullptr)
        tree.SetItemImage(item, ImageConnected, ImageConnected, 1);
    return item;
}

void CLabelView::InsertLoggerItem(CDevice* device, bool unlabelled)
{
    HTREEITEM parent = ParentFor(device, unlabelled);
    HTREEITEM item = AddLoggerItem(device, parent);
    CTkTreeCtrl& tree = Tree();
    tree.SortChildren(parent, 1, true);
    tree.Expand(parent, TVE_EXPAND);
    tree.SelectItem(item);
}

void CLabelView::DeleteLabelItem(CLabel* label)
{
    HTREEITEM item = ItemOfLabel(label);
    if (item == nullptr)
        return;
    // The label leaves both maps first, so no later lookup can reach the item being deleted.
    m_labelItems.erase(label);
    m_itemLabels.erase(item);
    // Loggers that still point to the label lose it with the label: they move to "<No Label>".
    const std::vector<CDevice*> orphans = ForgetDevicesUnder(item);
    // The subtree is walked before the item is deleted, while its children can still be read.
    Tree().DeleteItem(item);
    for (CDevice* device : orphans)
        InsertLoggerItem(device, true);
}

void CLabelView::SetConnectedImage(const CDevice* device, bool connected)
{
    if (HTREEITEM item = ItemOfDevice(device)) {
        const int image = connected ? ImageConnected : ImageNotConnected;
        Tree().SetItemImage(item, image, image, 1);
    }
}

void CLabelView::Rebuild()
{
    // The device maps are emptied with the tree, so no entry is left pointing at a deleted item.
    ForgetAllDevices();
    Tree().DeleteItem(TVI_ROOT);
    InsertNoLabelItem();
    for (const auto& label : Document().GetLabels()) {
        // A label listed twice in the document gets one item.
        if (ItemOfLabel(label.get()) == nullptr)
            InsertLabelItem(label.get(), false);
    }
    // The loggers as single insertions would leave them, each parent sorted and expanded once: sorting, expanding
    // and selecting after every one of 10,000 loggers would lay the whole list out each time.
    std::vector<HTREEITEM> parents;
    HTREEITEM last = nullptr;
    for (const auto& device : Document().GetDevices()) {
        HTREEITEM parent = ParentFor(device.get(), false);
        // A parent is recorded before its first logger is added, so each one lands in `parents`
        // once. For example, 3 loggers under one label add that label once.
        if (Tree().GetNextItem(parent, TVGN_CHILD) == nullptr)
            parents.push_back(parent);
        last = AddLoggerItem(device.get(), parent);
    }
    for (HTREEITEM parent : parents) {
        Tree().SortChildren(parent, 1, true);
        Tree().Expand(parent, TVE_EXPAND);
    }
    // Only the last logger added is selected, the same one a run of single insertions would leave
    // selected.
    if (last != nullptr)
        Tree().SelectItem(last);
}

void CLabelView::OnUpdate(const CUpdateHint& hint)
{
    switch (hint.Number()) {
    case CKelvaroDoc::kHintReloadBegins:
        // The reload is framed by the two hints: the begin hint turns redrawing off, and the
        // complete hint turns it back on after the rebuild, so the tree is never drawn half built.
        SuspendRedraw();
        break;
    case CKelvaroDoc::kHintReloadComplete:
        Rebuild();
        ResumeRedraw();
        break;
    case CKelvaroDoc::kHintLanguageChanged:
        SetColumnHeadings(kColumns);
        Tree().SetItemText(m_noLabelItem, ShellText(IDS_NO_LABEL));
        break;
    case CKelvaroDoc::kHintLabelAdded:
        // A hint for a label that already has an item changes nothing.
        if (hint.Label() != nullptr && ItemOfLabel(hint.Label()) == nullptr)
            InsertLabelItem(hint.Label(), true);
        break;
    case CKelvaroDoc::kHintLabelRemoved:
        if (hint.Label() != nullptr)
            DeleteLabelItem(hint.Label());
        break;
    case CKelvaroDoc::kHintDeviceAdded:
    case CKelvaroDoc::kHintDeviceSynchronized:
        // InsertLoggerItem removes any earlier item first, so a synchronized device is moved, not
        // shown twice.
        if (hint.Device() != nullptr)
            InsertLoggerItem(hint.Device());
        break;
    case CKelvaroDoc::kHintDeviceRemoved:
        if (hint.Device() != nullptr)
            DeleteDeviceItem(hint.Device());
        break;
    case CDocumentServices::kHintDeviceLinked:
        // A device with no item in this view is ignored.
        SetConnectedImage(hint.Device(), true);
        break;
    case CKelvaroDoc::kHintDeviceUnlinked:
        SetConnectedImage(hint.Device(), false);
        break;
    default:
        break;
    }
}

int CLabelView::MenuForSelection() const
{
    HTREEITEM selected = Tree().GetFirstSelectedItem();
    // An empty selection still offers the label menu, whose create command needs no selected item.
    if (selected == nullptr || selected == m_noLabelItem || LabelOfItem(selected) != nullptr)
        return kLabelMenu;
    if (DeviceOfItem(selected) != nullptr)
        return kLoggersMenu;
    // An item that is neither a label, "<No Label>" nor a logger opens no menu.
    return 0;
}

bool CLabelView::IsCommandEnabled(int command) const
{
    if (command == kCommandCreateLabel)
        return !CBusyState::Instance().IsBusy();
    if (command == kCommandDeleteLabel) {
        HTREEITEM selected = Tree().GetFirstSelectedItem();
        return !CBusyState::Instance().IsBusy() && selected != nullptr && LabelOfItem(selected) != nullptr;
    }
    return CLoggerPaneView::IsCommandEnabled(command);
}

void CLabelView::RunCommand(int command)
{
    if (command != kCommandCreateLabel && command != kCommandDeleteLabel) {
        CLoggerPaneView::RunCommand(command);
        return;
    }
    // The conditions are tested again here because the menu may have been built before the program
    // became busy or the selection changed.
    if (CBusyState::Instance().RefuseChange(QString::number(command)) || !IsCommandEnabled(command))
        return;
    // The tool lives only for this one command.
    CLabelManagerTool tool(Document(), this);
    if (command == kCommandCreateLabel)
        tool.CreateLabel();
    else
        tool.DeleteLabel(LabelOfItem(Tree().GetFirstSelectedItem()));
}
