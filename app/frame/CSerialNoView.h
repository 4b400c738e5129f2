// The view of the serial-number pane: every logger by serial number, with its label beside it.
#pragma once

#include "app/frame/CLoggerPaneView.h"

class CLabel;

// One top-level item per device: the serial number with the connected or not-connected image, and in column 1 its
// label's text with the label image, or "<No Label>" with the no-label image. User-interface thread only.
class CSerialNoView : public CLoggerPaneView
{
    Q_OBJECT

public:
    static constexpr int kNumber = 309;

    CSerialNoView(CKelvaroDoc& document, QWidget* parent);

    void OnUpdate(const CUpdateHint& hint) override;

protected:
    // Menu 354, whatever is selected.
    int MenuForSelection() const override { return kLoggersMenu; }

private:
    void InsertLoggerItem(CDevice* device, bool single);
    // Column 1 from the device's label; `labelGone` shows "<No Label>" for a label on its way out.
    void SetLabelColumn(const CDevice* device, const CLabel* labelGone = nullptr);
    void SetConnectedImage(const CDevice* device, bool connected);
    void Rebuild();
};
