// The view of the label pane: the labels, each with the loggers that carry it, and "<No Label>".
#pragma once

#include "app/frame/CLoggerPaneView.h"

#include <unordered_map>

class CLabel;

// Top-level items: "<No Label>" (the loggers without a label under it) and one per label, sorted by text; a
// logger's item shows its serial number in column 1 with the connected or not-connected image. The view keeps
// its own maps from label and device to item, cleaned by the hints that announce a deletion and by a rebuild.
// User-interface thread only.
class CLabelView : public CLoggerPaneView
{
    Q_OBJECT

public:
    static constexpr int kNumber = 307;

    CLabelView(CKelvaroDoc& document, QWidget* parent);

    void OnUpdate(const CUpdateHint& hint) override;

    HTREEITEM NoLabelItem() const { return m_noLabelItem; }
    // The label's item; null when it has none.
    HTREEITEM ItemOfLabel(const CLabel* label) const;
    // The label shown by the item; null for any other item.
    CLabel* LabelOfItem(HTREEITEM item) const;

    bool IsCommandEnabled(int command) const override;
    void RunCommand(int command) override;

protected:
    int MenuForSelection() const override;

private:
    // Every column and item removed, then the columns and "<No Label>".
    void SetUpItems();
    // "<No Label>" into the empty tree; the label maps emptied.
    void InsertNoLabelItem();
    HTREEITEM InsertLabelItem(CLabel* label, bool single);
    // Under its label, whose item is made first when missing; under "<No Label>" when it has none or when
    // `unlabelled` (its label is on its way out).
    void InsertLoggerItem(CDevice* device, bool unlabelled = false);
    // The parent item of the device's logger item, its label's item made when missing.
    HTREEITEM ParentFor(CDevice* device, bool unlabelled);
    // The logger item under the parent, an earlier item of the device deleted; not sorted, expanded or selected.
    HTREEITEM AddLoggerItem(CDevice* device, HTREEITEM parent);
    void DeleteLabelItem(CLabel* label);
    void SetConnectedImage(const CDevice* device, bool connected);
    void Rebuild();

    HTREEITEM m_noLabelItem = nullptr;
    std::unordered_map<const CLabel*, HTREEITEM> m_labelItems;
    std::unordered_map<const CTkTreeItem*, CLabel*> m_itemLabels;
};
