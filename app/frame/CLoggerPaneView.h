// The part the label and serial-number views share: the tree, its images, the double-click and the logger commands.
#pragma once

#include "toolkit/CTkTreeCtrl.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class CDetectedDevice;
class CDevice;
class CKelvaroDoc;
class CUpdateHint;
class QMenu;

// A view hosted by a docking pane: the tree list (number 1002) filling it, kept in step with the document by its
// hints. Each device shown has one item, remembered in the view's own maps (the device carries no item); an item is
// read only through the maps, which drop a device at the hint announcing its deletion, so a gone object is never
// reached. The logger commands re-test their conditions when run and refuse while the program is busy.
// User-interface thread only.
class CLoggerPaneView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTreeNumber = 1002;
    static constexpr int kLabelMenu = 353;
    static constexpr int kLoggersMenu = 354;
    static constexpr int kCommandCreateLabel = 32780;
    static constexpr int kCommandDeleteLabel = 32781;
    static constexpr int kCommandDeleteLogger = 32782;
    static constexpr int kCommandLogicalParameters = 32784;
    static constexpr int kCommandDownload = 32788;
    static constexpr int kCommandSettings = 32792;
    static constexpr int kCommandTimeSynchronization = 32793;
    static constexpr int kCommandBatteryReplacement = 32795;
    static constexpr int kCommandClockCalibration = 32796;
    static constexpr int kCommandChannelCalibration = 32800;

    // The messages (WM_USER+7 to WM_USER+12) that hand a logger command to the main frame.
    static constexpr int kMessageSettings = 0x0400 + 7;
    static constexpr int kMessageDownload = 0x0400 + 8;
    static constexpr int kMessageTimeSynchronization = 0x0400 + 9;
    static constexpr int kMessageBatteryReplacement = 0x0400 + 10;
    static constexpr int kMessageClockCalibration = 0x0400 + 11;
    static constexpr int kMessageChannelCalibration = 0x0400 + 12;

    // Receives one of the six messages with the connected logger it is for.
    using LoggerCommandSink = std::function<void(int message, CDetectedDevice* logger)>;

    // Indexes into the view's images.
    enum Image { ImageNotConnected = 0, ImageConnected = 1, ImageLabel = 2, ImageNoLabel = 3 };

    ~CLoggerPaneView() override;

    CTkTreeCtrl& Tree() { return *m_tree; }
    const CTkTreeCtrl& Tree() const { return *m_tree; }
    // Without a sink the six logger commands do nothing.
    void SetLoggerCommandSink(LoggerCommandSink sink) { m_sink = std::move(sink); }

    // One hint of the document.
    virtual void OnUpdate(const CUpdateHint& hint) = 0;

    // The device of the selected item, null when no item or no device is selected.
    CDevice* GetSelectedDevice() const;
    // The device shown by the item; null for any other item.
    CDevice* DeviceOfItem(HTREEITEM item) const;
    // The device's item in this view; null when it has none.
    HTREEITEM ItemOfDevice(const CDevice* device) const;

    // The update handler of a command, as the context menu reads it when it opens.
    virtual bool IsCommandEnabled(int command) const;
    // The handler of a command: nothing when its condition no longer holds or the program is busy.
    virtual void RunCommand(int command);

    // The context menu at a screen point; the mouse selects the item under it first.
    void ShowContextMenu(const QPoint& globalPoint, bool byMouse);

    // A column of the tree: heading text id and width.
    struct Column {
        std::uint32_t heading;
        int width;
    };

protected:
    CLoggerPaneView(CKelvaroDoc& document, int number, const char* windowName, QWidget* parent);

    // The shared set-up: styles, every column and item removed, then these columns, each widened where its heading
    // beside the sort arrow needs more at the tree's font.
    void SetUpTree(const std::vector<Column>& columns);
    // The headings again in the current language; a column too narrow for its new heading widens.
    void SetColumnHeadings(const std::vector<Column>& columns);

    // The menu for the selected item (kLabelMenu or kLoggersMenu), or 0 for none.
    virtual int MenuForSelection() const = 0;

    // Redrawing off while at least one content load is under way.
    void SuspendRedraw();
    void ResumeRedraw();

    void RememberDevice(CDevice* device, HTREEITEM item);
    // Drops the device from the maps (its item is left to the caller).
    void ForgetDevice(const CDevice* device);
    // Deletes the device's item, when it has one, and forgets it.
    void DeleteDeviceItem(const CDevice* device);
    // Forgets every device; the caller empties the tree.
    void ForgetAllDevices();
    // The devices in the subtree of the item, each forgotten.
    std::vector<CDevice*> ForgetDevicesUnder(HTREEITEM item);

    CKelvaroDoc& Document() const { return m_document; }

    // The tree's context-menu requests.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WidenColumnsToHeadings();
    void OnDoubleClick();
    // The connected logger of the selected device, when it is linked; also not a KX5 when `notKX5`.
    CDetectedDevice* SelectedConnected(bool notKX5) const;
    void FillMenu(QMenu& menu, int number) const;

    CKelvaroDoc& m_document;
    CTkTreeCtrl* m_tree = nullptr;
    int m_redrawCount = 0;
    QList<QPixmap> m_images;
    std::unordered_map<const CDevice*, HTREEITEM> m_deviceItems;
    std::unordered_map<const CTkTreeItem*, CDevice*> m_itemDevices;
    LoggerCommandSink m_sink;
};
