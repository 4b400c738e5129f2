// The Start page of the logger settings sheet: start mode, start delay, start time, alarm state and alarm delay.
#pragma once

#include "foundation/CTime.h"
#include "settingsui/CSettingsSheetPage.h"
#include "toolkit/CTkLayoutManager.h"

#include <cstdint>

class CDetectedDevice;
class CDeviceProfile;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

// Page 365. Edits the sheet's settings image (not owned) for one connected logger (not owned); the mode and the
// alarm state go into the image when chosen, the spans and the start time on apply. User-interface thread only.
class CPropertyPageLoggerSettingsStart : public CSettingsSheetPage
{
    Q_OBJECT

public:
    static constexpr int kPageId = 365;
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 300;

    static constexpr int kStartModeList = 1098;
    static constexpr int kStartDelayCaption = 1105;
    static constexpr int kStartDelayEdit = 1101;
    static constexpr int kStartDelayUnit = 1102;
    static constexpr int kStartTimeCaption = 1106;
    static constexpr int kStartDate = 1100;
    static constexpr int kStartTimeOfDay = 1038;
    static constexpr int kAlarmStateList = 1099;
    static constexpr int kAlarmDelayEdit = 1103;
    static constexpr int kAlarmDelayUnit = 1104;
    static constexpr int kStartGroup = 1148;
    static constexpr int kAlarmGroup = 1113;

    // The start must lie this many seconds after the logger clock in mode 2.
    static constexpr CTime kStartMargin = 60;
    // The instants the logger's date-time can carry: from the day after the clock's epoch to the end of the last
    // day of the 16-bit day count (4 June 2079, UTC).
    static const CTime kFirstStartTime;
    static const CTime kLastStartTime;

    CPropertyPageLoggerSettingsStart(CDetectedDevice* device, CDeviceProfile* profile, QWidget* parent = nullptr);

    bool OnApply() override;
    void Refresh() override;

    QSize minimumSizeHint() const override;

private:
    enum class SpanResult { Stored, NoUnit, TooLong };

    void BuildControls();
    void SetUpLayout();
    void FillStartModes();
    void FillAlarmStates();
    static void FillDelayUnits(QComboBox* units);
    void EnableByStartMode();
    static void ShowSpan(std::uint32_t seconds, QLineEdit* value, QComboBox* units);
    static SpanResult ReadSpan(const QLineEdit* value, const QComboBox* units, std::uint32_t& seconds);
    bool RefuseSpan(SpanResult result, std::uint32_t noUnitText, std::uint32_t fieldText, QWidget* focus);
    void OnStartModeChange(int index);
    void OnAlarmStateChange(int index);

    CDetectedDevice* m_device;
    CDeviceProfile* m_profile;
    CTkLayoutManager m_layout;

    QComboBox* m_startMode = nullptr;
    QWidget* m_startDelayCaption = nullptr;
    QLineEdit* m_startDelay = nullptr;
    QComboBox* m_startDelayUnit = nullptr;
    QWidget* m_startTimeCaption = nullptr;
    QDateEdit* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QComboBox* m_alarmState = nullptr;
    QLineEdit* m_alarmDelay = nullptr;
    QComboBox* m_alarmDelayUnit = nullptr;
};
