// The serial-number pane (133), a docking pane hosting the serial-number view.
#pragma once

#include "app/frame/CLoggerPaneFrame.h"

class CSerialNoView;

// Made with the main frame and lives until it closes. User-interface thread only.
class CSerialNoViewFrame : public CLoggerPaneFrame
{
    Q_OBJECT

public:
    static constexpr int kNumber = 133;

    // Without a document the pane shows box 40027 and stays empty.
    CSerialNoViewFrame(CKelvaroDoc* document, QWidget* parent);

    // Null when it could not be made.
    CSerialNoView* SerialNoView() const;
};
