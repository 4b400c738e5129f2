// The Logging page of the logger settings sheet: clock, label, certificate, state, logging mode, period and
// operating temperature, with the memory and battery forecasts that follow from them.
#pragma once

#include "settingsui/CSettingsSheetPage.h"
#include "toolkit/CTkLayoutManager.h"

#include <QTimer>

class CDetectedDevice;
class CDeviceProfile;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Page 361. Edits the sheet's settings image (not owned) for one connected logger (not owned); clock
// synchronisation, label and certificate go to the logger at once through the exchange service. The clock shown
// is refreshed by a one-second timer that belongs to the page and goes with it. User-interface thread only.
class CPropertyPageLoggerSettingsCommon : public CSettingsSheetPage
{
    Q_OBJECT

public:
    static constexpr int kPageId = 361;
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 460;
    static constexpr int kClockIntervalMs = 1000;
    static constexpr int kMaxLabelLength = 20;
    static constexpr int kMaxCertificateLengthV1 = 12;

    static constexpr int kClockEdit = 1086;
    static constexpr int kSynchronizeButton = 1087;
    static constexpr int kLabelEdit = 1057;
    static constexpr int kChangeLabelButton = 1061;
    static constexpr int kBatteryCapacityEdit = 1058;
    static constexpr int kCertificateEdit = 1215;
    static constexpr int kCertificateButton = 1219;
    static constexpr int kStateText = 1218;
    static constexpr int kLoggingModeList = 1097;
    static constexpr int kPeriodEdit = 1088;
    static constexpr int kChangePeriodButton = 1089;
    static constexpr int kTemperatureEdit = 1158;
    static constexpr int kLifeAtTemperature = 1096;
    static constexpr int kPeriodGroup = 1216;
    static constexpr int kFillTime = 1093;
    static constexpr int kBatteryType = 1094;
    static constexpr int kBatteryLife = 1095;
    static constexpr int kStateGroup = 1148;
    static constexpr int kSettingsGroup = 1113;

    CPropertyPageLoggerSettingsCommon(CDetectedDevice* device, CDeviceProfile* profile, QWidget* parent = nullptr);

    // Stores the operating temperature typed (truncated toward zero) in the image; always true.
    bool OnApply() override;
    void Refresh() override;

    void UpdatePeriodTexts();
    void UpdateFillTimeText();
    void UpdateBatteryTexts();

    void OnSynchronizeTime();
    void OnChangeLabel();
    void OnChangePeriod();
    void OnChangeCertificate();

    // The temperature edit's number.
    double GetOperatingTemperature() const;

    QSize minimumSizeHint() const override;

private:
    void BuildControls();
    void SetUpLayout();
    void OnClockTick();
    void OnLoggingModeChange(int index);
    void OnTemperatureChange();

    CDetectedDevice* m_device;
    CDeviceProfile* m_profile;
    CTkLayoutManager m_layout;
    // A child of the page, so it stops and goes with it.
    QTimer m_clock{this};

    QLineEdit* m_clockEdit = nullptr;
    QLineEdit* m_labelEdit = nullptr;
    QLineEdit* m_capacityEdit = nullptr;
    QLineEdit* m_certificateEdit = nullptr;
    QLabel* m_stateText = nullptr;
    QComboBox* m_loggingMode = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    QLineEdit* m_temperatureEdit = nullptr;
    QPlainTextEdit* m_lifeAtTemperature = nullptr;
    QGroupBox* m_periodGroup = nullptr;
    QLineEdit* m_fillTime = nullptr;
    QLineEdit* m_batteryType = nullptr;
    QPlainTextEdit* m_batteryLife = nullptr;
};
