// The Output pane's list: capped lines, the widest-line extent, the scroll to the newest line, the context menu.
#include "app/frame/COutputWnd.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QTabWidget>

namespace {

constexpr std::uint32_t IDS_OUTPUT_TAB = 301;
constexpr std::uint32_t IDS_MENU_COPY = 47420;
constexpr std::uint32_t IDS_MENU_CLEAR = 47421;
constexpr std::uint32_t IDS_MENU_HIDE = 47422;
// Room for the list's frame and the text's margins beside the measured width.
constexpr int kExtentMargin = 8;

}

COutputList::COutputList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("2"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
}

void COutputList::AddLine(const QString& text)
{
    bool firstRemoved = false;
    while (count() >= kMaxLines) {
        delete takeItem(0);
        firstRemoved = true;
    }
    addItem(text);
    // Only the new line is measured: the extent keeps the widest line seen since the last clear. The view takes
    // every line's size from the first one, so that one carries the extent.
    const int width = fontMetrics().horizontalAdvance(text) + kExtentMargin;
    if (width > m_widest || firstRemoved || count() == 1) {
        m_widest = std::max(m_widest, width);
        item(0)->setSizeHint(QSize(m_widest, fontMetrics().height() + kExtentMargin / 2));
    }
    clearSelection();
    // Making a line current or scrolling to it lays out every line, so a burst of lines does both once, when the
    // event loop next runs.
    if (!m_scrollPending) {
        m_scrollPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scrollPending = false;
                if (count() == 0)
                    return;
                QListWidgetItem* last = item(count() - 1);
                setCurrentItem(last, QItemSelectionModel::NoUpdate);
                scrollToItem(last);
            },
            Qt::QueuedConnection);
    }
}

void COutputList::OnEditCopy()
{
    QStringList lines;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->isSelected())
            lines.push_back(item(row)->text());
    }
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void COutputList::OnEditClear()
{
    clear();
    m_widest = 0;
}

void COutputList::OnViewOutput()
{
    QDockWidget* pane = nullptr;
    for (QWidget* parent = parentWidget(); parent != nullptr && pane == nullptr; parent = parent->parentWidget())
        pane = qobject_cast<QDockWidget*>(parent);
    if (pane == nullptr)
        return;
    if (QWidget* frame = pane->parentWidget())
        frame->setFocus();
    pane->hide();
}

void COutputList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.setObjectName(QString::number(kMenuNumber));
    const struct {
        std::uint32_t text;
        int command;
    } items[] = {{IDS_MENU_COPY, kCommandCopy}, {IDS_MENU_CLEAR, kCommandClear}, {0, 0}, {IDS_MENU_HIDE, kCommandHide}};
    for (const auto& entry : items) {
        if (entry.command == 0) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(ShellText(entry.text))->setData(entry.command);
    }
    QAction* chosen = CShellHooks::Current().ExecPopupMenu(menu, event->globalPos());
    setFocus();
    if (chosen == nullptr)
        return;
    switch (chosen->data().toInt()) {
    case kCommandCopy:
        OnEditCopy();
        break;
    case kCommandClear:
        OnEditClear();
        break;
    case kCommandHide:
        OnViewOutput();
        break;
    default:
        break;
    }
}

COutputWnd::COutputWnd(QWidget* parent)
    : QDockWidget(parent), m_tabs(new QTabWidget(this)), m_list(new COutputList(m_tabs))
{
    setObjectName(QString::number(kPaneNumber));
    m_tabs->setObjectName(QStringLiteral("1"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(m_list, QString());
    setWidget(m_tabs);
    UpdateTabCaption();
}

void COutputWnd::UpdateTabCaption()
{
    m_tabs->setTabText(0, ShellText(IDS_OUTPUT_TAB));
}
