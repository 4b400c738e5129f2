// The minimum/maximum alarm panel of the channel page: two limits, the alarm delay and the delay type.
#pragma once

#include "toolkit/CTkLayoutManager.h"

#include <QString>
#include <QWidget>

class CDeviceChannelSettings;
class QComboBox;
class QLabel;
class QLineEdit;

// Panel 368, a child of the channel page, over the page's copy of the channel (not owned, outlives the panel).
// User-interface thread only.
class CPropertyPageLoggerSettingsChannel_MinMax : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPanelId = 368;
    static constexpr int kUpperLimitEdit = 1109;
    static constexpr int kLowerLimitEdit = 1110;
    static constexpr int kDelayEdit = 1111;
    static constexpr int kDelayUnitList = 1112;
    static constexpr int kUpperUnit = 1114;
    static constexpr int kLowerUnit = 1115;
    static constexpr int kDelayTypeList = 1099;
    static constexpr int kLimitsGroup = 1148;
    static constexpr int kHintGroup = 1168;
    static constexpr int kHintText = 1169;

    // `pageName` names the page in messages; `unitSymbol` stands beside both limits.
    CPropertyPageLoggerSettingsChannel_MinMax(CDeviceChannelSettings* channel, const QString& unitSymbol,
                                              const QString& pageName, QWidget* parent);

    // Loads every control from the channel copy.
    void Refresh();
    // Stores the limits, the delay and its type in the copy; the limits are not compared. False, after a box
    // naming the page and the field and with nothing stored, for a limit that is not a finite float or a delay
    // longer than 32 bits of seconds. A delay type not selected keeps the stored one.
    bool Save();

private:
    void UpdateHint();

    CDeviceChannelSettings* m_channel;
    QString m_pageName;
    CTkLayoutManager m_layout;
    QLineEdit* m_upper = nullptr;
    QLineEdit* m_lower = nullptr;
    QLineEdit* m_delay = nullptr;
    QComboBox* m_delayUnit = nullptr;
    QComboBox* m_delayType = nullptr;
    QLabel* m_hint = nullptr;
};
