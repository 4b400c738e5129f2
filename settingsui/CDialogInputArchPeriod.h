// The dialog that asks for a new logging period and shows how long memory and battery last with it.
#pragma once

#include "devices/CDeviceArchiveInfo.h"
#include "devices/CDeviceBatteryInfo.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

// Dialog 364. Works on copies of the archive and battery figures; the caller sets the temperature and its
// allowed range before running it and, after OK, reads the chosen period and the temperature. A temperature
// outside the range is replaced by the nearer limit, with a box, when its edit loses the focus and again on OK
// (Enter presses OK without moving the focus). User-interface thread only.
class CDialogInputArchPeriod : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 364;
    static constexpr int kPeriodList = 1092;
    static constexpr int kFillTime = 1093;
    static constexpr int kBatteryType = 1094;
    static constexpr int kBatteryLife = 1095;
    static constexpr int kLifeAtTemperature = 1096;
    static constexpr int kTemperatureEdit = 1158;
    static constexpr int kPeriodGroup = 1213;

    CDialogInputArchPeriod(const CDeviceArchiveInfo& archive, const CDeviceBatteryInfo& battery,
                           QWidget* parent = nullptr);

    void SetTemperature(float temperature) { m_temperature = temperature; }
    void SetTemperatureRange(float lowest, float highest);
    // Half-seconds; the period given when none was chosen.
    std::uint32_t GetPeriod() const { return m_archive.Period; }
    float GetTemperature() const { return m_temperature; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnPeriodChange(int index);
    void ShowPeriodTexts();
    void ShowBatteryEstimates();
    // The edit's number into the temperature.
    void ReadTemperature();
    // Replaces a temperature outside the range by the limit, with 40611 or 40612, then shows the estimates.
    void ClampTemperature();

    CDeviceArchiveInfo m_archive;
    CDeviceBatteryInfo m_battery;
    float m_temperature = 25.0f;
    float m_lowest = -128.0f;
    float m_highest = 127.0f;

    QComboBox* m_periods = nullptr;
    QGroupBox* m_group = nullptr;
    QLineEdit* m_fillTime = nullptr;
    QLineEdit* m_batteryType = nullptr;
    QPlainTextEdit* m_batteryLife = nullptr;
    QLineEdit* m_temperatureEdit = nullptr;
    QLineEdit* m_lifeAtTemperature = nullptr;
};
