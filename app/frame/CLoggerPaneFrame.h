// The docking pane that hosts the label view or the serial-number view.
#pragma once

#include <QDockWidget>

class CKelvaroDoc;
class CLoggerPaneView;

// Holds its view inset by one pixel with a frame in the button-shadow colour around it; focus goes to the view.
// The view is made by the derived pane; without a document the pane shows the failure box and stays empty.
// User-interface thread only.
class CLoggerPaneFrame : public QDockWidget
{
    Q_OBJECT

public:
    // Null when the view could not be made.
    CLoggerPaneView* View() const { return m_view; }

protected:
    CLoggerPaneFrame(int number, QWidget* parent);
    // Places the view, or shows the box of `failureText` when there is none.
    void SetView(CLoggerPaneView* view, std::uint32_t failureText);
    QWidget& Inset() { return *m_inset; }

    void focusInEvent(QFocusEvent* event) override;

private:
    QWidget* m_inset;
    CLoggerPaneView* m_view = nullptr;
};
