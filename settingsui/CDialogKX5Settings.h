// The settings sheet of a KX5 logger: its pages edit a private copy of the logger's parameter record, which the
// sheet writes to the logger and hands back to the connected logger.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class CDetectedDevice;
class QTabWidget;

// Dialog 371 for one connected KX5 logger (not owned). Every page and every logger operation works on the
// sheet's own copy of the logger, made at construction and deleted after the pages, whose clock timers go with
// them. The connected logger takes over the copy only after a good write and re-read. Enter and Escape never end
// the sheet; "Close" and the close box do. User-interface thread only.
class CDialogKX5Settings : public QDialog
{
public:
    static constexpr int kDialogId = 371;
    static constexpr int kTabs = 1090;
    static constexpr int kReadButton = 1094;
    static constexpr int kApplyButton = 1096;
    static constexpr int kCloseButton = 2;
    static constexpr int kMinimumExtent = 300;
    static constexpr int kChannelPages = 3;

    explicit CDialogKX5Settings(CDetectedDevice* device, QWidget* parent = nullptr);
    ~CDialogKX5Settings() override;

    // Builds the pages; the logger is not read.
    void OnInitDialog();
    // Builds the pages and runs the sheet through the shell's hooks.
    int DoModal();

    void OnReadSettings();
    void OnApplySettings();

    // The display text of the parameter bound to element `channel` of "aValue"; "Unknown parameter" without one.
    QString GetChannelCaption(int channel) const;
    // The sheet's copy of the logger.
    CDetectedDevice& Copy() { return *m_copy; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Page {
        QWidget* widget;
        std::function<bool()> apply;
        std::function<void()> refresh;
    };

    template <typename T>
    void AddPage(T* page, const QString& caption);
    bool MayUseFactorySettings() const;
    void RefreshPages();
    void DeletePages();
    void UpdateMinimumSize();

    CDetectedDevice* m_device;
    std::unique_ptr<CDetectedDevice> m_copy;
    QTabWidget* m_tabs = nullptr;
    // Owned by the tab control until the destructor deletes them before the copy.
    std::vector<Page> m_pages;
};
