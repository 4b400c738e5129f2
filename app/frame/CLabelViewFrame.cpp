// The label pane, built around a new label view.
#include "app/frame/CLabelViewFrame.h"

#include "app/frame/CLabelView.h"

CLabelViewFrame::CLabelViewFrame(CKelvaroDoc* document, QWidget* parent) : CLoggerPaneFrame(kNumber, parent)
{
    constexpr std::uint32_t IDS_VIEW_FAILED = 40026;
    SetView(document != nullptr ? new CLabelView(*document, &Inset()) : nullptr, IDS_VIEW_FAILED);
}

CLabelView* CLabelViewFrame::LabelView() const
{
    return static_cast<CLabelView*>(View());
}
