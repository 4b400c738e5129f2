// The settings sheet of a general data logger: its pages edit one settings image that the sheet reads from the
// logger, writes back, restores, and saves to or loads from profile files.
#pragma once

#include "devices/CDeviceProfile.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class CDetectedDevice;
class CSettingsSheetPage;
class QPushButton;
class QTabWidget;

// Dialog 362 for one connected logger (not owned). Nothing reaches the logger but through the sheet's buttons,
// each a call of the exchange service, which checks the right, reports the outcome and writes the user events.
// Enter and Escape never end the sheet; "Close" and the close box do. User-interface thread only.
class CDialogLoggerSettings : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 362;
    static constexpr int kTabs = 1090;
    static constexpr int kReadButton = 1094;
    static constexpr int kRestoreButton = 1164;
    static constexpr int kLoadButton = 1241;
    static constexpr int kSaveButton = 1242;
    static constexpr int kStopButton = 1222;
    static constexpr int kApplyButton = 1096;
    static constexpr int kCloseButton = 2;
    static constexpr int kMinimumExtent = 300;

    static constexpr std::uint32_t kStartByButton = 1;
    // Button functions below this cannot start logging.
    static constexpr std::uint32_t kOnlyStart = 1;
    // Logger states in which logging does not run.
    static constexpr std::uint32_t kStateOff = 0;
    static constexpr std::uint32_t kStateMemoryFull = 2;

    explicit CDialogLoggerSettings(CDetectedDevice* device, QWidget* parent = nullptr);

    // Reads the settings and builds the pages; false, after the service's box, when the read failed: the sheet is
    // then not to be shown.
    bool OnInitDialog();
    // Opens and runs the sheet through the shell's hooks; Rejected at once when the opening read failed.
    int DoModal();

    void OnReadSettings();
    void OnApplySettings();
    void OnRestoreDefaults();
    void OnStopLogging();
    void OnLoadProfile();
    void OnSaveProfile();

    // Sends the refresh request to every page, in tab order.
    void RefreshPages();

    const CDeviceProfile& GetProfile() const { return m_profile; }
    const std::vector<CSettingsSheetPage*>& GetPages() const { return m_pages; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void AddPage(CSettingsSheetPage* page);
    bool ReadSettings();
    bool WriteSettings();
    // Every page's apply in tab order; the first page that refuses is shown.
    bool ApplyPages();
    void UpdateMinimumSize();
    void OnTabChanged(int index);
    bool LoadProfile(const QString& path);

    CDetectedDevice* m_device;
    CDeviceProfile m_profile;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_stopButton = nullptr;
    // Owned by the tab control.
    std::vector<CSettingsSheetPage*> m_pages;
};
