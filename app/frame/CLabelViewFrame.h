// The label pane (134), a docking pane hosting the label view.
#pragma once

#include "app/frame/CLoggerPaneFrame.h"

class CLabelView;

// Made with the main frame and lives until it closes. User-interface thread only.
class CLabelViewFrame : public CLoggerPaneFrame
{
    Q_OBJECT

public:
    static constexpr int kNumber = 134;

    // Without a document the pane shows box 40026 and stays empty.
    CLabelViewFrame(CKelvaroDoc* document, QWidget* parent);

    // Null when it could not be made.
    CLabelView* LabelView() const;
};
