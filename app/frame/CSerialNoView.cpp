// The serial-number tree: one item per logger with its label beside it, kept up to date from the document's hints.
#include "app/frame/CSerialNoView.h"

#include "app/document/CKelvaroDoc.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CLabel.h"

namespace {

// The column-1 text for a logger without a label, and for one whose label is being removed.
constexpr std::uint32_t IDS_NO_LABEL = 40050;

// The same table sets up the tree and, on a language change, sets the column headings again, so
// both use the same strings.
const std::vector<CLoggerPaneView::Column> kColumns = {{40042, 120}, {40051, 150}};

}

CSerialNoView::CSerialNoView(CKelvaroDoc& document, QWidget* parent)
    : CLoggerPaneView(document, kNumber, "SerialNoViewWnd", parent)
{
    resize(205, 157);
    SetUpTree(kColumns);
}

void CSerialNoView::InsertLoggerItem(CDevice* device, bool single)
{
    // Any item the device already has is deleted first, so inserting the same device twice still
    // leaves it with one item.
    DeleteDeviceItem(device);
    CTkTreeCtrl& tree = Tree();
    // A new item always starts with the not-connected image; only the linked and unlinked hints
    // change it afterwards.
    HTREEITEM item = tree.InsertItem(QString::fromStdWString(device->m_serialNo), ImageNotConnected,
                                     ImageNotConnected, TVI_ROOT, TVI_SORT);
    RememberDevice(device, item);
    SetLabelColumn(device);
    // One insertion sorts the root's children on the spot; Rebuild passes false for each device it
    // inserts.
    if (single)
        tree.SortChildren(TVI_ROOT, 0, true);
}

void CSerialNoView::SetLabelColumn(const CDevice* device, const CLabel* labelGone)
{
    HTREEITEM item = ItemOfDevice(device);
    if (item == nullptr)
        return;
    // The removed label is still linked when its hint arrives, so a link equal to `labelGone`
    // counts as no label.
    const CLabel* label = device->m_labelLink != labelGone ? device->m_labelLink : nullptr;
    if (label != nullptr)
        Tree().SetSubItem(item, 1, TKSUB_TEXT | TKSUB_IMAGE, QString::fromStdWString(label->m_label), ImageLabel,
                          nullptr, 0, 0);
    else
        Tree().SetSubItem(item, 1, TKSUB_TEXT | TKSUB_IMAGE, ShellText(IDS_NO_LABEL), ImageNoLabel, nullptr, 0, 0);
}

void CSerialNoView::SetConnectedImage(const CDevice* device, bool connected)
{
    // A device that has no item, such as one already removed, changes nothing.
    if (HTREEITEM item = ItemOfDevice(device)) {
        const int image = connected ? ImageConnected : ImageNotConnected;
        Tree().SetItemImage(item, image, image, 0);
    }
}

void CSerialNoView::Rebuild()
{
    // The device-to-item record is cleared together with every item under the root, then one
    // unsorted item is made per document device.
    ForgetAllDevices();
    Tree().DeleteItem(TVI_ROOT);
    for (const auto& device : Document().GetDevices())
        InsertLoggerItem(device.get(), false);
    Tree().Expand(TVI_ROOT, TVE_EXPAND);
}

void CSerialNoView::OnUpdate(const CUpdateHint& hint)
{
    switch (hint.Number()) {
    // Redraw is suspended from the start of a reload until the rebuild after it, so a half-built
    // tree is never painted.
    case CKelvaroDoc::kHintReloadBegins:
        SuspendRedraw();
        break;
    case CKelvaroDoc::kHintReloadComplete:
        Rebuild();
        ResumeRedraw();
        break;
    case CKelvaroDoc::kHintLanguageChanged:
        SetColumnHeadings(kColumns);
        for (const auto& device : Document().GetDevices())
            SetLabelColumn(device.get());
        break;
    case CKelvaroDoc::kHintDeviceAdded:
        // A hint without a device is ignored; otherwise the new logger's item is inserted, sorted,
        // brought into view and selected.
        if (CDevice* device = hint.Device()) {
            InsertLoggerItem(device, true);
            Tree().Expand(TVI_ROOT, TVE_EXPAND);
            Tree().SelectItem(ItemOfDevice(device));
        }
        break;
    case CKelvaroDoc::kHintDeviceRemoved:
        DeleteDeviceItem(hint.Device());
        break;
    case CDocumentServices::kHintDeviceLinked:
        SetConnectedImage(hint.Device(), true);
        break;
    case CKelvaroDoc::kHintDeviceUnlinked:
        SetConnectedImage(hint.Device(), false);
        break;
    case CDocumentServices::kHintDeviceSynchronized:
        if (hint.Device() != nullptr)
            SetLabelColumn(hint.Device());
        break;
    case CKelvaroDoc::kHintLabelRemoved:
        // The loggers that still point to the label lose it with the label.
        if (const CLabel* label = hint.Label()) {
            // Only devices still linked to the removed label are redrawn, each with that label
            // passed as gone so it shows the no-label text.
            for (const auto& device : Document().GetDevices()) {
                if (device->m_labelLink == label)
                    SetLabelColumn(device.get(), label);
            }
        }
        break;
    default:
        break;
    }
}
