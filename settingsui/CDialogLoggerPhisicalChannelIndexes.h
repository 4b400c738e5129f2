// The dialog in which the operator says which physical input feeds each channel of a connected logger.
#pragma once

#include "app/grids/MyDgPhisicalChannelIndex.h"

#include <QDialog>

class CDetectedDevice;

// Dialog 393 on a detected logger whose settings image has been read: one grid row per channel in use. OK
// refuses a repeated index (box 41930 with the first one); otherwise, when an index changed, it writes a copy of
// the image with the new indexes to the logger and reads the image back, and closes only when both succeeded
// (the exchange service has told the operator of a failure, and the entries stay). With nothing changed it
// closes without any logger operation. User-interface thread only.
class CDialogLoggerPhisicalChannelIndexes : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 393;
    static constexpr int kChannelList = 1036;

    explicit CDialogLoggerPhisicalChannelIndexes(CDetectedDevice* device, QWidget* parent = nullptr);

    void accept() override;

    MyDgPhisicalChannelIndex& Grid() { return m_grid; }

private:
    CDetectedDevice* m_device;
    // Attached to the placeholder 1036; a child of the dialog from then on, destroyed before it.
    MyDgPhisicalChannelIndex m_grid;
    std::size_t m_channelCount = 0;
};
