// The Output pane: the program log's lines as they are written, in a list on one tab.
#pragma once

#include <QDockWidget>
#include <QListWidget>

class QTabWidget;

// The log list: keeps at most 300 lines, the newest current and in view once the event loop runs. Its context menu (186) copies the
// selected lines, clears the list or hides the pane.
class COutputList : public QListWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 300;
    static constexpr int kMenuNumber = 186;
    static constexpr int kCommandCopy = 57634;
    static constexpr int kCommandClear = 57632;
    static constexpr int kCommandHide = 149;

    explicit COutputList(QWidget* parent = nullptr);

    void AddLine(const QString& text);
    // The selected lines, one per line, to the clipboard.
    void OnEditCopy();
    void OnEditClear();
    // Hides the docking pane that holds the list.
    void OnViewOutput();
    // The horizontal extent: the widest line measured so far, in pixels.
    int HorizontalExtent() const { return m_widest; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int m_widest = 0;
    bool m_scrollPending = false;
};

// Docked at the bottom of the main frame and hidden at start; number 149.
class COutputWnd : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int kPaneNumber = 149;

    explicit COutputWnd(QWidget* parent = nullptr);

    void AddLine(const QString& text) { m_list->AddLine(text); }
    // The tab's caption again from the current string table.
    void UpdateTabCaption();
    COutputList& List() { return *m_list; }
    QTabWidget& Tabs() { return *m_tabs; }

private:
    QTabWidget* m_tabs;
    COutputList* m_list;
};
