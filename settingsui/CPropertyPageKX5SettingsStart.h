// The Delayed Start page of the KX5 settings sheet: when the logger starts logging.
#pragma once

#include "devices/CKX5Info.h"
#include "toolkit/CTkLayoutManager.h"

#include <QTimer>
#include <QWidget>

class CDetectedDevice;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

// Page 375. Shows the logger clock (a one-second timer that belongs to the page) and edits the delayed start in
// local time; OnApply moves a changed start into the record of the sheet's copy of the logger (not owned, outlives
// the page) with its change flag. User-interface thread only.
class CPropertyPageKX5SettingsStart : public QWidget
{
public:
    static constexpr int kResourceId = 375;
    static constexpr int kMinWidth = 350;
    static constexpr int kMinHeight = 300;
    static constexpr int kClockIntervalMs = 1000;

    static constexpr int kClockEdit = 1167;
    static constexpr int kCaution = 1169;
    static constexpr int kStartDate = 1100;
    static constexpr int kStartTimeOfDay = 1038;
    static constexpr int kClockGroup = 1148;
    static constexpr int kStartGroup = 1168;

    explicit CPropertyPageKX5SettingsStart(CDetectedDevice* device, QWidget* parent = nullptr);

    // Takes the record again from the sheet's copy and sets both pickers to its start, or to now without one.
    void OnSettingsRefresh();
    // The pickers' local time as the logger's date-time; stored with its flag when it is another second than the
    // record's. False, after a box naming the range the logger can keep, for a time outside it: the record keeps
    // its start.
    bool OnApply();

    QSize minimumSizeHint() const override;

private:
    void OnClockTick();

    CDetectedDevice* m_device;
    CKX5Info m_info;
    CTkLayoutManager m_layout;
    QTimer m_clock;
    QLineEdit* m_clockEdit = nullptr;
    QDateEdit* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
};
