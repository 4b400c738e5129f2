// The multi-level alarm panel of the channel page: five alarm zones around a normal band.
#pragma once

#include "toolkit/CTkLayoutManager.h"

#include <QString>
#include <QWidget>

#include <array>

class CDeviceChannelSettings;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Panel 369, a child of the channel page, over the page's copy of the channel (not owned, outlives the panel).
// Six rows from top to bottom: zones 1, 2 and 3, the normal band ("No Alarm"), zones 4 and 5 of the settings
// (rows 5 and 6). Each limit belongs to the row it bounds on the side of the normal band: limits 1 to 3 to rows 1
// to 3, limit 4 to row 5, limit 5 to row 6. User-interface thread only.
class CPropertyPageLoggerSettingsChannel_Multizone : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPanelId = 369;
    static constexpr int kRows = 6;
    static constexpr int kZones = 5;
    // Row labels "1:" to "6:" are 1116 to 1121.
    static constexpr int kRowLabelFirst = 1116;
    static constexpr int kZone1Check = 1122;
    static constexpr int kZone2Check = 1123;
    static constexpr int kZone6Check = 1124;
    static constexpr int kCoupledCheck = 1125;
    // Limits 1 to 5.
    static constexpr int kLimitEditFirst = 1126;
    // Per zone 1 to 5 (rows 1, 2, 3, 5, 6).
    static constexpr int kDelayEditFirst = 1131;
    static constexpr int kDelayUnitFirst = 1136;
    static constexpr int kDelayTypeFirst = 1141;
    static constexpr std::array<int, kZones> kViolationEdits = {1146, 1147, 1149, 1151, 1153};
    static constexpr int kGroup = 1148;
    static constexpr int kNoAlarmText = 1154;
    // The bound the first tested limit must lie below.
    static constexpr float kTopBound = 1e14f;
    static constexpr std::uint32_t kMaxViolations = 255;

    // `pageName` names the page in messages.
    CPropertyPageLoggerSettingsChannel_Multizone(CDeviceChannelSettings* channel, const QString& unitSymbol,
                                                 const QString& pageName, QWidget* parent);

    // Loads every control from the channel copy.
    void Refresh();
    // Stores the four flags, then each limit (hidden ones too) once it has passed its test: unless `checkOrder` is
    // false, a limit in use must lie below the running bound of the limits in use above it. Then the zones' delays,
    // types and counts. False after a box: a limit not below its bound (the flags and the limits before it stay
    // stored, nothing after), a limit that is not a finite float, a delay longer than 32 bits of seconds or a count
    // above 255 (no zone value is stored). A delay type not selected keeps the stored one.
    bool Save(bool checkOrder = true);

    void OnZone1Check();
    void OnZone2Check();
    void OnZone6Check();
    void OnCoupledCheck();

private:
    struct Zone {
        QLineEdit* delay = nullptr;
        QComboBox* unit = nullptr;
        QComboBox* type = nullptr;
        QLineEdit* violations = nullptr;
    };

    // Shows or hides the controls of a zone (0 to 4) and the limit it owns.
    void ShowZone(int zone, bool shown);
    // The common end of the three outer boxes: the last one cleared turns coupling off.
    void AfterOuterCheck();
    bool RefuseOrder(std::uint32_t textId, int limit);

    CDeviceChannelSettings* m_channel;
    QString m_pageName;
    CTkLayoutManager m_layout;
    QCheckBox* m_zone1 = nullptr;
    QCheckBox* m_zone2 = nullptr;
    QCheckBox* m_zone6 = nullptr;
    QCheckBox* m_coupled = nullptr;
    std::array<QLineEdit*, kZones> m_limits{};
    std::array<Zone, kZones> m_zones{};
};
