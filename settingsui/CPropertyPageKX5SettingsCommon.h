// The Logging page of the KX5 settings sheet: the logger clock and label, and the logging period.
#pragma once

#include "devices/CKX5Info.h"
#include "toolkit/CTkLayoutManager.h"

#include <QTimer>
#include <QWidget>

class CDetectedDevice;
class QLineEdit;

// Page 372. Clock synchronisation and the label go to the logger at once through the exchange service; the period
// is kept in the page's own copy of the record and moved into the record of the sheet's copy of the logger (not
// owned, outlives the page) by OnApply, with its change flag. The clock shown is refreshed by a one-second timer
// that belongs to the page and stops with it. User-interface thread only.
class CPropertyPageKX5SettingsCommon : public QWidget
{
public:
    static constexpr int kResourceId = 372;
    static constexpr int kMinWidth = 450;
    static constexpr int kMinHeight = 300;
    static constexpr int kClockIntervalMs = 1000;
    // Logging periods a KX5 accepts, in half-seconds.
    static constexpr std::uint32_t kLowestPeriod = 60;
    static constexpr std::uint32_t kHighestPeriod = 14400;

    static constexpr int kClockEdit = 1086;
    static constexpr int kSynchronizeButton = 1087;
    static constexpr int kLabelEdit = 1057;
    static constexpr int kChangeLabelButton = 1061;
    static constexpr int kPeriodEdit = 1088;
    static constexpr int kChangePeriodButton = 1089;
    static constexpr int kFillTime = 1093;
    static constexpr int kCommonGroup = 1148;
    static constexpr int kLoggingGroup = 1113;

    explicit CPropertyPageKX5SettingsCommon(CDetectedDevice* device, QWidget* parent = nullptr);

    // Takes the record again from the sheet's copy, dropping a period chosen but not applied, and shows it.
    void OnSettingsRefresh();
    // A period that differs from the record's goes into it with its flag; always true.
    bool OnApply();

    void OnSynchronizeTime();
    void OnChangeLabel();
    void OnChangePeriod();

    QSize minimumSizeHint() const override;

private:
    void OnClockTick();
    void UpdatePeriodText();
    void UpdateFillTimeText();
    std::uint32_t ArchiveRecords() const;

    CDetectedDevice* m_device;
    CKX5Info m_info;
    CTkLayoutManager m_layout;
    QTimer m_clock;
    QLineEdit* m_clockEdit = nullptr;
    QLineEdit* m_labelEdit = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    QLineEdit* m_fillTime = nullptr;
};
