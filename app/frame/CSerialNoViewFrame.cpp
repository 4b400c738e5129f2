// The serial-number pane, built around a new serial-number view.
#include "app/frame/CSerialNoViewFrame.h"

#include "app/frame/CSerialNoView.h"

CSerialNoViewFrame::CSerialNoViewFrame(CKelvaroDoc* document, QWidget* parent) : CLoggerPaneFrame(kNumber, parent)
{
    constexpr std::uint32_t IDS_VIEW_FAILED = 40027;
    // The view is made as a child of the frame's inset widget; without a document SetView receives
    // null.
    SetView(document != nullptr ? new CSerialNoView(*document, &Inset()) : nullptr, IDS_VIEW_FAILED);
}

CSerialNoView* CSerialNoViewFrame::SerialNoView() const
{
    // The cast holds because the constructor only ever passes SetView a CSerialNoView or null.
    return static_cast<CSerialNoView*>(View());
}
