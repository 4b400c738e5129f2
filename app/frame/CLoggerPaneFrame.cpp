// The docking pane around a logger view: the framed inset, the box when no view is made, the focus given to the tree.
#include "app/frame/CLoggerPaneFrame.h"

#include "app/frame/CFrameIcons.h"
#include "app/frame/CLoggerPaneView.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// Lays its one child out one pixel in from each side and draws the frame around it.
class CPaneInset : public QWidget
{
public:
    explicit CPaneInset(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}

CLoggerPaneFrame::CLoggerPaneFrame(int number, QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QString::number(number));
    setWindowIcon(FrameCommandIcon(number));
    m_inset = new CPaneInset(this);
    setWidget(m_inset);
}

void CLoggerPaneFrame::SetView(CLoggerPaneView* view, std::uint32_t failureText)
{
    m_view = view;
    if (view == nullptr) {
        ShellMessage(this, ShellText(failureText), QMessageBox::NoIcon);
        return;
    }
    m_inset->layout()->addWidget(view);
    setFocusProxy(view->findChild<QWidget*>(QString::number(CLoggerPaneView::kTreeNumber)));
}

void CLoggerPaneFrame::focusInEvent(QFocusEvent* event)
{
    QDockWidget::focusInEvent(event);
    if (m_view != nullptr)
        m_view->Tree().setFocus();
}
