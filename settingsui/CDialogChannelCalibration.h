// The dialog in which an engineer calibrates the measuring channels of a connected logger.
#pragma once

#include "app/grids/MyDgChannelCalibration.h"
#include "settingsui/CAdcCodePoller.h"

#include <QDialog>

#include <cstdint>

class CDetectedDevice;
class QLabel;
class QPushButton;
class QTabBar;
class QToolButton;

// Dialog 389 on a detected logger whose settings image has been read: calibration mode ON and OFF, one tab per
// channel in use that supports calibration, the calibration points of the current channel with the measured ADC
// code polled about once a second, Previous and Next over the points (wrapping round) and Calibrate. Every logger
// operation runs through the exchange service on the user-interface thread, after the poller has been stopped;
// a failed poll shows in the status line until a poll succeeds. User-interface thread only.
class CDialogChannelCalibration : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 389;
    static constexpr int kModeOn = 1234;
    static constexpr int kModeOff = 1235;
    static constexpr int kChannelTabs = 1236;
    static constexpr int kNext = 1237;
    static constexpr int kPrevious = 1238;
    static constexpr int kCalibrate = 1239;
    static constexpr int kPoints = 1036;
    static constexpr int kStatus = 1240;
    static constexpr int kClose = 2;
    static constexpr int kMaxFailedLoads = 3;

    explicit CDialogChannelCalibration(CDetectedDevice* device, QWidget* parent = nullptr);
    ~CDialogChannelCalibration() override;

    void accept() override;
    void reject() override;

    MyDgChannelCalibration& Grid() { return m_grid; }
    bool IsPolling() const { return m_poller.IsRunning(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetupModeButtons();
    void ShowMode(bool on);
    void FillChannelTabs();
    void Open();
    void OnKickIdle();
    bool SelectChannel(std::uint8_t channel);
    bool ReadPoints();
    bool SelectPoint(std::int32_t point);
    void StartPolling();
    void StopPolling();
    void ModeOff(bool restartPolling);
    void OnModeOn();
    void OnChannelTabChange(int tab);
    void OnPrevious();
    void OnNext();
    void OnCalibrate();
    void OnCodeRead(std::uint32_t run, float code);
    void OnPollFailed(std::uint32_t run, const QString& text);
    void Close(int result);
    std::uint8_t TabChannel(int tab) const;

    CDetectedDevice* m_device;
    bool m_calibrationMode = false;
    int m_failedLoads = 0;
    bool m_loaded = false;
    bool m_opened = false;
    bool m_closing = false;
    QToolButton* m_on;
    QToolButton* m_off;
    QPushButton* m_calibrate;
    QTabBar* m_tabs;
    QLabel* m_status;
    MyDgChannelCalibration m_grid;
    CAdcCodePoller m_poller;
    // The poller's current run; results of an older one are dropped.
    std::uint32_t m_run = 0;
};
